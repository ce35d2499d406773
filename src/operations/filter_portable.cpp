// SPDX-License-Identifier: MIT
// The filter's portable loop. It also finishes what the vector loop leaves, and so tells
// whether the last line is open.

#include "czech_letters.h"
#include "filter_kernels.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace cistic::detail {
namespace {

// pairOutput()[first | second << 8] is what `first` becomes when `second` follows it: the
// replacement when the two are a table letter, `first` itself otherwise. One lookup per byte,
// with no branch on the data, is what makes the loop fast. The key is put together from the
// two bytes, so it means the same on any byte order; on a little-endian machine the compiler
// reads it with one 16-bit load.
using PairTable = std::array<unsigned char, 1 << 16>;

const PairTable &pairOutput()
{
    // Filled at run time: 65536 steps is past some compilers' constant-evaluation limits.
    static const PairTable table = [] {
        PairTable pairs{};
        for (unsigned key = 0; key < pairs.size(); ++key)
            pairs[key] = static_cast<unsigned char>(key & 0xFF);
        for (unsigned char lead = kFirstLead; lead <= kLastLead; ++lead) {
            for (unsigned char second = 0x80; second < 0xC0; ++second) {
                if (const char replacement = letterReplacement(lead, second))
                    pairs[unsigned{lead} | unsigned{second} << 8] =
                        static_cast<unsigned char>(replacement);
            }
        }
        return pairs;
    }();
    return table;
}

// Plain ASCII holds no table letter: without line handling it is copied this many bytes at a
// time.
constexpr std::size_t kBlockSize = 32;

bool isAsciiBlock(const unsigned char *block)
{
    std::uint64_t highBits = 0;
    for (std::size_t offset = 0; offset < kBlockSize; offset += 8) {
        std::uint64_t word;
        std::memcpy(&word, block + offset, sizeof word); // any byte order: all bytes are tested
        highBits |= word;
    }
    return (highBits & 0x8080808080808080u) == 0;
}

// Every byte is written, and the write position stays put after a dropped one so that the
// next byte overwrites it. A letter's second byte is never a lead byte and a replacement is
// ASCII, so one left-to-right pass gives what replacing the table rows one after another does.
template<LineBreaks kLineBreaks, bool kLetters>
std::size_t portableLoop(const unsigned char *in, std::size_t count, unsigned char *out,
                         FilterState &state)
{
    constexpr bool kFindBreaks = kLineBreaks != LineBreaks::Keep;
    constexpr bool kWriteBreaks = kFindBreaks && kLineBreaks != LineBreaks::Remove;
    constexpr unsigned char kBreakByte = kLineBreaks == LineBreaks::ToSpace ? ' ' : '\n';
    const PairTable &pairs = pairOutput();
    unsigned drop = state.dropNext;
    bool lineOpen = state.lineOpen;
    unsigned char *dst = out;

    const unsigned char *p = in;
    const unsigned char *const end = in + count;
    while (p < end) {
        if constexpr (!kFindBreaks) {
            while (drop == 0 && end - p >= std::ptrdiff_t{kBlockSize} && isAsciiBlock(p)) {
                std::memcpy(dst, p, kBlockSize);
                dst += kBlockSize;
                p += kBlockSize;
            }
        }
        const unsigned char *const stop = end - p > std::ptrdiff_t{kBlockSize} ? p + kBlockSize
                                                                                : end;
#if defined(__GNUC__)
#pragma GCC unroll 8
#endif
        for (; p < stop; ++p) {
            const unsigned keep = ~drop & 1;
            drop >>= 1;
            if constexpr (kFindBreaks) {
                const unsigned char byte = p[0];
                if (canStartLineBreak(byte) && keep) {
                    if (byte == kCr && p[1] == kLf) {
                        lineOpen = false; // the LF stands for both
                        continue;
                    }
                    if (byte != kSeparatorLead || isSeparator(p)) {
                        drop |= byte == kSeparatorLead ? 3 : 0;
                        *dst = kBreakByte;
                        dst += kWriteBreaks;
                        lineOpen = false;
                        continue;
                    }
                }
                lineOpen |= keep != 0;
            }
            const unsigned key = p[0] | unsigned{p[1]} << 8; // one 16-bit load on x86
            const unsigned char output = kLetters ? pairs[key] : p[0];
            *dst = output;
            dst += keep;
            // A lead byte became ASCII: drop its second byte. Without line breaks nothing else
            // drops a byte, so the drop need not wait on the one before.
            if constexpr (kLetters && kFindBreaks)
                drop |= (output ^ key) >> 7 & 1;
            else if constexpr (kLetters)
                drop = (output ^ key) >> 7 & 1;
        }
    }
    state.dropNext = drop;
    state.lineOpen = lineOpen;
    return static_cast<std::size_t>(dst - out);
}

} // namespace

std::size_t filterPortable(const unsigned char *in, std::size_t count, unsigned char *out,
                           FilterSettings settings, FilterState &state)
{
    return withMode(settings, [&](auto lineBreaks, auto letters) {
        return portableLoop<decltype(lineBreaks)::value, decltype(letters)::value>(in, count,
                                                                                  out, state);
    });
}

} // namespace cistic::detail
