// The inner loops of TextFilter: a plain one, and one with vector instructions where the build
// has them. Both have the same contract, so that either can serve and each checks the other.

#pragma once

#include "text_filter.h"

#include <cstddef>

namespace cistic::detail {

struct FilterSettings
{
    LineBreaks lineBreaks;
    bool removeCzechCharacters;
};

// A vector kernel may write this many bytes past the end of its result.
inline constexpr std::size_t kOutputSlack = 64;

// Filters the bytes in[0..count) to `out` and returns how many bytes it wrote (at most count).
// in[count] and in[count + 1] must be readable: a byte's fate depends on the two after it. A
// byte whose bit is set in `dropNext` (bit 0 for in[0]) is skipped: it is the rest of a line
// break or letter written before; on return `dropNext` holds the same for the bytes after
// in[count - 1].
std::size_t filterPortable(const unsigned char *in, std::size_t count, unsigned char *out,
                           FilterSettings settings, unsigned &dropNext);

#ifdef CISTIC_HAVE_SIMD
// The same, with the widest vector instructions the processor has (chosen at run time).
std::size_t filterSimd(const unsigned char *in, std::size_t count, unsigned char *out,
                       FilterSettings settings, unsigned &dropNext);
#endif

} // namespace cistic::detail
