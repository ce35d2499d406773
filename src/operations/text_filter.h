// SPDX-License-Identifier: MIT
// The text operations as a filter over a stream that arrives in chunks of any size.

#pragma once

#include "filter_types.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace cistic {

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
// A line break or letter split between two chunks is recognised. The filter holds back only
// the last bytes that the next chunk can still change (a CR, the start of U+2028 or U+2029, the
// first byte of a letter), so a stream fed line by line comes out line by line. Any bytes are
// valid input.
class TextFilter
{
public:
    TextFilter(LineBreaks lineBreaks, bool removeCzechCharacters);

    // Filters the next chunk and appends the result to `out`. `chunk` may view `out`.
    void feed(std::string_view chunk, std::string &out);

    // Filters what was held back and ends the last line; call once, after the last chunk.
    // The filter can then take a new stream.
    void finish(std::string &out);

    // The same two for a caller that filters into storage of its own (and so need not
    // zero-fill a std::string first): `out` must hold maxOutput(chunk.size()) bytes, and
    // maxOutput(0) for finish(), and must not overlap `chunk`; they return how many bytes they
    // wrote.
    static std::size_t maxOutput(std::size_t chunkSize);
    std::size_t feed(std::string_view chunk, char *out);
    std::size_t finish(char *out);

private:
    std::size_t filter(const unsigned char *in, std::size_t count, unsigned char *out);

    detail::FilterSettings m_settings;
    detail::FilterState m_state;
    unsigned char m_held[2] = {}; // bytes whose meaning waits for the next chunk
    std::size_t m_heldCount = 0;
};

} // namespace cistic
