// SPDX-License-Identifier: MIT
// The filter's portable loop. It also finishes what the vector loop leaves, and decides alone
// where a streamed block may end.

#include "czech_letters.h"
#include "filter_kernels.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace cistic::detail {
namespace {

constexpr unsigned char kLf = '\n';
constexpr unsigned char kCr = '\r';
// U+2028 and U+2029 are E2 80 A8 and E2 80 A9.
constexpr unsigned char kSeparatorLead = 0xE2;
constexpr unsigned char kSeparatorSecond = 0x80;

constexpr bool isSeparator(const unsigned char *p)
{
    return p[0] == kSeparatorLead && p[1] == kSeparatorSecond && (p[2] & 0xFE) == 0xA8;
}

// pairOutput()[first << 8 | second] is what `first` becomes when `second` follows it: the
// replacement when the two are a table letter, `first` itself otherwise. One lookup per byte,
// with no branch on the data, is what makes the loop fast; the key is put together from the
// two bytes, so it means the same on any byte order.
using PairTable = std::array<unsigned char, 1 << 16>;

const PairTable &pairOutput()
{
    // Filled at run time: 65536 steps is past some compilers' constant-evaluation limits.
    static const PairTable table = [] {
        PairTable pairs{};
        for (unsigned key = 0; key < pairs.size(); ++key)
            pairs[key] = static_cast<unsigned char>(key >> 8);
        for (unsigned lead = kFirstLead; lead <= kLastLead; ++lead) {
            for (unsigned second = 0x80; second < 0xC0; ++second) {
                if (const char replacement = letterReplacement(lead, second))
                    pairs[lead << 8 | second] = static_cast<unsigned char>(replacement);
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

    std::size_t i = 0;
    while (i < count) {
        if constexpr (!kFindBreaks) {
            while (drop == 0 && count - i >= kBlockSize && isAsciiBlock(in + i)) {
                std::memmove(dst, in + i, kBlockSize);
                dst += kBlockSize;
                i += kBlockSize;
            }
        }
        const std::size_t stop = count - i > kBlockSize ? i + kBlockSize : count;
#if defined(__GNUC__)
#pragma GCC unroll 8
#endif
        for (; i < stop; ++i) {
            const unsigned char byte = in[i];
            const unsigned keep = ~drop & 1;
            drop >>= 1;
            if constexpr (kFindBreaks) {
                if ((byte == kLf || byte == kCr || byte == kSeparatorLead) && keep) {
                    if (byte == kCr && in[i + 1] == kLf) {
                        lineOpen = false; // the LF stands for both
                        continue;
                    }
                    if (byte != kSeparatorLead || isSeparator(in + i)) {
                        drop |= byte == kSeparatorLead ? 3 : 0;
                        *dst = kBreakByte;
                        dst += kWriteBreaks;
                        lineOpen = false;
                        continue;
                    }
                }
                lineOpen |= keep != 0;
            }
            const unsigned char output = kLetters ? pairs[byte << 8 | in[i + 1]] : byte;
            *dst = output;
            dst += keep;
            if constexpr (kLetters)
                drop |= (output ^ byte) >> 7 & keep; // a lead became ASCII: drop its second byte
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

std::size_t undecidedTail(const unsigned char *in, std::size_t count, FilterSettings settings)
{
    if (count == 0)
        return 0;
    const bool findBreaks = settings.lineBreaks != LineBreaks::Keep;
    const unsigned char last = in[count - 1];
    if (findBreaks && count >= 2 && in[count - 2] == kSeparatorLead && last == kSeparatorSecond)
        return 2;
    if (findBreaks && (last == kCr || last == kSeparatorLead))
        return 1;
    if (settings.removeCzechCharacters && last >= kFirstLead && last <= kLastLead)
        return 1;
    return 0;
}

} // namespace cistic::detail
