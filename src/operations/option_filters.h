// SPDX-License-Identifier: MIT
// The streaming filters behind cistic-cli's opt-in options: join --paragraphs and
// --dehyphenate, strip --decomposed. Without those options the tool keeps to TextFilter, which
// is faster; these give the same as it where their options change nothing (JoinFilter with no
// option is TextFilter's join plus the final LF).
//
// Both have TextFilter's shape: feed() each chunk as it arrives, of any size and cut anywhere
// (inside a line break, a letter or a combining mark), then finish() once. Memory stays the
// same whatever the stream holds (JoinFilter says how it bounds what it holds). Any bytes are
// valid input. Input and output never overlap: `chunk` must not view `out`.
//
//   cistic::JoinFilter join({.space = false, .paragraphs = true});
//   std::string out;
//   join.feed("a\nb\n\n\nc", out);
//   join.finish(out); // out == "ab\n\nc\n"

#pragma once

#include "text_filter.h"
#include "utf8.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace cistic {

struct JoinOptions
{
    // A space after each line (join --space).
    bool space = false;
    // Blank lines (empty or only spaces and tabs) separate paragraphs, each joined on its own
    // (join --paragraphs).
    bool paragraphs = false;
    // Words divided at a line end are put together again (join --dehyphenate).
    bool dehyphenate = false;
};

// join with its options; its output is the command's whole output, final LF included.
//
// Lines end as for TextFilter (LF, CR LF, CR, U+2028, U+2029); an empty last line is not a
// line. Without `paragraphs` the text is one paragraph, even with no lines at all. A paragraph
// is written as its lines joined (with `space`, a space after each line) and an LF; paragraphs
// are separated by one empty line; with no paragraph the output is one LF.
//
// With `paragraphs`, a line that holds only spaces, tabs, form feeds and vertical tabs is blank;
// a form feed among the blanks a line begins with (a page break, as PDF-to-text tools write
// it) is dropped; and no space follows a paragraph's last line, also with `space`:
// "a\nb\n\nc\n" gives "a b\n\nc\n".
//
// With `dehyphenate`, where a line of a paragraph is followed by another of the same paragraph
// (its first character, after any blanks, decides):
//   - a soft hyphen (U+00AD) ending the first is removed and the lines meet directly;
//   - a letter and '-' ending the first, with the next beginning with '-', keep one hyphen and
//     meet directly ("Brno-" "-Líšeň" → "Brno-Líšeň");
//   - a letter and '-', with the next beginning with a small letter of any script, lose the
//     hyphen and meet directly ("slo-" "vo" → "slovo");
//   - a letter and '-', with the next beginning with a capital letter, keep the hyphen and meet
//     directly ("Ankh-" "Morporku" → "Ankh-Morporku"), but lose it where the word on both
//     sides is written in capitals only ("OTE-" "VŘENO" → "OTEVŘENO"; of a long word, its
//     first kCapitalsLookahead bytes tell);
//   - an ASCII digit and '-', with the next beginning with a digit, keep the hyphen and meet
//     directly ("1987-" "1990" → "1987-1990").
// A letter followed by combining marks (general category M) counts as a letter, so that a word
// in NFC and in NFD is joined the same. Bytes that are not valid UTF-8 are no characters (an
// over-long form is never read as the character it spells). Every other line end, and the
// last line of a paragraph, is joined as usual.
//
// Memory: a line that begins with blanks cannot be written before it shows whether it is
// blank, so in paragraph mode those are held until then, as runs of one byte each (form feeds
// cost nothing: they are dropped); so a line may begin with any number of spaces, or of a few
// kinds of blank in turn, and comes out as it came. Two bounds keep what is held, and the room
// its writing takes, the same whatever the stream: a line whose blanks (form feeds left out)
// run past kLongBlankStart bytes, or change kind often enough to make more than kBlankRuns
// runs, is taken for a line with text at that point. Nothing is lost then: its blanks are
// written, and the line is joined as any other, also where nothing but blanks follows.
namespace detail {
// How the consumed part of a line ends, for the hyphen rules: in a word of letters (each
// perhaps followed by combining marks), and whether all of them are capitals; or in a digit.
struct LineTail
{
    enum class Kind : unsigned char { Other, Word, Digit } kind = Kind::Other;
    bool capitals = false;
};
} // namespace detail

class JoinFilter : public detail::AppendingForms<JoinFilter>
{
public:
    static constexpr std::size_t kLongBlankStart = 64 * 1024;
    static constexpr std::size_t kBlankRuns = 256;
    static constexpr std::size_t kCapitalsLookahead = 64;

    explicit JoinFilter(JoinOptions options);

    // feed() and finish() as TextFilter's, by the room rule (filter_types.h); maxOutput()
    // grows with the blanks held (see above), up to a bound. finish() writes what was held
    // back, ends the last paragraph and writes the final LF.
    using AppendingForms::feed;
    using AppendingForms::finish;
    std::size_t maxOutput(std::size_t chunkSize) const;
    std::size_t feed(std::string_view chunk, char *out);
    std::size_t finish(char *out);

private:
    enum class Pending : unsigned char {
        None,        // the last line's end is written
        Space,       // paragraph mode: the space after it, unless the paragraph ends there
        Hyphen,      // it ended in a letter and '-', the '-' not written yet
        DigitHyphen, // it ended in a digit and '-', the '-' not written yet
        SoftHyphen,  // it ended in U+00AD, not written yet
    };
    // What the next line begins with, as far as the line before needs to know.
    struct NextLine
    {
        char32_t first = utf8::kInvalid; // no character
        bool capitals = false;       // the word it begins is written in capitals only
    };

    std::size_t consume(const unsigned char *in, std::size_t count, bool last,
                        unsigned char *&out);
    void takeBlank(unsigned char byte, unsigned char *&out);
    void writeBlanksFromHere(unsigned char *&out);
    void dropBlankStart();
    void startLine(NextLine next, unsigned char *&out);
    void endLine(const unsigned char *lineStart, const unsigned char *lineEnd,
                 unsigned char *&out);
    void resolvePending(bool nextLineFollows, NextLine next, unsigned char *&out);
    void closeParagraph(unsigned char *&out);
    void writeSeparator(unsigned char *&out) const;
    void endAsUsual(bool nextLineFollows, unsigned char *&out) const;

    JoinOptions m_options;
    detail::CopyLines m_copyLines; // join_lines.h: for the options and the processor
    bool m_inLine = false;        // some of the current line is consumed
    Pending m_pending = Pending::None;
    bool m_capitalsBefore = false; // Pending::Hyphen: the word before it is in capitals
    bool m_paragraphOpen = false; // paragraph mode: the current paragraph has lines written
    bool m_anyParagraph = false;  // paragraph mode: a paragraph has been written
    // Paragraph mode: the line has begun with blanks (form feeds perhaps alone) ...
    bool m_blankStart = false;
    // ... which are held as runs of one byte each, m_blankBytes of them in all ...
    struct BlankRun
    {
        unsigned char byte;
        std::uint32_t count;
    };
    BlankRun m_blankRuns[kBlankRuns] = {};
    std::size_t m_blankRunCount = 0;
    std::size_t m_blankBytes = 0;
    // ... or, past the bounds, written as they come: the line is one with text.
    bool m_blanksWritten = false;
    detail::LineTail m_tail;      // the current line up to this chunk
    // Bytes whose meaning waits for the next chunk: at most the start of a line whose first
    // word is looked at, and a character cut off after it.
    unsigned char m_held[kCapitalsLookahead + 8] = {};
    std::size_t m_heldCount = 0;
};

// strip --decomposed: TextFilter(lineBreaks, true), and a base letter followed by a combining
// mark is replaced by the base letter alone where the pair is the decomposed form of one of
// the 28 letters (caron U+030C, acute U+0301, ring U+030A on their base letters): "Z" U+030C →
// "Z", "u" U+030A → "u", while "o" U+0301 stays as ó does. One pass from left to right, as for
// the precomposed letters: a mark after a replaced letter is not looked at again ("ž" U+030C →
// "z" U+030C). A line end is never part of a pair, so `lineBreaks` changes nothing else:
// strip --decomposed is LineBreaks::ToLineFeed, and with --keep-line-ends (or -i) Keep.
class DecomposedStripFilter : public detail::AppendingForms<DecomposedStripFilter>
{
public:
    explicit DecomposedStripFilter(LineBreaks lineBreaks = LineBreaks::ToLineFeed);

    // feed() and finish() as TextFilter's, by the room rule (filter_types.h).
    using AppendingForms::feed;
    using AppendingForms::finish;
    static std::size_t maxOutput(std::size_t chunkSize);
    std::size_t feed(std::string_view chunk, char *out);
    std::size_t finish(char *out);

private:
    std::size_t consume(const unsigned char *in, std::size_t count, bool last, char *out,
                        std::size_t &written);
    void handOn(const unsigned char *data, std::size_t size, char *out, std::size_t &written);
    void flush(char *out, std::size_t &written);

    static constexpr std::size_t kGatherLimit = 1024;

    TextFilter m_strip;
    unsigned char m_gathered[4 * kGatherLimit]; // text between marks, for TextFilter
    std::size_t m_gatheredCount = 0;
    unsigned char m_held[2] = {}; // a base letter, or one and the first byte of a mark
    std::size_t m_heldCount = 0;
};

} // namespace cistic
