// The text operations as a filter over a stream that arrives in chunks of any size.

#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace cistic {

// What a line break becomes in a filter's output.
enum class LineBreaks {
    ToLineFeed, // one LF, so that each line ends with "\n"
    ToSpace,    // one space, as RemoveLineBreaks does in kSpaceMode
    Remove,     // nothing, as RemoveLineBreaks does in kDeleteMode
    Keep,       // the bytes as they are, and a last line is not ended: no line handling at all
};

// Rewrites a stream line by line. A line break is LF, CR LF, CR, U+2028 LINE SEPARATOR or
// U+2029 PARAGRAPH SEPARATOR; the filter turns each into `lineBreaks`, and ends a last line
// that has none as if it had one. With `removeCzechCharacters` it also replaces the Czech
// letters. So, for a text split into its line list by SplitLines():
//
//   TextFilter(ToLineFeed, true)   gives RemoveCzechCharacters(line) + "\n" for every line;
//   TextFilter(ToSpace, false)     gives RemoveLineBreaks(lines, kSpaceMode);
//   TextFilter(Remove, false)      gives RemoveLineBreaks(lines, kDeleteMode);
//   TextFilter(Keep, true)         gives RemoveCzechCharacters(text), the text taken whole.
//
// A line break or letter split between two chunks is recognised; the filter holds back the
// last two bytes of each chunk until it sees what follows them. Any bytes are valid input.
class TextFilter
{
public:
    TextFilter(LineBreaks lineBreaks, bool removeCzechCharacters);

    // Filters the next chunk and appends the result to `out`.
    void feed(std::string_view chunk, std::string &out);

    // Filters what was held back and ends the last line; call once, after the last chunk.
    void finish(std::string &out);

    // The same two for a caller that filters into storage of its own (and so need not
    // zero-fill a std::string first): `out` must hold maxOutput(chunk.size()) bytes, and
    // maxOutput(0) for finish(); they return how many bytes they wrote.
    static std::size_t maxOutput(std::size_t chunkSize);
    std::size_t feed(std::string_view chunk, char *out);
    std::size_t finish(char *out);

private:
    std::size_t filter(const char *in, std::size_t count, char *out);

    LineBreaks m_lineBreaks;
    bool m_removeCzechCharacters;
    std::string m_held;      // bytes not yet filtered: they wait for the two bytes after them
    std::string m_tail;      // the stream's last three bytes, to see whether it ends a line
    // Bit i: the i-th next byte belongs to a line break or letter already written.
    unsigned m_dropNext = 0;
};

} // namespace cistic
