// SPDX-License-Identifier: MIT
// The inner loops of TextFilter: a portable one, and one with vector instructions where the
// build has them. Both have the same contract, so that either can serve and each checks the
// other.

#pragma once

#include "czech_letters.h"
#include "filter_types.h"
#include "line_breaks.h"

#include <cstddef>
#include <span>
#include <type_traits>

namespace cistic::detail {

// Filters the bytes in[0..count) to `out` and returns how many bytes it kept. It writes only
// within out[0..count): no byte becomes more than one, so a vector stored at the output
// position (which may be longer than the bytes kept of it) never passes the input position.
// in[count] and in[count + 1] must be readable: a byte's fate depends on the two after it.
// `out` must not overlap the input.
std::size_t filterPortable(const unsigned char *in, std::size_t count, unsigned char *out,
                           FilterSettings settings, FilterState &state);

#ifdef CISTIC_HAVE_SIMD
// The same, with the widest vector instructions the processor has (chosen at run time).
std::size_t filterSimd(const unsigned char *in, std::size_t count, unsigned char *out,
                       FilterSettings settings, FilterState &state);

using FilterKernel = decltype(&filterSimd);
struct VectorTarget
{
    const char *name; // Highway's name for the instruction set
    FilterKernel kernel;
    CopyLinesFor copyLines; // JoinFilter's copy loop for a set of options (join_lines.h)
};
// The vector loops as built for each instruction set that this processor runs, widest first;
// filterSimd() and JoinFilter run the first. The tests of the vector loops run them all.
std::span<const VectorTarget> vectorTargets();
#endif

// How many of the last bytes of in[0..count) the next bytes can still give another meaning:
// E2 or E2 80 (the start of U+2028 or U+2029), a lead byte of a table letter. The rest can be
// filtered before the next bytes arrive. (A CR is not held: TextFilter ends its line at once.)
inline std::size_t undecidedTail(const unsigned char *in, std::size_t count,
                                 FilterSettings settings)
{
    if (count == 0)
        return 0;
    if (settings.lineBreaks != LineBreaks::Keep) {
        if (const std::size_t separator = undecidedSeparatorTail(in, count))
            return separator;
    }
    const unsigned char last = in[count - 1];
    if (settings.removeCzechCharacters && last >= kFirstLead && last <= kLastLead)
        return 1;
    return 0;
}

// Calls loop(lineBreaks, removeLetters) with both as compile-time constants, so that each of
// the eight modes gets a loop with only its own work in it.
template<typename Loop>
decltype(auto) withMode(FilterSettings settings, Loop &&loop)
{
    const auto withLetters = [&](auto lineBreaks) -> decltype(auto) {
        if (settings.removeCzechCharacters)
            return loop(lineBreaks, std::true_type());
        return loop(lineBreaks, std::false_type());
    };
    using enum LineBreaks;
    switch (settings.lineBreaks) {
    case ToLineFeed: return withLetters(std::integral_constant<LineBreaks, ToLineFeed>());
    case ToSpace: return withLetters(std::integral_constant<LineBreaks, ToSpace>());
    case Remove: return withLetters(std::integral_constant<LineBreaks, Remove>());
    case Keep: break;
    }
    return withLetters(std::integral_constant<LineBreaks, Keep>());
}

} // namespace cistic::detail
