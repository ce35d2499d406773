// SPDX-License-Identifier: MIT
// The filters behind join --paragraphs/--dehyphenate and strip --decomposed: each case fed
// whole, cut in two at every place and one byte at a time, against its expected output and
// against the whole-text model in option_reference.h; then random texts against the model.
// A plain main(): prints each failure and exits with 1.

#include "option_filters.h"
#include "option_reference.h"
#include "text_filter.h"
#include "unicode_letters.h"
#include "utf8.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <functional>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace {

// The one state the tests share: expect() raises it, and main() turns it into the closing line and
// the exit status. It goes on counting after the printing has stopped, so the closing line gives
// the full number.
int failures = 0;

// Makes any bytes printable on one line: "a\n" comes out as a\x0A. The backslash is escaped too,
// so that a \x in the output stands for a byte and not for the same characters in the text. A NUL
// becomes \x00, which keeps the %s in expect() from stopping early.
std::string escaped(std::string_view text)
{
    std::string result;
    // The byte must be unsigned: where char is signed, 0xC3 would reach %02X as a negative int and
    // print as FFFFFFC3, which does not fit the buffer. As it is, the longest form is four
    // characters and the NUL.
    for (const unsigned char byte : text) {
        char buffer[8];
        if (byte >= 0x20 && byte < 0x7F && byte != '\\')
            std::snprintf(buffer, sizeof buffer, "%c", byte);
        else
            std::snprintf(buffer, sizeof buffer, "\\x%02X", byte);
        result += buffer;
    }
    return result;
}

// Each check ends here. A failure does not stop the test, so one run shows how far a fault
// reaches. The texts are optional, for checks where only the name and the input tell something.
void expect(bool ok, const std::string &what, std::string_view input, std::string_view got = {},
            std::string_view wanted = {})
{
    // The order in the condition matters: the count goes up only when `ok` is false. The 20th
    // failure is still printed, as 20 > 20 is false; from the 21st on they are only counted.
    if (ok || ++failures > 20)
        return;
    // The strings that escaped() returns live until the end of this whole statement, so their
    // c_str() pointers stay valid while printf() reads them.
    std::printf("FAIL: %s\n  input:  %s\n  got:    %s\n  wanted: %s\n", what.c_str(),
                escaped(input).c_str(), escaped(got).c_str(), escaped(wanted).c_str());
}

// Feeds `pieces` to a new filter made by `make` and returns its whole output.
template<typename Filter>
std::string run(const std::function<Filter()> &make, const std::vector<std::string_view> &pieces)
{
    // Each run gets a filter of its own, so nothing held back from an earlier cutting can reach
    // this one.
    Filter filter = make();
    std::string out;
    for (const std::string_view piece : pieces)
        filter.feed(piece, out);
    // Has to come after the last piece: only here does the filter learn that nothing follows, and
    // so what to write for a hyphen or blanks it still holds.
    filter.finish(out);
    return out;
}

// Whole, in two at every place, one byte at a time: each must give `wanted`.
template<typename Filter>
void checkChunkings(const std::function<Filter()> &make, const std::string &name,
                    std::string_view input, const std::string &wanted)
{
    // Compares one cutting with the wanted text. `how` goes into the name, so that a failure that
    // shows only at one cut, such as inside a two-byte character, can be repeated.
    const auto check = [&](const std::vector<std::string_view> &pieces, const std::string &how) {
        const std::string got = run(make, pieces);
        expect(got == wanted, name + " (" + how + ")", input, got, wanted);
    };
    check({input}, "whole");
    // Both ends are included: cut 0 and cut input.size() feed an empty piece before and after the
    // text, which must change nothing. An input of 3 bytes is cut in 4 ways.
    for (std::size_t cut = 0; cut <= input.size(); ++cut)
        check({input.substr(0, cut), input.substr(cut)}, "cut at " + std::to_string(cut));
    // For an empty input this list stays empty, so feed() is not called at all and finish() alone
    // must give the wanted text.
    std::vector<std::string_view> bytes;
    for (std::size_t i = 0; i < input.size(); ++i)
        bytes.push_back(input.substr(i, 1));
    check(bytes, "byte by byte");
}

// One join case with its output written by hand. The texts are C strings, so a case cannot hold a
// NUL byte: its input would end there.
struct JoinCase
{
    const char *name;
    const char *input;
    cistic::JoinOptions options;
    const char *expected;
};

// Designated initialisers must keep the order in which JoinOptions declares its members: space,
// paragraphs, dehyphenate. The tests below that fill the options from three bits by position rely
// on the same order.
constexpr cistic::JoinOptions kSpace{.space = true};
constexpr cistic::JoinOptions kParagraphs{.paragraphs = true};
constexpr cistic::JoinOptions kParagraphsSpace{.space = true, .paragraphs = true};
constexpr cistic::JoinOptions kDehyphenate{.dehyphenate = true};
constexpr cistic::JoinOptions kDehyphenateSpace{.space = true, .dehyphenate = true};
constexpr cistic::JoinOptions kAll{.space = true, .paragraphs = true, .dehyphenate = true};

// With `space`, a joined line is followed by a space, the last one too, hence "slovo \n"; with
// `paragraphs`, none follows the last line of a paragraph: "a\nb\n\n\nc\n" gives "a b\n\nc\n".
// Literals such as "\xA0" "b" are split because a hexadecimal escape takes in all hexadecimal
// digits after it: "\xA0b" would be one escape, too big for a char.
const JoinCase kJoinCases[] = {
    // Paragraphs.
    {"paragraphs", "a\nb\n\n\nc\n", kParagraphs, "ab\n\nc\n"},
    {"paragraphs, space: none after a paragraph", "a\nb\n\n\nc\n", kParagraphsSpace,
     "a b\n\nc\n"},
    {"paragraphs, space: a line's own spaces stay", "a \nb  \n\nc", kParagraphsSpace,
     "a  b  \n\nc\n"},
    {"no text: one empty line", "", kParagraphs, "\n"},
    {"only blank lines: one empty line", "\n \t\n\r\n\t", kParagraphsSpace, "\n"},
    {"blank lines around dropped", "\n \na\n\t\n \n", kParagraphs, "a\n"},
    {"spaces and tabs make a blank line", "a\n \t \nb", kParagraphs, "a\n\nb\n"},
    {"form feeds and vertical tabs too", "a\n\f\nb\n \v\f\t\nc", kParagraphsSpace,
     "a\n\nb\n\nc\n"},
    {"a form feed starting a line is dropped", "a\n\fb\n\f\f \fc\n\n\fd", kParagraphsSpace,
     "a b  c\n\nd\n"},
    {"a form feed inside a line stays", "a\fb\nc \f", kParagraphs, "a\fbc \f\n"},
    {"without paragraphs a form feed is text", "a\n\f\nb", kSpace,
     "a \f b \n"},
    {"a line starting with spaces is no blank line", "a\n  \tb \n", kParagraphs, "a  \tb \n"},
    {"no-break space is not blank", "a\n\xC2\xA0\nb", kParagraphs, "a\xC2\xA0" "b\n"},
    {"every line break", "a\r\n\r\nb\rc\xE2\x80\xA9\xE2\x80\xA8\xE2\x80\xA9" "d\r", kParagraphs,
     "a\n\nbc\n\nd\n"},
    {"a break-like character is text", "a\n\xE2\x80\x9E" "b\xE2\x80\x9C\n\nc", kParagraphs,
     "a\xE2\x80\x9E" "b\xE2\x80\x9C\n\nc\n"},
    {"CR and LF apart are two breaks", "a\r\r\nb", kParagraphs, "a\n\nb\n"},

    // Dehyphenation, each rule and its limits.
    {"divided word", "slo-\nvo\n", kDehyphenateSpace, "slovo \n"},
    {"hyphen repeated: one stays", "Brno-\n-Líšeň\n", kDehyphenateSpace, "Brno-Líšeň \n"},
    {"capital after: the hyphen stays, no space", "Ankh-\nMorporku", kDehyphenateSpace,
     "Ankh-Morporku \n"},
    {"capitals on both sides: one word", "OTE-\nVŘENO", kDehyphenateSpace, "OTEVŘENO \n"},
    {"capitals before, a capital and small after", "OTE-\nVřeno", kDehyphenateSpace,
     "OTE-Vřeno \n"},
    {"a capital and small before, capitals after", "Ote-\nVŘENO", kDehyphenateSpace,
     "Ote-VŘENO \n"},
    {"one capital on each side", "A-\nB.", kDehyphenateSpace, "AB. \n"},
    {"capitals word ends at a non-letter", "ČSSR-\nUSA, Ab", kDehyphenateSpace,
     "ČSSRUSA, Ab \n"},
    {"capitals of a compound after a hyphen", "ab-CD-\nEF", kDehyphenateSpace, "ab-CDEF \n"},
    {"capitals in NFD on both sides", "OTE\xCC\x8C-\nVR\xCC\x8C", kDehyphenateSpace,
     "OTE\xCC\x8CVR\xCC\x8C \n"},
    {"a title-case digraph counts as a capital", "A-\n\xC7\x85", kDehyphenate, "A\xC7\x85\n"},
    {"digits: the hyphen stays, no space", "1987-\n1990 5-\n6krát", kDehyphenateSpace,
     "1987-1990 5-6krát \n"},
    {"digit before, letter after: joined as usual", "1-\nx", kDehyphenateSpace, "1- x \n"},
    {"letter before, digit after: joined as usual", "a-\n1", kDehyphenateSpace, "a- 1 \n"},
    {"digit and mark before: joined as usual", "1\xCC\x81-\n2", kDehyphenateSpace,
     "1\xCC\x81- 2 \n"},
    {"hyphen alone: joined as usual", "-\nx", kDehyphenateSpace, "- x \n"},
    {"space before the hyphen", "a -\nb", kDehyphenateSpace, "a - b \n"},
    {"space after the hyphen", "slo- \nvo", kDehyphenateSpace, "slo-  vo \n"},
    {"hyphen on the last line stays", "slo-\n", kDehyphenateSpace, "slo- \n"},
    {"soft hyphen", "roz\xC2\xAD\nd\xC4\x9Bl", kDehyphenateSpace, "rozd\xC4\x9Bl \n"},
    {"soft hyphen before a capital", "roz\xC2\xAD\nD\xC4\x9Bl", kDehyphenate,
     "rozD\xC4\x9Bl\n"},
    {"soft hyphen on the last line stays", "a\xC2\xAD\n", kDehyphenateSpace, "a\xC2\xAD \n"},
    {"soft hyphen before an empty line", "a\xC2\xAD\n\nb", kDehyphenateSpace, "a b \n"},
    {"hyphen before an empty line", "slo-\n\nvo", kDehyphenateSpace, "slo-  vo \n"},
    {"Czech small letters", "\xC5\xBE-\n\xC5\xBElu\xC5\xA5", kDehyphenate,
     "\xC5\xBE\xC5\xBElu\xC5\xA5\n"},
    {"Polish", "za\xC5\xBC-\n\xC3\xB3\xC5\x82\xC4\x87", kDehyphenate,
     "za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87\n"},
    {"German sharp s", "Stra-\n\xC3\x9F" "e", kDehyphenate, "Stra\xC3\x9F" "e\n"},
    {"Greek", "\xCE\xBB\xCF\x8C-\n\xCE\xB3\xCE\xBF\xCF\x82", kDehyphenate,
     "\xCE\xBB\xCF\x8C\xCE\xB3\xCE\xBF\xCF\x82\n"},
    {"Cyrillic", "\xD1\x81\xD0\xBB\xD0\xBE-\n\xD0\xB2\xD0\xBE", kDehyphenate,
     "\xD1\x81\xD0\xBB\xD0\xBE\xD0\xB2\xD0\xBE\n"},
    {"Cyrillic capital after", "\xD1\x81\xD0\xBE-\n\xD0\x92", kDehyphenateSpace,
     "\xD1\x81\xD0\xBE-\xD0\x92 \n"},
    {"letter with a combining mark", "e\xCC\x8C-\nx", kDehyphenate, "e\xCC\x8Cx\n"},
    {"letter with marks of any block", "e\xE1\xB7\x84-\nb ti\xC3\xAA\xCC\x81-\nng",
     kDehyphenate, "e\xE1\xB7\x84" "b ti\xC3\xAA\xCC\x81ng\n"},
    {"NFC and NFD of one word", "ti\xE1\xBA\xBF-\nng tie\xCC\x82\xCC\x81-\nng", kDehyphenate,
     "ti\xE1\xBA\xBFng tie\xCC\x82\xCC\x81ng\n"},
    {"marks after a non-letter", "1\xCC\x81\xCC\x81-\nb", kDehyphenateSpace,
     "1\xCC\x81\xCC\x81- b \n"},
    {"over-long hyphen after: no hyphen", "a-\n\xC0\xAD", kDehyphenate, "a-\xC0\xAD\n"},
    {"over-long small letter after: no letter", "a-\n\xC1\xA1", kDehyphenateSpace,
     "a- \xC1\xA1 \n"},
    {"over-long letter before: no letter", "\xC1\xA1-\nb", kDehyphenateSpace,
     "\xC1\xA1- b \n"},
    {"surrogate and past U+10FFFF: no letters", "\xED\xA0\x80-\nb \xF4\x90\x80\x80-\nb",
     kDehyphenateSpace, "\xED\xA0\x80- b \xF4\x90\x80\x80- b \n"},
    {"a stray continuation byte after a letter", "a\xA1-\nb", kDehyphenateSpace,
     "a\xA1- b \n"},
    {"a mark alone is no letter", "\xCC\x8C-\nx", kDehyphenateSpace, "\xCC\x8C- x \n"},
    {"invalid byte before the hyphen", "a\x80-\nx", kDehyphenateSpace, "a\x80- x \n"},
    {"one line ends, the next goes on", "a-\n-b-\nc", kDehyphenateSpace, "a-bc \n"},
    // Cut after "c", the lone hyphens were once taken for a letter's, the "c" being
    // remembered from the first line.
    {"hyphens alone after a cut line", "c-x\n-\n-\nd", kDehyphenateSpace, "c-x - - d \n"},
    {"CR LF and U+2028 lines", "slo-\r\nvo-\xE2\x80\xA8" "da", kDehyphenate, "slovoda\n"},

    // Together.
    {"not across a paragraph break", "slo-\n\nvo", kAll, "slo-\n\nvo\n"},
    {"soft hyphen ending a paragraph stays", "a\xC2\xAD\n \nb", kAll, "a\xC2\xAD\n\nb\n"},
    {"next line of the paragraph starts with spaces", "slo-\n  vo", kAll, "slo-   vo\n"},
    {"soft hyphen, next line starts with spaces", "a\xC2\xAD\n  b", kAll, "a  b\n"},
    {"a word divided across a page break", "slo-\n\fvo\n", kAll, "slovo\n"},
    {"a page break between paragraphs", "Konec.\n\f\nDal\xC5\xA1\xC3\xAD", kAll,
     "Konec.\n\nDal\xC5\xA1\xC3\xAD\n"},
    {"paragraphs and hyphens", "\n\nPra-\nha je m\xC4\x9Bs-\nto\n\n\nBrno-\n-St\xC5\x99\xC3\xAD"
     "c\xC3\xAD" "ky\n", kAll, "Praha je m\xC4\x9Bsto\n\nBrno-St\xC5\x99\xC3\xAD" "c\xC3\xAD"
     "ky\n"},
};

// Carries no mode: `expected` holds only for the mode that testStripCases() pairs with the table
// the case is in.
struct StripCase
{
    const char *name;
    const char *input;
    const char *expected;
};

// Expected with line breaks turned into LF: a last line without an end gets one, while an empty
// input stays empty. Only a mark directly after its letter goes, and only one: "e\xCC\x8C\xCC\x81"
// loses the caron and keeps the acute.
const StripCase kStripCases[] = {
    {"caron", "Z\xCC\x8C", "Z\n"},
    {"ring", "u\xCC\x8A", "u\n"},
    {"acute", "y\xCC\x81 I\xCC\x81", "y I\n"},
    {"o with acute stays, as \xC3\xB3 does", "o\xCC\x81 \xC3\xB3", "o\xCC\x81 \xC3\xB3\n"},
    {"marks on other letters stay", "a\xCC\x8C u\xCC\x8C o\xCC\x8A e\xCC\x8A",
     "a\xCC\x8C u\xCC\x8C o\xCC\x8A e\xCC\x8A\n"},
    {"all 28 decomposed",
     "e\xCC\x8Cs\xCC\x8C" "c\xCC\x8Cr\xCC\x8Cz\xCC\x8Cy\xCC\x81" "a\xCC\x81i\xCC\x81"
     "e\xCC\x81u\xCC\x81u\xCC\x8An\xCC\x8Ct\xCC\x8C" "d\xCC\x8C"
     "E\xCC\x8CS\xCC\x8C" "C\xCC\x8CR\xCC\x8CZ\xCC\x8CY\xCC\x81" "A\xCC\x81I\xCC\x81"
     "E\xCC\x81U\xCC\x81U\xCC\x8AN\xCC\x8CT\xCC\x8C" "D\xCC\x8C",
     "escrzyaieuuntdESCRZYAIEUUNTD\n"},
    {"precomposed still go", "\xC5\xBEluou\xC4\x8Dk\xC3\xBD", "zluoucky\n"},
    {"mark after a precomposed letter stays", "\xC5\xBE\xCC\x8C", "z\xCC\x8C\n"},
    {"second mark is not looked at again", "e\xCC\x8C\xCC\x81", "e\xCC\x81\n"},
    {"mark after a line break stays", "e\r\n\xCC\x8C" "e\r\xCC\x8C", "e\n\xCC\x8C" "e\n\xCC\x8C\n"},
    {"lines", "Z\xCC\x8Clut\xCC\x8Couc\xCC\x8Cky\xCC\x81\r\nku\xCC\x8An\xCC\x8C",
     "Zlutoucky\nkun\n"},
    {"empty", "", ""},
};

// strip --decomposed --keep-line-ends: the same letters, every line end as it came.
const StripCase kKeepingStripCases[] = {
    {"every line end kept",
     "Z\xCC\x8C\r\nu\xCC\x8A\ry\xCC\x81\xE2\x80\xA8" "E\xCC\x8C\xE2\x80\xA9\n\n",
     "Z\r\nu\ry\xE2\x80\xA8" "E\xE2\x80\xA9\n\n"},
    {"a last line without an end gets none", "a\ns\xCC\x8C", "a\ns"},
    {"mark after a line end stays", "e\r\xCC\x8C" "e\xE2\x80\xA9\xCC\x8C",
     "e\r\xCC\x8C" "e\xE2\x80\xA9\xCC\x8C"},
    {"a separator's first bytes alone are text", "a\xE2\x80z\xCC\x8C\xE2\xE2\x80\xA9\xE2",
     "a\xE2\x80z\xE2\xE2\x80\xA9\xE2"},
    {"precomposed too", "\xC5\xBEluou\xC4\x8Dk\xC3\xBD\r", "zluoucky\r"},
    {"empty", "", ""},
};

// testRandomTexts() picks from this list with a remainder of 4 written out there, so a mode added
// here has to be counted there as well.
constexpr cistic::LineBreaks kAllLineBreaks[] = {
    cistic::LineBreaks::ToLineFeed, cistic::LineBreaks::ToSpace, cistic::LineBreaks::Remove,
    cistic::LineBreaks::Keep};

// Holds both the filter and the whole-text model to the outputs written by hand. The tests on
// random texts compare the two only with each other, so a mistake common to both would show here
// alone.
void testJoinCases()
{
    for (const JoinCase &c : kJoinCases) {
        // Spelled out as std::function because checkChunkings() deduces its filter type from this
        // argument, which a bare lambda would not allow. It refers to `c`, so it must not outlive
        // this turn of the loop.
        const std::function<cistic::JoinFilter()> make = [&] {
            return cistic::JoinFilter(c.options);
        };
        checkChunkings(make, c.name, c.input, c.expected);
        // The model takes the text whole, so one call is enough; it needs no cutting.
        const std::string model = reference::join(c.input, c.options.space,
                                                  c.options.paragraphs, c.options.dehyphenate);
        expect(model == c.expected, std::string("model: ") + c.name, c.input, model,
               c.expected);
    }
}

// Goes over the cases twice: first each table in its own mode against the outputs written by hand,
// then both tables in all the modes against the model, as no outputs are written down for the
// other modes.
void testStripCases()
{
    using cistic::LineBreaks;
    // The tables have different lengths and so different types; as spans they have one type and
    // can stand in one list.
    for (const auto &[cases, lineBreaks] :
         {std::pair{std::span<const StripCase>(kStripCases), LineBreaks::ToLineFeed},
          std::pair{std::span<const StripCase>(kKeepingStripCases), LineBreaks::Keep}}) {
        const std::function<cistic::DecomposedStripFilter()> make = [lineBreaks] {
            return cistic::DecomposedStripFilter(lineBreaks);
        };
        for (const StripCase &c : cases) {
            checkChunkings(make, c.name, c.input, c.expected);
            const std::string model = reference::stripDecomposed(c.input, lineBreaks);
            expect(model == c.expected, std::string("model: ") + c.name, c.input, model,
                   c.expected);
        }
    }
    // Every case in every mode, against the model.
    for (const LineBreaks lineBreaks : kAllLineBreaks) {
        for (const auto cases : {std::span<const StripCase>(kStripCases),
                                 std::span<const StripCase>(kKeepingStripCases)}) {
            for (const StripCase &c : cases) {
                // The filter type is named here, so the lambda can be converted to std::function;
                // the wanted text comes from the model. The mode is shown as its number, since the
                // enumeration has no names to print.
                checkChunkings<cistic::DecomposedStripFilter>(
                    [lineBreaks] { return cistic::DecomposedStripFilter(lineBreaks); },
                    std::string(c.name) + ", line breaks "
                        + std::to_string(static_cast<int>(lineBreaks)),
                    c.input, reference::stripDecomposed(c.input, lineBreaks));
            }
        }
    }
}

// Tries the character classes that dehyphenation rests on. Messages give the code point in
// decimal, so a failure for U'ž' shows 382.
void testLetterTables()
{
    // ASCII and the scripts people divide words in: Czech, Slovak, Polish, German, Hungarian,
    // Greek (with final sigma), Cyrillic, a Latin Extended-B digraph.
    for (const char32_t small : {U'a', U'z', U'á', U'ž', U'ľ', U'ŕ', U'ł', U'ż', U'ß', U'ő',
                                 U'α', U'ω', U'ς', U'ж', U'я', U'ё', U'ǆ', U'ı'}) {
        expect(cistic::isLowercaseLetter(small) && cistic::isLetter(small), "small letter",
               std::to_string(small));
    }
    // U+01C5, the title-case digraph, is among them: it is no small letter, though it has a small
    // part, and its small form U+01C6 is in the list above.
    for (const char32_t capital : {U'A', U'Z', U'Ž', U'Ł', U'Σ', U'Ж', U'Ё', U'ǅ'})
        expect(!cistic::isLowercaseLetter(capital) && cistic::isLetter(capital), "capital",
               std::to_string(capital));
    // Letters with no case.
    for (const char32_t other : {U'ª', U'ʰ', U'中', U'א'})
        expect(!cistic::isLowercaseLetter(other) && cistic::isLetter(other), "caseless letter",
               std::to_string(other));
    // Mostly neighbours of letters, to catch a range that is one too long: '@' and '[' enclose A
    // to Z, '`' and '{' enclose a to z, and U+00D7 and U+00F7 lie among the Latin-1 letters.
    // U+0110000 lies past the last code point, and kInvalid is what the model gives for broken
    // bytes: a lookup must answer false for both.
    for (const char32_t notLetter : {U'0', U'9', U'-', U' ', U'@', U'[', U'`', U'{', U'\u00AD',
                                     U'\u0301', U'\u2028', U'\u00D7', U'\u00F7', U'\u00A0',
                                     char32_t{0x110000}, reference::kInvalid}) {
        expect(!cistic::isLowercaseLetter(notLetter) && !cistic::isLetter(notLetter)
                   && !cistic::isCapitalLetter(notLetter),
               "not a letter", std::to_string(notLetter));
    }
    // Capitals are Lu and Lt; marks are Mn, Mc and Me, in every block that has them.
    for (const char32_t capital : {U'A', U'Z', U'Ž', U'Ł', U'Σ', U'Ж', U'ǅ', U'Ａ'})
        expect(cistic::isCapitalLetter(capital), "capital", std::to_string(capital));
    // A letter without case, such as U+4E2D or U+00AA, must not count as a capital just because it
    // is not small.
    for (const char32_t notCapital : {U'a', U'ž', U'ß', U'中', U'ª', U'0', U'@', U'[', U'\u0301'})
        expect(!cistic::isCapitalLetter(notCapital), "not a capital", std::to_string(notCapital));
    // U+0300 and U+036F are the first and last of the main block of combining marks; U+0903 is a
    // spacing mark and U+20DD an enclosing one. U+E0100 lies beyond 16 bits, so a table or a cast
    // of that width would miss it.
    for (const char32_t mark : {U'\u0300', U'\u030C', U'\u036F', U'\u0483', U'\u0903',
                                U'\u1DC4', U'\u20DD', U'\uFE20', char32_t{0xE0100}})
        expect(cistic::isMark(mark) && !cistic::isLetter(mark), "mark", std::to_string(mark));
    // U+02FF and U+0370 lie just outside the block whose two ends are tried above.
    for (const char32_t notMark : {U'a', U' ', U'\u02FF', U'\u0370', U'\u00AD', U'\u2028',
                                   reference::kInvalid})
        expect(!cistic::isMark(notMark), "not a mark", std::to_string(notMark));
}

// The one decoder, forwards and backwards, against the model's own: every sequence of up to
// four bytes from a set that holds each boundary of the well-formed ranges.
void testUtf8()
{
    // 0x80, 0x8F, 0x90, 0x9F, 0xA0 and 0xBF are the ends of the ranges allowed for a second byte:
    // after 0xE0 it is 0xA0 to 0xBF, after 0xED 0x80 to 0x9F, after 0xF0 0x90 to 0xBF, after 0xF4
    // 0x80 to 0x8F. 0xC0, 0xC1 and 0xF5 upwards start no character.
    static const unsigned char bytes[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF,
                                          0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xE1, 0xEC, 0xED, 0xEE,
                                          0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xF7, 0xF8, 0xFF};
    std::string text;
    // Checks the decoder on whatever `text` holds at the moment of the call. The text must not be
    // empty: the first and the last character of the model are read without asking whether there
    // are any.
    const auto checkText = [&] {
        const std::vector<reference::CodePoint> model = reference::codePoints(text);
        const auto *data = reinterpret_cast<const unsigned char *>(text.data());
        // Forwards: the first character.
        const cistic::utf8::Character first = cistic::utf8::decode(data, text.size());
        // The first character ends where the second starts, or at the end of the text. For
        // "A\xC2\x80" the second starts at 1, so the length is 1.
        const std::size_t modelLength = model.size() > 1 ? model[1].offset : text.size();
        // An invalid start must be reported with length 1, whatever follows, so that a caller
        // stepping on by the length looks at the very next byte and cannot skip a good character.
        expect(first.codePoint == model[0].value
                   && first.length == (model[0].value == reference::kInvalid ? 1 : modelLength),
               "utf8::decode", text);
        // Backwards: the last character.
        const cistic::utf8::Character last = cistic::utf8::decodeBefore(data, text.size());
        // Here the length is counted back from the end: in "A\xC2\x80" the last character starts
        // at 1, so the length must be 3 - 1 = 2.
        expect(last.codePoint == model.back().value
                   && last.length == text.size() - model.back().offset,
               "utf8::decodeBefore", text);
        // Incomplete: some continuation bytes appended make the first character whole and
        // longer than the text (the boundaries of the ranges stand for all of them).
        static const unsigned char continuations[] = {0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF};
        // Becomes true once some continuation makes the first character longer than the text. For
        // "\xC2" it does, with "\xC2\x80"; for "A\xC2" it never does, as the first character, "A",
        // is whole already.
        bool completes = false;
        // A std::function, because the lambda calls itself and needs a name to do so. `more` is
        // the number of bytes that may still be added, which bounds the depth.
        const std::function<void(const std::string &, int)> tryMore = [&](const std::string &t,
                                                                          int more) {
            const std::vector<reference::CodePoint> after = reference::codePoints(t);
            // The first part leaves out the text itself, to which nothing has been added. Then the
            // first character must be valid and end past the old end: "A\x80" is valid at its
            // start but ends at 1, which is not past 1.
            if (t.size() > text.size() && after[0].value != reference::kInvalid
                && (after.size() == 1 ? t.size() : after[1].offset) > text.size())
                completes = true;
            for (const unsigned char next : continuations) {
                // The search stops at the first hit. Without one, three levels of six bytes add 6
                // + 36 + 216 = 258 texts to look at, which is why only the ends of the ranges are
                // tried.
                if (more > 0 && !completes)
                    tryMore(t + static_cast<char>(next), more - 1);
            }
        };
        if (text.size() < 4) // four bytes are whole or no character
            tryMore(text, 3);
        expect(cistic::utf8::isIncomplete(data, text.size()) == completes, "utf8::isIncomplete",
               text);
    };
    // 27 bytes in three places make 19,683 triples, each with six calls of checkText(). The texts
    // of one and two bytes come round again in the inner loops; this costs time but changes
    // nothing.
    for (const unsigned char a : bytes) {
        for (const unsigned char b : bytes) {
            for (const unsigned char c : bytes) {
                text.assign(1, static_cast<char>(a));
                checkText();
                text += static_cast<char>(b);
                checkText();
                text += static_cast<char>(c);
                checkText();
                // The fourth byte needs no full set: only the second byte has narrowed ranges, so
                // the two ends of the continuation range and one byte outside it tell all there is
                // to tell.
                for (const char d : {'\x80', '\xBF', 'A'}) {
                    text = {static_cast<char>(a), static_cast<char>(b), static_cast<char>(c),
                            d};
                    checkText();
                }
            }
        }
    }
}

// Bytes that matter to the options, and some that do not.
std::string randomText(std::mt19937 &rng, std::size_t maxLength)
{
    // Parts of characters stand beside whole ones on purpose: "\xC2" followed by "\xAD" makes a
    // soft hyphen, while either of them elsewhere is a broken byte. So the joined pieces give both
    // good and bad sequences.
    static const std::vector<std::string> pieces{
        "a", "Z", " ", "\t", "-", "\n", "\r", "\xC2\xAD", "\xC2", "\xAD", "\xCC\x8C", "\xCC\x81",
        "\xCC\x8A", "\xCC", "e", "u", "o", "\xC5\xBE", "\xC3\x9F", "\xD0\x96", "\xD0\xB6",
        "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80", "\xE2", "\x80", "1", "\xE4\xB8\xAD", "\xF0",
        // Page breaks and other blanks, capitals, digits, marks outside U+0300..U+036F, and
        // bytes that only look like characters: over-long forms, a surrogate, past U+10FFFF.
        "\f", "\v", "A", "OTE", "\xC5\x98", "7", "\xE1\xB7\x84", "\xC7\x85", "\xC0\xAD",
        "\xC1\xA1", "\xE0\x80\xAD", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xF0\x9F\x98\x80",
    };
    // Counts pieces, not bytes: as the longest piece has 4 bytes, a limit of 16 can give up to 64
    // bytes. 0 may be drawn too, and then the text is empty.
    std::uniform_int_distribution<std::size_t> length(0, maxLength);
    // Both ends of the distribution can be drawn, hence the - 1; without it pieces[] would be read
    // past its end.
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    std::string text;
    for (std::size_t n = length(rng); n > 0; --n)
        text += pieces[pick(rng)];
    return text;
}

// The pieces are views into `text`, so the caller must keep that string alive and unchanged while
// it uses them. An empty text gives no pieces at all.
std::vector<std::string_view> randomPieces(std::mt19937 &rng, std::string_view text)
{
    std::vector<std::string_view> pieces;
    // A size of 0 gives an empty piece between others and does not move `start`; the loop still
    // comes to its end, as later draws go on.
    std::uniform_int_distribution<std::size_t> size(0, 12);
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t take = std::min(size(rng), text.size() - start);
        pieces.push_back(text.substr(start, take));
        start += take;
    }
    return pieces;
}

void testRandomTexts()
{
    // The seed is fixed, so a failure comes back on the next run with the same standard library.
    // Another library may draw other texts, as the standard does not fix how the distributions use
    // the generator.
    std::mt19937 rng(16);
    for (int round = 0; round < 20000; ++round) {
        // Every tenth round may use up to 400 pieces, to get past what a short text reaches; the
        // others stay short enough to read in a failure message.
        const std::string text = randomText(rng, round % 10 == 0 ? 400 : 16);
        const std::vector<std::string_view> pieces = randomPieces(rng, text);
        // The three low bits of the round choose the join options, in the order space, paragraphs,
        // dehyphenate: round 13 gives 5, which is space and dehyphenate.
        const unsigned bits = static_cast<unsigned>(round) % 8;
        const cistic::JoinOptions options{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
        const std::string joined = run<cistic::JoinFilter>(
            [&] { return cistic::JoinFilter(options); }, pieces);
        const std::string model =
            reference::join(text, options.space, options.paragraphs, options.dehyphenate);
        expect(joined == model, "join, options " + std::to_string(bits), text, joined, model);
        // Whole, so that the copy loop's widest blocks are used too.
        const std::string joinedWhole = run<cistic::JoinFilter>(
            [&] { return cistic::JoinFilter(options); }, {text});
        expect(joinedWhole == model, "join whole, options " + std::to_string(bits), text,
               joinedWhole, model);

        // Moves on once in 8 rounds, when the join options have all had their turn, so the pairs
        // of both repeat after 32 rounds. Round 13 gives 13 / 8 % 4 = 1, which is ToSpace.
        const cistic::LineBreaks lineBreaks = kAllLineBreaks[static_cast<unsigned>(round) / 8 % 4];
        const std::string stripped = run<cistic::DecomposedStripFilter>(
            [=] { return cistic::DecomposedStripFilter(lineBreaks); }, pieces);
        const std::string strippedModel = reference::stripDecomposed(text, lineBreaks);
        expect(stripped == strippedModel,
               "strip --decomposed, line breaks " + std::to_string(static_cast<int>(lineBreaks)),
               text, stripped, strippedModel);
    }
}

// Every line end that needs a look, at every place in the copy loop's blocks (and before and
// after a long plain stretch), fed whole: the widest blocks read the bytes around an LF as
// vectors, where a block's last LF looks into the next block.
void testLineEndsAcrossBlocks()
{
    const std::string ends[] = {"\n\xE2\x80\xA8" "b", "\n\n" "b", "\n \n" "b", "\n\t" "b",
                                "-\nb", "-\n-b", "\xC2\xAD\nB", "\r\nb", "\rb", "\n\xE2\x80\x9E" "b"};
    // The offset moves the line end through 100 places in a row, which takes it to each place
    // within a block of any size up to 100 bytes.
    for (std::size_t offset = 0; offset < 100; ++offset) {
        for (const std::string &end : ends) {
            // The line "x" goes before, so that the line end looked at is not the first of the
            // text, and the 80 letters after it keep it away from the text's end, where a block
            // may no longer be full.
            const std::string text = "x\n" + std::string(offset, 'a') + end + std::string(80, 'c')
                + "\nd";
            for (unsigned bits = 0; bits < 8; ++bits) {
                const cistic::JoinOptions options{(bits & 1) != 0, (bits & 2) != 0,
                                                  (bits & 4) != 0};
                const std::string joined = run<cistic::JoinFilter>(
                    [&] { return cistic::JoinFilter(options); }, {text});
                const std::string model = reference::join(text, options.space,
                                                          options.paragraphs,
                                                          options.dehyphenate);
                expect(joined == model,
                       "line end across blocks, options " + std::to_string(bits), text, joined,
                       model);
            }
        }
    }
}

// Without its options the join filter is join: the same as TextFilter and the final LF.
void testPlainJoinUnchanged()
{
    // A seed other than that of testRandomTexts(), so that the texts are not the same ones again.
    std::mt19937 rng(1616);
    for (int round = 0; round < 5000; ++round) {
        const std::string text = randomText(rng, 40);
        const std::vector<std::string_view> pieces = randomPieces(rng, text);
        for (const bool space : {false, true}) {
            const std::string joined = run<cistic::JoinFilter>(
                [&] { return cistic::JoinFilter({.space = space}); }, pieces);
            // The second argument, the one testRoom() calls `letters`, is off: join must leave the
            // letters as they are.
            cistic::TextFilter filter(space ? cistic::LineBreaks::ToSpace
                                            : cistic::LineBreaks::Remove,
                                      false);
            std::string wanted;
            // TextFilter gets the text whole while the join filter gets it in pieces, so a fault
            // at a cut shows as a difference.
            filter.feed(text, wanted);
            filter.finish(wanted);
            // Added after finish(), which may still write for a last line without an end. For
            // "a\nb" with spaces, the filter must give "a b " and this makes it "a b \n", the form
            // the join cases expect.
            wanted += '\n';
            expect(joined == wanted, "plain join", text, joined, wanted);
        }
    }
}

// The blanks a line begins with are held, as runs, whatever the chunks: any number of one kind
// (or a few kinds in turn) come out as they came, before text, and make a blank line alone.
// Past the bounds the line is one with text: its blanks are written, never dropped.
void testLongBlankStart()
{
    // Both bounds are taken from the filter, so the cases below move with them when they are
    // changed.
    constexpr std::size_t kLimit = cistic::JoinFilter::kLongBlankStart;
    constexpr std::size_t kRuns = cistic::JoinFilter::kBlankRuns;
    const std::string spaces(kLimit, ' ');
    // `runs` runs of one byte each, spaces and tabs in turn, a form feed among them.
    const auto alternating = [](std::size_t runs) {
        std::string text;
        for (std::size_t i = 0; i < runs; ++i)
            text += i % 2 == 0 ? "\f  " : "\t";
        return text;
    };
    // What is left of such a run before text, as form feeds at the start of a line are dropped:
    // "\f  \t\f  " becomes "  \t  ".
    const auto kept = [](const std::string &run) {
        std::string result;
        for (const char byte : run) {
            if (byte != '\f')
                result += byte;
        }
        return result;
    };
    // Holds strings of its own, unlike the cases above, because these texts are put together from
    // the bounds at run time.
    struct Case
    {
        std::string input;
        std::string expected;
    };
    // All are joined with the three options on. One space past the bound turns a blank line into a
    // line with text: "a\n", the bound and one more space, "\nc" is joined as "a ", all those
    // spaces, one space for the join, then "c", where at the bound the same text has a paragraph
    // break. A line that begins with blanks also keeps the hyphen before it: "a- ".
    const Case cases[] = {
        // At the bound, spaces before text are kept, and alone they are a blank line.
        {"a\n" + spaces + "b\n" + spaces + "\nc", "a " + spaces + "b\n\nc\n"},
        {"a\n" + spaces + "\f\f\f\nc", "a\n\nc\n"},
        // Past it, before text as at it; alone, they are a line of their own.
        {"a\n" + spaces + " b\nc", "a " + spaces + " b c\n"},
        {"a\n" + spaces + " \nc\n\nd", "a " + spaces + "  c\n\nd\n"},
        {"a\n" + spaces + "\f \n", "a " + spaces + " \n"},
        {"a-\n" + spaces + " b", "a- " + spaces + " b\n"},
        {std::string(3 * kLimit, ' ') + "x", std::string(3 * kLimit, ' ') + "x\n"},
        {std::string(3 * kLimit, ' '), std::string(3 * kLimit, ' ') + "\n"},
        // Form feeds are dropped, so they are never held.
        {std::string(3 * kLimit, '\f') + "\nx\n" + std::string(3 * kLimit, '\f') + "y",
         "x y\n"},
        // Runs: at the bound as at the bound of bytes, past it too.
        {"a\n" + alternating(kRuns) + "b\n" + alternating(kRuns) + "\nc",
         "a " + kept(alternating(kRuns)) + "b\n\nc\n"},
        {"a\n" + alternating(kRuns + 1) + "b\n" + alternating(kRuns + 1) + "\nc",
         "a " + kept(alternating(kRuns + 1)) + "b " + kept(alternating(kRuns + 1)) + " c\n"},
    };
    for (const Case &c : cases) {
        expect(reference::join(c.input, true, true, true) == c.expected, "model: long blank start",
               c.input.substr(0, 40));
        // Chunks of 1 and 7 bytes build the blanks up over many calls, larger ones take in long
        // stretches at once; the bounds must count the same either way.
        for (const std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{1000},
                                        c.input.size()}) {
            cistic::JoinFilter filter({.space = true, .paragraphs = true, .dehyphenate = true});
            std::string out;
            // substr() shortens the last chunk by itself, so the length need not be a multiple of
            // `chunk`.
            for (std::size_t start = 0; start < c.input.size(); start += chunk)
                filter.feed(std::string_view(c.input).substr(start, chunk), out);
            filter.finish(out);
            // The outputs are compared whole and only cut for the message, as their length grows
            // with the bounds.
            expect(out == c.expected, "long blank start, chunks of " + std::to_string(chunk),
                   c.input.substr(0, 40), out.substr(0, 60), c.expected.substr(0, 60));
        }
    }
}

// The word after "OTE-" is looked at for its first bytes only, cut anywhere.
void testLongCapitalsWord()
{
    constexpr std::size_t kLookahead = cistic::JoinFilter::kCapitalsLookahead;
    // Goes from 4 below the filter's lookahead to 4 above it, so the end of the word falls before,
    // on and after the edge. The subtraction is unsigned and needs a lookahead of at least 4.
    for (std::size_t capitals = kLookahead - 4; capitals <= kLookahead + 4; ++capitals) {
        // What ends the capitals: the line's end, a small letter of one byte, one of two bytes
        // that the edge can cut through, a space, and a combining mark with a small letter after
        // it.
        for (const char *after : {"", "x", "\xC5\x99", " x", "\xCC\x8Cx"}) {
            const std::string text = "OTE-\n" + std::string(capitals, 'V') + after + "\nz";
            // The wanted text comes from the model, which therefore has to agree with the filter
            // on words longer than the lookahead, too.
            const std::string model = reference::join(text, false, false, true);
            const std::function<cistic::JoinFilter()> make = [] {
                return cistic::JoinFilter({.dehyphenate = true});
            };
            checkChunkings(make, "long capitals word", text, model);
        }
    }
}

// Feeds `pieces` to a filter through its char* forms, each into exactly maxOutput() bytes of
// room followed by a guard area, and returns the output; any byte written past the room is a
// failure (and, under AddressSanitizer, the room is a heap block of its own size).
template<typename Filter>
std::string runInRoom(Filter &filter, const std::vector<std::string_view> &pieces,
                      const std::string &name, std::string_view input)
{
    constexpr std::size_t kGuard = 64;
    static constexpr char kGuardByte = 0x5A;
    std::string out;
    // Each call gets a fresh block of memory, so each value of maxOutput() is tried by itself and
    // room left over by one call cannot hide a shortage in the next.
    const auto step = [&](std::size_t room, const auto &write) {
        const auto storage = std::make_unique<char[]>(room + kGuard);
        // The room is filled along with the guard. A byte written past the room shows as a changed
        // guard byte, unless it happens to be kGuardByte itself.
        std::fill_n(storage.get(), room + kGuard, kGuardByte);
        const std::size_t written = write(storage.get());
        const bool guardKept = std::all_of(storage.get() + room, storage.get() + room + kGuard,
                                           [](char byte) { return byte == kGuardByte; });
        // Two different faults are caught: a returned count larger than the room, and bytes
        // written past it even though the count looks right.
        expect(written <= room && guardKept, name + ": wrote past maxOutput()", input);
        // Takes no more than the room, so that a count that is too large is reported above and
        // does not make append() read past the storage.
        out.append(storage.get(), std::min(written, room));
    };
    // maxOutput() is asked before each feed(), with the filter as it stands then: the room has to
    // cover what the filter holds from earlier pieces as well as the new piece.
    for (const std::string_view piece : pieces)
        step(filter.maxOutput(piece.size()), [&](char *to) { return filter.feed(piece, to); });
    // finish() brings no new bytes but can write those held, so its room is that for a piece of
    // length 0.
    step(filter.maxOutput(0), [&](char *to) { return filter.finish(to); });
    return out;
}

// Every filter, in every mode and with every option, keeps to its room, whole, cut in two at
// every place and byte by byte, on the cases above and random texts; and gives there what its
// std::string form gives.
void testRoom()
{
    std::vector<std::string> inputs;
    for (const JoinCase &c : kJoinCases)
        inputs.emplace_back(c.input);
    for (const StripCase &c : kStripCases)
        inputs.emplace_back(c.input);
    for (const StripCase &c : kKeepingStripCases)
        inputs.emplace_back(c.input);
    std::mt19937 rng(21);
    for (int i = 0; i < 40; ++i)
        inputs.push_back(randomText(rng, 60));
    // A long blank line and 300 empty ones: 2,305 bytes, few enough to be cut at every place.
    inputs.push_back("a\n" + std::string(2000, ' ') + "\n\n" + std::string(300, '\n') + "b");
    // Blanks held to the bounds and past them, then written at once before a byte of text:
    // cut around their ends and in pieces, as they are too long to cut everywhere.
    constexpr std::size_t kCutEverywhere = 10000;
    // The first size is still held as a blank start, the second is one past the bound and is
    // written as text, so both ways of letting go of the blanks have to fit the room.
    for (const std::size_t size : {cistic::JoinFilter::kLongBlankStart,
                                   cistic::JoinFilter::kLongBlankStart + 1}) {
        inputs.push_back("a-\n" + std::string(size, ' ') + "b\n" + std::string(size, ' ')
                         + "\nc");
    }
    std::string alternating;
    // The <= gives one piece more than kBlankRuns, which takes the start of the line past the
    // bound on runs, though it is short in bytes.
    for (std::size_t i = 0; i <= cistic::JoinFilter::kBlankRuns; ++i)
        alternating += i % 2 == 0 ? "  " : "\t\v";
    inputs.push_back("a\n" + alternating + "\n" + alternating + "b");
    // Lists the ways to cut one input, starting with the input whole. The pieces are views, so the
    // input must stay in place while they are used.
    const auto cuttingsOf = [](std::string_view input, bool everywhere) {
        std::vector<std::vector<std::string_view>> cuttings{{input}};
        for (std::size_t cut = 0; cut <= input.size(); ++cut) {
            if (everywhere)
                cuttings.push_back({input.substr(0, cut), input.substr(cut)});
            else if (cut < input.size() && input[cut] != ' ') // that byte alone, too
                cuttings.push_back({input.substr(0, cut), input.substr(cut, 1),
                                    input.substr(cut + 1)});
        }
        const std::size_t piece = everywhere ? 1 : 1000;
        std::vector<std::string_view> pieces;
        for (std::size_t i = 0; i < input.size(); i += piece)
            pieces.push_back(input.substr(i, piece));
        cuttings.push_back(pieces);
        return cuttings;
    };
    // Takes the maker as `auto`, as the three filter classes have no common type. The std::string
    // form, fed the whole input, sets the wanted text, so this test compares the two forms with
    // each other and not with the model.
    const auto check = [&](const auto &make, const std::string &name) {
        for (const std::string &input : inputs) {
            auto whole = make();
            std::string wanted;
            whole.feed(input, wanted);
            whole.finish(wanted);
            // Cutting everywhere costs the square of the length: just under 10,000 bytes that is
            // about 100 million bytes fed for one filter setting.
            const auto cuttings = cuttingsOf(input, input.size() < kCutEverywhere);
            for (const auto &pieces : cuttings) {
                // A new filter for each cutting, as runInRoom() changes the one it is given.
                auto filter = make();
                const std::string got = runInRoom(filter, pieces, name, input);
                expect(got == wanted, name + ": in room as in a string", input, got, wanted);
            }
        }
    };
    using cistic::LineBreaks;
    // Four modes with and without `letters` make 8 settings here; with the 8 of the join filter
    // and the 4 of the strip filter below, each input goes through 20.
    for (const LineBreaks lineBreaks : kAllLineBreaks) {
        for (const bool letters : {false, true}) {
            check([=] { return cistic::TextFilter(lineBreaks, letters); },
                  "TextFilter " + std::to_string(static_cast<int>(lineBreaks)) + (letters ? "+" : ""));
        }
    }
    for (unsigned bits = 0; bits < 8; ++bits) {
        const cistic::JoinOptions options{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
        check([=] { return cistic::JoinFilter(options); },
              "JoinFilter, options " + std::to_string(bits));
    }
    for (const LineBreaks lineBreaks : kAllLineBreaks) {
        check([=] { return cistic::DecomposedStripFilter(lineBreaks); },
              "DecomposedStripFilter " + std::to_string(static_cast<int>(lineBreaks)));
    }
}

} // namespace

// The tests can run in any order and be left out one by one: each makes its own random generator,
// and they share nothing but the failure count.
int main()
{
    testJoinCases();
    testStripCases();
    testLetterTables();
    testUtf8();
    testRandomTexts();
    testLineEndsAcrossBlocks();
    testPlainJoinUnchanged();
    testLongBlankStart();
    testLongCapitalsWord();
    testRoom();
    std::printf("%s: %d failures\n", failures == 0 ? "PASS" : "FAIL", failures);
    // The count itself would not do as an exit status: on POSIX systems the parent commonly sees
    // only its low 8 bits, so 256 failures would look like success.
    return failures == 0 ? 0 : 1;
}
