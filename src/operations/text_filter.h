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
// letters. So, for a text and its line list `lines` (cut at those breaks, an empty last line
// left out):
//
//   TextFilter(ToLineFeed, true)   gives RemoveCzechCharacters(line) + "\n" for every line;
//   TextFilter(ToSpace, false)     gives RemoveLineBreaks(lines, kSpaceMode);
//   TextFilter(Remove, false)      gives RemoveLineBreaks(lines, kDeleteMode);
//   TextFilter(Keep, true)         gives RemoveCzechCharacters(text), the text taken whole.
//
// A line break or letter split between two chunks is recognised. The filter holds back only
// the last bytes that the next chunk can still change (the start of U+2028 or U+2029, the first
// byte of a letter), so a stream fed line by line comes out line by line; a CR ends its line at
// once, and an LF that starts the next chunk then counts as part of it. Any bytes are valid
// input. As everywhere in the operations, output must not overlap input.
//
//   TextFilter filter(LineBreaks::ToLineFeed, true);
//   std::string out;
//   filter.feed("čaj\r", out);   // out == "caj\n"
//   filter.feed("\nkůň", out);   // out == "caj\nkun"
//   filter.finish(out);          // out == "caj\nkun\n"
class TextFilter : public detail::AppendingForms<TextFilter>
{
public:
    TextFilter(LineBreaks lineBreaks, bool removeCzechCharacters);

    // feed(chunk, out) and finish(out), appending to a std::string or (for a caller that need
    // not zero-fill a std::string first) into storage of its own by the room rule
    // (filter_types.h). finish() filters what was held back and ends the last line. With
    // LineBreaks::Keep, less room will do: over a stream the filter never writes more bytes
    // than it has been fed, so room for the bytes fed and not yet written is enough.
    using AppendingForms::feed;
    using AppendingForms::finish;
    static constexpr std::size_t maxOutput(std::size_t chunkSize)
    {
        return chunkSize + sizeof m_held + 1; // held bytes come out later; finish() ends a line
    }
    std::size_t feed(std::string_view chunk, char *out);
    std::size_t finish(char *out);

private:
    std::size_t filter(const unsigned char *in, std::size_t count, unsigned char *out);

    detail::FilterSettings m_settings;
    detail::FilterState m_state;
    unsigned char m_held[2] = {}; // bytes whose meaning waits for the next chunk
    std::size_t m_heldCount = 0;
    bool m_afterCr = false; // the last chunk ended in a CR that ended its line
};

} // namespace cistic
