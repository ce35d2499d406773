// SPDX-License-Identifier: MIT
// How the filters carry the few bytes at a chunk's end that only the next chunk can decide:
// they are held, and put together with the next chunk's first bytes.

#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstring>

namespace cistic::detail {

// Held bytes put together with the bytes after them. Two NULs follow them, which start and end
// no line break or letter: TextFilter's loops look two bytes past what they filter.
template<std::size_t kCapacity>
struct Gathered
{
    unsigned char bytes[kCapacity + 2]; // not zeroed: only the two after `count` need to be
    std::size_t count = 0;

    void append(const unsigned char *data, std::size_t size)
    {
        // The held bytes are a few: a loop, not a call to memcpy.
        if (size <= 2) {
            for (std::size_t i = 0; i < size; ++i)
                bytes[count + i] = data[i];
        } else {
            std::memcpy(bytes + count, data, size);
        }
        count += size;
        bytes[count] = bytes[count + 1] = 0;
    }
};

// Keeps from[0..count) as the held bytes.
inline void copyHeld(unsigned char *held, const unsigned char *from, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        held[i] = from[i];
}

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
        Gathered<kHeld + kAhead> gathered;
        const std::size_t ahead = std::min(size, kAhead);
        gathered.append(held, heldCount);
        gathered.append(in, ahead);
        const std::size_t total = gathered.count;
        const std::size_t consumed = consume(gathered.bytes, total);
        if (ahead == size) {
            heldCount = total - consumed;
            copyHeld(held, gathered.bytes + consumed, heldCount);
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
