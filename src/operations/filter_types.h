// SPDX-License-Identifier: MIT
// The types that the filter's public header and its inner loops share.

#pragma once

#include <cstddef>
#include <string>

namespace cistic {

// What a line break becomes in a filter's output.
enum class LineBreaks {
    ToLineFeed, // one LF, so that each line ends with "\n"
    ToSpace,    // one space, as RemoveLineBreaks does in kSpaceMode
    Remove,     // nothing, as RemoveLineBreaks does in kDeleteMode
    Keep,       // the bytes as they are, and a last line is not ended: no line handling at all
};

namespace detail {

// A filter's std::string feed() and finish() over its char* form: `write` fills at most `room`
// bytes at the end of `out` and returns how many it wrote.
template<typename Write>
void appendWritten(std::string &out, std::size_t room, Write &&write)
{
    const std::size_t start = out.size();
    out.resize(start + room);
    out.resize(start + write(out.data() + start));
}

struct FilterSettings
{
    LineBreaks lineBreaks;
    bool removeCzechCharacters;
};

// What the inner loop hands on from one block of bytes to the next.
struct FilterState
{
    // Bit i: the i-th next byte is the rest of a line break or letter already written.
    unsigned dropNext = 0;
    // The output has a line that no line break has ended yet: finish() ends it.
    bool lineOpen = false;
};

} // namespace detail
} // namespace cistic
