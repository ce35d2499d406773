// SPDX-License-Identifier: MIT
// The streaming filters behind cistic-cli's opt-in options: join --paragraphs and
// --dehyphenate, strip --decomposed. Without those options the tool keeps to TextFilter, which
// is faster; these give the same as it where their options change nothing (JoinFilter with no
// option is TextFilter's join plus the final LF).
//
// Both have TextFilter's shape: feed() each chunk as it arrives, of any size and cut anywhere
// (inside a line break, a letter or a combining mark), then finish() once. Memory stays the
// same whatever the stream's length (see JoinFilter for the one exception). Any bytes are valid
// input. Input and output never overlap: `chunk` must not view `out`.
//
//   cistic::JoinFilter join({.space = false, .paragraphs = true});
//   std::string out;
//   join.feed("a\nb\n\n\nc", out);
//   join.finish(out); // out == "ab\n\nc\n"

#pragma once

#include "text_filter.h"

#include <cstddef>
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
// With `dehyphenate`, where a line of a paragraph is followed by another of the same paragraph:
// a soft hyphen (U+00AD) ending the first is removed and the lines meet directly; a letter and
// '-' ending the first, with the next beginning with '-', keep one hyphen and meet directly
// ("Brno-" "-Líšeň" → "Brno-Líšeň"); a letter and '-' ending the first, with the next beginning
// with a lowercase letter of any script, lose the hyphen and meet directly ("slo-" "vo" →
// "slovo"). A letter followed by one combining mark (U+0300..U+036F) counts as a letter. Every
// other line end, and the last line of a paragraph, is joined as usual.
//
// Memory: a line that begins with spaces and tabs cannot be written before it shows whether it
// is blank, so in paragraph mode those are held until then. Only a line start of spaces and
// tabs longer than a chunk makes the filter hold more than a few bytes.
class JoinFilter
{
public:
    explicit JoinFilter(JoinOptions options);

    // Filters the next chunk and appends the result to `out`.
    void feed(std::string_view chunk, std::string &out);

    // Writes what was held back, ends the last paragraph and writes the final LF; call once,
    // after the last chunk. The filter can then take a new stream.
    void finish(std::string &out);

    // The same two into storage of the caller's own: `out` must hold maxOutput(chunk.size())
    // bytes, asked just before the call (it grows with the spaces and tabs held, see above),
    // and maxOutput(0) for finish(). They return how many bytes they wrote.
    std::size_t maxOutput(std::size_t chunkSize) const;
    std::size_t feed(std::string_view chunk, char *out);
    std::size_t finish(char *out);

private:
    enum class Pending : unsigned char {
        None,       // the last line's end is written
        Hyphen,     // it ended in a letter and '-', the '-' not written yet
        SoftHyphen, // it ended in U+00AD, not written yet
    };

    std::size_t consume(const unsigned char *in, std::size_t count, bool last,
                        unsigned char *&out);
    void startLine(char32_t first, unsigned char *&out);
    void endLine(const unsigned char *lineStart, const unsigned char *lineEnd,
                 unsigned char *&out);
    void resolvePending(bool nextLineFollows, char32_t nextFirst, unsigned char *&out);
    void closeParagraph(unsigned char *&out);
    void writeSeparator(unsigned char *&out) const;
    void keepTail(const unsigned char *lineStart, const unsigned char *lineEnd);

    // Copies lines up to the first line end that needs a look (chosen for the options and the
    // processor).
    using CopyLines = const unsigned char *(*)(const unsigned char *begin,
                                               const unsigned char *p, const unsigned char *end,
                                               unsigned char *&out,
                                               const unsigned char *&lineStart);

    JoinOptions m_options;
    CopyLines m_copyLines;
    bool m_inLine = false;        // some of the current line is consumed
    Pending m_pending = Pending::None;
    bool m_paragraphOpen = false; // paragraph mode: the current paragraph has lines written
    bool m_anyParagraph = false;  // paragraph mode: a paragraph has been written
    std::string m_blank;          // paragraph mode: the spaces and tabs a line has begun with
    unsigned char m_tail[8] = {}; // the current line's last bytes consumed before this chunk
    std::size_t m_tailCount = 0;
    unsigned char m_held[4] = {}; // bytes whose meaning waits for the next chunk
    std::size_t m_heldCount = 0;
};

// strip --decomposed: TextFilter(LineBreaks::ToLineFeed, true), and a base letter followed by
// a combining mark is replaced by the base letter alone where the pair is the decomposed form
// of one of the 28 letters (caron U+030C, acute U+0301, ring U+030A on their base letters):
// "Z" U+030C → "Z", "u" U+030A → "u", while "o" U+0301 stays as ó does. One pass from left to
// right, as for the precomposed letters: a mark after a replaced letter is not looked at again
// ("ž" U+030C → "z" U+030C).
class DecomposedStripFilter
{
public:
    DecomposedStripFilter();

    void feed(std::string_view chunk, std::string &out);
    void finish(std::string &out);

    // As TextFilter's: `out` must hold maxOutput(chunk.size()) bytes, maxOutput(0) for finish().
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
