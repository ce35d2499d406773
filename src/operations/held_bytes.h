// SPDX-License-Identifier: MIT
// How the option filters carry the few bytes at a chunk's end that only the next chunk can
// decide.

#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstring>

namespace cistic::detail {

// Runs `consume(bytes, count)`, which returns how many of the bytes it could decide (leaving at
// most kHeld undecided at their end), over the held bytes followed by the chunk in[0..size),
// and keeps what stays undecided in `held` for the next call. The held bytes go first with the
// chunk's first few, which decide them; the chunk then goes on from where that left off, in
// place.
template<std::size_t kHeld, typename Consume>
void consumeAfterHeld(unsigned char (&held)[kHeld], std::size_t &heldCount,
                      const unsigned char *in, std::size_t size, Consume &&consume)
{
    if (size == 0)
        return; // and the held bytes stay held
    if (heldCount > 0) {
        constexpr std::size_t kAhead = 2 * kHeld;
        unsigned char gathered[kHeld + kAhead];
        const std::size_t ahead = std::min(size, kAhead);
        std::memcpy(gathered, held, heldCount);
        std::memcpy(gathered + heldCount, in, ahead);
        const std::size_t total = heldCount + ahead;
        const std::size_t consumed = consume(gathered, total);
        if (ahead == size) {
            heldCount = total - consumed;
            std::memmove(held, gathered + consumed, heldCount);
            return;
        }
        // At most kHeld bytes stay undecided: none of the old held bytes among them.
        assert(consumed >= heldCount);
        in += consumed - heldCount;
        size -= consumed - heldCount;
        heldCount = 0;
    }
    const std::size_t consumed = consume(in, size);
    heldCount = size - consumed;
    assert(heldCount <= kHeld);
    std::memcpy(held, in + consumed, heldCount);
}

} // namespace cistic::detail
