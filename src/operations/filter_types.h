// SPDX-License-Identifier: MIT
// The types that the filter's public header and its inner loops share.

#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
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

// Whether `in` shares a byte with out[0..outSize): the operations' output must not overlap
// their input. Compared as addresses, so that a room larger than the storage behind it (which
// RemoveCzechCharactersInto may give) forms no pointer past its end.
inline bool overlaps(std::string_view in, const char *out, std::size_t outSize)
{
    const auto inStart = reinterpret_cast<std::uintptr_t>(in.data());
    const auto outStart = reinterpret_cast<std::uintptr_t>(out);
    return !in.empty() && inStart < outStart + outSize && outStart < inStart + in.size();
}

// The room rule of every streaming filter (TextFilter, JoinFilter, DecomposedStripFilter):
// feed(chunk, out) and finish(out) write into storage of the caller's own, which must have
// room for maxOutput(chunk.size()) bytes (maxOutput(0) for finish()), asked just before the
// call; they write nothing past it and return how many bytes they wrote. This base gives each
// filter the std::string forms of both, which append to `out` by that rule.
template<typename Filter>
class AppendingForms
{
public:
    // Filters the next chunk and appends the result to `out`.
    void feed(std::string_view chunk, std::string &out)
    {
        Filter &filter = static_cast<Filter &>(*this);
        assert(!overlaps(chunk, out.data(), out.capacity()));
        appendWritten(out, filter.maxOutput(chunk.size()),
                      [&](char *to) { return filter.feed(chunk, to); });
    }

    // Writes what was held back and ends the stream; call once, after the last chunk. The
    // filter can then take a new stream.
    void finish(std::string &out)
    {
        Filter &filter = static_cast<Filter &>(*this);
        appendWritten(out, filter.maxOutput(0), [&](char *to) { return filter.finish(to); });
    }
};

// JoinFilter's copy loop (join_lines.h) for one set of options, and what gives it for a set of
// option bits (kCopySpace, kCopyParagraphs, kCopyDehyphenate).
using CopyLines = const unsigned char *(*)(const unsigned char *begin, const unsigned char *p,
                                           const unsigned char *end, unsigned char *&out,
                                           const unsigned char *&lineStart);
using CopyLinesFor = CopyLines (*)(unsigned options);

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
