// SPDX-License-Identifier: MIT
// The filters behind join --paragraphs/--dehyphenate and strip --decomposed: each case fed
// whole, cut in two at every place and one byte at a time, against its expected output and
// against the whole-text model in option_reference.h; then random texts against the model.
// A plain main(): prints each failure and exits with 1.

#include "option_filters.h"
#include "option_reference.h"
#include "text_filter.h"
#include "unicode_letters.h"

#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

// Counts each failed check in the whole run, including those that expect() no longer prints.
// main() takes both the final line and the exit code from it, so a test function has nothing to
// return.
int failures = 0;

// Makes bytes that a terminal would hide or garble readable in a failure report. A backslash in
// the text is itself written as \x5C, so a printed \x0A can only mean a line feed byte and never
// four typed characters.
std::string escaped(std::string_view text)
{
    std::string result;
    // The byte has to be unsigned: as a negative char, 0xC2 would fail to compare as a value above
    // 0x7F and would be widened to FFFFFFC2 by %02X. The longest output is four characters and the
    // terminating null, which the buffer holds with room to spare.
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

// Callers pass temporary strings for the views, which is fine because they are only read during
// the call. Nothing is thrown or aborted on a failure, so one run reports on all the tests.
void expect(bool ok, const std::string &what, std::string_view input, std::string_view got = {},
            std::string_view wanted = {})
{
    // The order of the operands matters: a passing check stops at `ok` and leaves the counter
    // alone, while a failing one is counted before the limit is looked at. The 20th failure is
    // still printed; the 21st is counted in silence.
    if (ok || ++failures > 20)
        return;
    std::printf("FAIL: %s\n  input:  %s\n  got:    %s\n  wanted: %s\n", what.c_str(),
                escaped(input).c_str(), escaped(got).c_str(), escaped(wanted).c_str());
}

// Feeds `pieces` to a new filter made by `make` and returns its whole output.
template<typename Filter>
std::string run(const std::function<Filter()> &make, const std::vector<std::string_view> &pieces)
{
    // A fresh filter for each run keeps state left by one way of cutting the input from hiding or
    // causing a failure in the next.
    Filter filter = make();
    std::string out;
    for (const std::string_view piece : pieces)
        filter.feed(piece, out);
    // What a filter still holds back comes out only here, such as a hyphen at the end of the input
    // that waits to see how the next line starts. Comparing the output before this call would miss
    // it.
    filter.finish(out);
    return out;
}

// Whole, in two at every place, one byte at a time: each must give `wanted`.
template<typename Filter>
void checkChunkings(const std::function<Filter()> &make, const std::string &name,
                    std::string_view input, const std::string &wanted)
{
    // The way of cutting goes into the failure's name, so a report such as "divided word (cut at
    // 4)" says which split to repeat: there "slo-" and the line break arrive in different pieces.
    const auto check = [&](const std::vector<std::string_view> &pieces, const std::string &how) {
        const std::string got = run(make, pieces);
        expect(got == wanted, name + " (" + how + ")", input, got, wanted);
    };
    check({input}, "whole");
    // The cut runs from 0 to the size inclusive, so the first and last rounds feed an empty piece
    // before or after the whole text. An input of 8 bytes gives 9 cuts; an empty one gives a
    // single round with two empty pieces.
    for (std::size_t cut = 0; cut <= input.size(); ++cut)
        check({input.substr(0, cut), input.substr(cut)}, "cut at " + std::to_string(cut));
    // For an empty input this list stays empty, so feed() is never called and finish() alone has
    // to give the expected output.
    std::vector<std::string_view> bytes;
    for (std::size_t i = 0; i < input.size(); ++i)
        bytes.push_back(input.substr(i, 1));
    check(bytes, "byte by byte");
}

// One input with the output wanted for it under one set of options. The texts are plain C strings,
// so a case can't hold a zero byte: the conversion to a string view would end there.
struct JoinCase
{
    const char *name;
    const char *input;
    cistic::JoinOptions options;
    const char *expected;
};

// Designated initializers must follow the order in which the members are declared, so kAll also
// shows the order (space, paragraphs, dehyphenate) that the tests below depend on where they fill
// the options by position.
constexpr cistic::JoinOptions kParagraphs{.paragraphs = true};
constexpr cistic::JoinOptions kParagraphsSpace{.space = true, .paragraphs = true};
constexpr cistic::JoinOptions kDehyphenate{.dehyphenate = true};
constexpr cistic::JoinOptions kDehyphenateSpace{.space = true, .dehyphenate = true};
constexpr cistic::JoinOptions kAll{.space = true, .paragraphs = true, .dehyphenate = true};

// With `space`, each joined line leaves a space, the last one too, so "slo-\nvo\n" gives "slovo
// \n": the break after the removed hyphen leaves none, the one after "vo" does. Where a hex escape
// is followed by a letter from a to f, the literal is split in two, since "\x9Eb" would be read as
// one longer escape.
const JoinCase kJoinCases[] = {
    // Paragraphs.
    {"paragraphs", "a\nb\n\n\nc\n", kParagraphs, "ab\n\nc\n"},
    {"paragraphs, space", "a\nb\n\n\nc\n", kParagraphsSpace, "a b \n\nc \n"},
    {"no text: one empty line", "", kParagraphs, "\n"},
    {"only blank lines: one empty line", "\n \t\n\r\n\t", kParagraphsSpace, "\n"},
    {"blank lines around dropped", "\n \na\n\t\n \n", kParagraphs, "a\n"},
    {"spaces and tabs make a blank line", "a\n \t \nb", kParagraphs, "a\n\nb\n"},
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
    {"capital after: joined as usual", "Brno-\nPraha", kDehyphenateSpace, "Brno- Praha \n"},
    {"digit before: joined as usual", "1-\nx", kDehyphenateSpace, "1- x \n"},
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
     "\xD1\x81\xD0\xBE- \xD0\x92 \n"},
    {"letter with a combining mark", "e\xCC\x8C-\nx", kDehyphenate, "e\xCC\x8Cx\n"},
    {"a mark alone is no letter", "\xCC\x8C-\nx", kDehyphenateSpace, "\xCC\x8C- x \n"},
    {"invalid byte before the hyphen", "a\x80-\nx", kDehyphenateSpace, "a\x80- x \n"},
    {"one line ends, the next goes on", "a-\n-b-\nc", kDehyphenateSpace, "a-bc \n"},
    // Cut after "c", the lone hyphens were once taken for a letter's, the "c" being
    // remembered from the first line.
    {"hyphens alone after a cut line", "c-x\n-\n-\nd", kDehyphenateSpace, "c-x - - d \n"},
    {"CR LF and U+2028 lines", "slo-\r\nvo-\xE2\x80\xA8" "da", kDehyphenate, "slovoda\n"},

    // Together.
    {"not across a paragraph break", "slo-\n\nvo", kAll, "slo- \n\nvo \n"},
    {"soft hyphen ending a paragraph stays", "a\xC2\xAD\n \nb", kAll, "a\xC2\xAD \n\nb \n"},
    {"next line of the paragraph starts with spaces", "slo-\n  vo", kAll, "slo-   vo \n"},
    {"soft hyphen, next line starts with spaces", "a\xC2\xAD\n  b", kAll, "a  b \n"},
    {"paragraphs and hyphens", "\n\nPra-\nha je m\xC4\x9Bs-\nto\n\n\nBrno-\n-St\xC5\x99\xC3\xAD"
     "c\xC3\xAD" "ky\n", kAll, "Praha je m\xC4\x9Bsto \n\nBrno-St\xC5\x99\xC3\xAD" "c\xC3\xAD"
     "ky \n"},
};

// As JoinCase, without options: the filter under test is made without arguments. The expected text
// includes the line feed that ends the last line, even where the input has none.
struct StripCase
{
    const char *name;
    const char *input;
    const char *expected;
};

// A mark goes only with a letter it forms a listed pair with, and only one mark per letter: "e"
// with caron and acute becomes "e" with acute, though that pair would go if it stood in the input.
// So a second pass over the output may remove more, and a test must not expect it to be unchanged.
// Empty input gives empty output here, while join gives one empty line.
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

void testJoinCases()
{
    for (const JoinCase &c : kJoinCases) {
        // The std::function type is spelled out so that checkChunkings() can deduce the filter
        // type from it; a bare lambda would not match its parameter. The captured case outlives
        // each use, as the maker is not kept past this round.
        const std::function<cistic::JoinFilter()> make = [&] {
            return cistic::JoinFilter(c.options);
        };
        checkChunkings(make, c.name, c.input, c.expected);
        // The model is held to the same handwritten output as the filter. The random tests have
        // only the model to compare with, so a mistake shared by both would have to be caught by
        // these cases.
        const std::string model = reference::join(c.input, c.options.space,
                                                  c.options.paragraphs, c.options.dehyphenate);
        expect(model == c.expected, std::string("model: ") + c.name, c.input, model,
               c.expected);
    }
}

void testStripCases()
{
    const std::function<cistic::DecomposedStripFilter()> make = [] {
        return cistic::DecomposedStripFilter();
    };
    for (const StripCase &c : kStripCases) {
        checkChunkings(make, c.name, c.input, c.expected);
        const std::string model = reference::stripDecomposed(c.input);
        expect(model == c.expected, std::string("model: ") + c.name, c.input, model,
               c.expected);
    }
}

void testLetterTables()
{
    // ASCII and the scripts people divide words in: Czech, Slovak, Polish, German, Hungarian,
    // Greek (with final sigma), Cyrillic, a Latin Extended-B digraph.
    for (const char32_t small : {U'a', U'z', U'á', U'ž', U'ľ', U'ŕ', U'ł', U'ż', U'ß', U'ő',
                                 U'α', U'ω', U'ς', U'ж', U'я', U'ё', U'ǆ', U'ı'}) {
        // The code point is reported as a decimal number, so a failure for "a" shows 97.
        expect(cistic::isLowercaseLetter(small) && cistic::isLetter(small), "small letter",
               std::to_string(small));
    }
    // The last one is the titlecase form of a digraph. It counts with the capitals here because
    // the check asks only for a letter that isn't lowercase.
    for (const char32_t capital : {U'A', U'Z', U'Ž', U'Ł', U'Σ', U'Ж', U'Ё', U'ǅ'})
        expect(!cistic::isLowercaseLetter(capital) && cistic::isLetter(capital), "capital",
               std::to_string(capital));
    // Letters with no case.
    for (const char32_t other : {U'ª', U'ʰ', U'中', U'א'})
        expect(!cistic::isLowercaseLetter(other) && cistic::isLetter(other), "caseless letter",
               std::to_string(other));
    // Chosen next to the edges of letter ranges: "@" and "[" enclose A to Z, "`" and "{" enclose a
    // to z, and the signs U+00D7 and U+00F7 lie among the accented Latin letters. 0x110000 is one
    // past the last Unicode code point, so a table lookup must cope with values out of range.
    for (const char32_t notLetter : {U'0', U'9', U'-', U' ', U'@', U'[', U'`', U'{', U'\u00AD',
                                     U'\u0301', U'\u2028', U'\u00D7', U'\u00F7', U'\u00A0',
                                     char32_t{0x110000}, reference::kInvalid}) {
        expect(!cistic::isLowercaseLetter(notLetter) && !cistic::isLetter(notLetter),
               "not a letter", std::to_string(notLetter));
    }
}

// Bytes that matter to the options, and some that do not.
std::string randomText(std::mt19937 &rng, std::size_t maxLength)
{
    // Broken sequences stand beside whole ones, so that chance builds both invalid text and
    // characters from their parts: "\xC2" followed by "\xAD" is a soft hyphen, and "\r" followed
    // by "\n" is one line break.
    static const std::vector<std::string> pieces{
        "a", "Z", " ", "\t", "-", "\n", "\r", "\xC2\xAD", "\xC2", "\xAD", "\xCC\x8C", "\xCC\x81",
        "\xCC\x8A", "\xCC", "e", "u", "o", "\xC5\xBE", "\xC3\x9F", "\xD0\x96", "\xD0\xB6",
        "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80", "\xE2", "\x80", "1", "\xE4\xB8\xAD", "\xF0",
    };
    // The length counts pieces, not bytes: with pieces of up to three bytes, a maximum of 16
    // allows 48 bytes. Both distributions include their upper limit, hence the size less one for
    // the index.
    std::uniform_int_distribution<std::size_t> length(0, maxLength);
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    std::string text;
    for (std::size_t n = length(rng); n > 0; --n)
        text += pieces[pick(rng)];
    return text;
}

// Cuts the text at random places, in the middle of a character too. The pieces are views into
// `text`, so the caller has to keep that string alive and unchanged while they are in use.
std::vector<std::string_view> randomPieces(std::mt19937 &rng, std::string_view text)
{
    std::vector<std::string_view> pieces;
    // A size of 0 is wanted: it adds an empty piece and leaves `start` where it is, so the filters
    // also meet empty feeds between others. The loop still ends, as later draws move on.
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
    // The fixed seed repeats the same texts on each run with the same standard library, so a
    // failure can be reproduced.
    std::mt19937 rng(16);
    for (int round = 0; round < 20000; ++round) {
        // Mostly short texts, in which line ends, hyphens and marks meet often and failures are
        // easy to read; each tenth round allows a long one.
        const std::string text = randomText(rng, round % 10 == 0 ? 400 : 16);
        const std::vector<std::string_view> pieces = randomPieces(rng, text);
        // Each bit switches one option, so 5 means space and dehyphenate without paragraphs. The
        // number is repeated in the failure's name.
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

        const std::string stripped = run<cistic::DecomposedStripFilter>(
            [] { return cistic::DecomposedStripFilter(); }, pieces);
        const std::string strippedModel = reference::stripDecomposed(text);
        expect(stripped == strippedModel, "strip --decomposed", text, stripped, strippedModel);
    }
}

// Every line end that needs a look, at every place in the copy loop's blocks (and before and
// after a long plain stretch), fed whole: the widest blocks read the bytes around an LF as
// vectors, where a block's last LF looks into the next block.
void testLineEndsAcrossBlocks()
{
    // The last entry begins with the same two bytes as U+2028 and differs only in the third, so a
    // filter that looked at just E2 80 after a line feed would take a quotation mark for a line
    // break.
    const std::string ends[] = {"\n\xE2\x80\xA8" "b", "\n\n" "b", "\n \n" "b", "\n\t" "b",
                                "-\nb", "-\n-b", "\xC2\xAD\nB", "\r\nb", "\rb", "\n\xE2\x80\x9E" "b"};
    for (std::size_t offset = 0; offset < 100; ++offset) {
        for (const std::string &end : ends) {
            // The run of "a" moves the line end one byte further each round: with an offset of 3
            // and "-\nb", the line feed is at byte 6. The 80 letters after it keep the end of the
            // input away from the place tested.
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
    std::mt19937 rng(1616);
    for (int round = 0; round < 5000; ++round) {
        const std::string text = randomText(rng, 40);
        const std::vector<std::string_view> pieces = randomPieces(rng, text);
        for (const bool space : {false, true}) {
            // The join filter gets the text in pieces and the plain filter gets it whole, so this
            // also checks that cutting the text makes no difference.
            const std::string joined = run<cistic::JoinFilter>(
                [&] { return cistic::JoinFilter({.space = space}); }, pieces);
            cistic::TextFilter filter(space ? cistic::LineBreaks::ToSpace
                                            : cistic::LineBreaks::Remove,
                                      false);
            std::string wanted;
            filter.feed(text, wanted);
            filter.finish(wanted);
            // The join filter writes the final line feed itself in finish(), while the plain
            // filter does not, so it is added before comparing.
            wanted += '\n';
            expect(joined == wanted, "plain join", text, joined, wanted);
        }
    }
}

// A line start of spaces and tabs longer than any chunk is held whole, not cut.
void testLongBlankStart()
{
    const std::string spaces(100000, ' ');
    // The two long runs differ only in what ends them. The first is followed by "b", so it is text
    // and must come out complete; the second is followed by a line feed, so it is a blank line and
    // becomes a paragraph break. Neither can be decided before its last space has been passed,
    // about a hundred chunks later.
    const std::string text = "a\n" + spaces + "b\n" + spaces + "\nc";
    cistic::JoinFilter filter({.paragraphs = true});
    std::string out;
    for (std::size_t start = 0; start < text.size(); start += 1000)
        filter.feed(std::string_view(text).substr(start, 1000), out);
    filter.finish(out);
    const std::string wanted = "a" + spaces + "b\n\nc\n";
    // The whole strings are compared; only the printed part is cut to 40 bytes, and the input is
    // described in words, to keep the report readable.
    expect(out == wanted, "long blank start", "(100000 spaces)", out.substr(0, 40),
           wanted.substr(0, 40));
}

} // namespace

int main()
{
    testJoinCases();
    testStripCases();
    testLetterTables();
    testRandomTexts();
    testLineEndsAcrossBlocks();
    testPlainJoinUnchanged();
    testLongBlankStart();
    std::printf("%s: %d failures\n", failures == 0 ? "PASS" : "FAIL", failures);
    // The exit code is reduced to 0 or 1, because a count used directly could wrap to 0 where a
    // system keeps only its low eight bits: 256 failures would look like success.
    return failures == 0 ? 0 : 1;
}
