// SPDX-License-Identifier: MIT
// TextFilter's inner loop with vector instructions, compiled by Highway for several instruction
// sets and chosen at run time. Same contract as filterPortable(), which finishes what does not
// fill a whole vector.
//
// Every byte's fate depends only on itself and the two bytes after it, so a vector of bytes is
// classified with three overlapping loads. A CR before LF is dropped; a separator or letter
// also drops the one or two bytes after it: those drops are kept as a bit mask, shifted into
// place with a carry into the next vector, and the kept bytes are compressed together.

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "simd/filter_kernel_simd.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include "czech_letters.h"
#include "filter_kernels.h"
#include "join_lines.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <tuple>
#include <utility>
#include <vector>

#ifndef CISTIC_FILTER_TABLES_ONCE
#define CISTIC_FILTER_TABLES_ONCE
namespace cistic::detail {

// The vector loop looks letters up by a hash of their two bytes: for lead row L (0..2, from
// C3..C5) and the second byte's low six bits S, hash = (S + kLeadOffset[L]) mod 64, which no
// two letters share. For a given L the hash determines S, so kLetterSlots[hash] needs to say
// only which row's letter sits there (top two bits; 3 for none) and its replacement (low six
// bits, less 0x40): one lookup both confirms a letter and replaces it.
inline constexpr std::array<std::uint8_t, 3> kLeadOffset{0, 37, 10};
inline constexpr std::uint8_t kEmptySlot = 0xC0;

alignas(16) inline constexpr std::array<std::uint8_t, 64> kLetterSlots = [] {
    std::array<std::uint8_t, 64> slots{};
    slots.fill(kEmptySlot);
    for (const CzechLetter &letter : kCzechLetters) {
        const unsigned row = static_cast<unsigned char>(letter.pattern[0]) - kFirstLead;
        const unsigned low = static_cast<unsigned char>(letter.pattern[1]) & 0x3F;
        const unsigned hash = (low + kLeadOffset[row]) & 0x3F;
        slots[hash] = static_cast<std::uint8_t>(row << 6 | (letter.replacement - 0x40));
    }
    return slots;
}();

static_assert([] {
    unsigned used = 0;
    for (const std::uint8_t slot : kLetterSlots)
        used += slot != kEmptySlot;
    for (const CzechLetter &letter : kCzechLetters) {
        if (letter.replacement <= 0x40 || letter.replacement >= 0x80)
            return false;
    }
    return used == kCzechLetters.size();
}(), "two letters share a hash slot (change kLeadOffset), or a replacement is not a letter");

// The offsets by lead row, a 16-entry table.
alignas(16) inline constexpr std::array<std::uint8_t, 16> kOffsetByRow = [] {
    std::array<std::uint8_t, 16> offsets{};
    for (unsigned row = 0; row < kLeadOffset.size(); ++row)
        offsets[row] = kLeadOffset[row];
    return offsets;
}();

// The same table split for VBMI, which looks up 64 entries in one step: by the low six bits
// of a lead byte, its row's offset; by hash, the lead byte of the letter there (0 for none)
// and its replacement.
alignas(64) inline constexpr std::array<std::uint8_t, 64> kOffsetByLead = [] {
    std::array<std::uint8_t, 64> offsets{};
    for (unsigned row = 0; row < kLeadOffset.size(); ++row)
        offsets[(kFirstLead + row) & 0x3F] = kLeadOffset[row];
    return offsets;
}();
alignas(64) inline constexpr std::array<std::uint8_t, 64> kSlotLead = [] {
    std::array<std::uint8_t, 64> leads{};
    for (unsigned hash = 0; hash < 64; ++hash) {
        if (kLetterSlots[hash] != kEmptySlot)
            leads[hash] = static_cast<std::uint8_t>(kFirstLead + (kLetterSlots[hash] >> 6));
    }
    return leads;
}();
alignas(64) inline constexpr std::array<std::uint8_t, 64> kSlotReplacement = [] {
    std::array<std::uint8_t, 64> replacements{};
    for (unsigned hash = 0; hash < 64; ++hash)
        replacements[hash] = static_cast<std::uint8_t>((kLetterSlots[hash] & 0x3F) + 0x40);
    return replacements;
}();

// For lane i of a vector: which byte of a 64-bit word in memory holds bit i, and that bit.
alignas(64) inline constexpr std::array<std::uint8_t, 64> kBitsByte = [] {
    std::array<std::uint8_t, 64> bytes{};
    for (unsigned lane = 0; lane < 64; ++lane)
        bytes[lane] = static_cast<std::uint8_t>(
            std::endian::native == std::endian::little ? lane / 8 : 7 - lane / 8);
    return bytes;
}();
alignas(64) inline constexpr std::array<std::uint8_t, 64> kBitInByte = [] {
    std::array<std::uint8_t, 64> bits{};
    for (unsigned lane = 0; lane < 64; ++lane)
        bits[lane] = static_cast<std::uint8_t>(1u << lane % 8);
    return bits;
}();

// 32 zeros, then 32 bytes of all ones: the 32 bytes from kFromLane[32 - t] are a vector's
// mask of the lanes from t on (t up to 32).
alignas(64) inline constexpr std::array<std::uint8_t, 64> kFromLane = [] {
    std::array<std::uint8_t, 64> bytes{};
    for (unsigned i = 32; i < 64; ++i)
        bytes[i] = 0xFF;
    return bytes;
}();

// kKeptPositions[m] lists, in order, the positions of the set bits of the 8-bit mask m (the
// rest is padding): as shuffle indices it moves the kept bytes of an 8-byte group together.
inline constexpr std::array<std::array<std::uint8_t, 8>, 256> kKeptPositions = [] {
    std::array<std::array<std::uint8_t, 8>, 256> table{};
    for (unsigned mask = 0; mask < 256; ++mask) {
        unsigned count = 0;
        for (std::uint8_t bit = 0; bit < 8; ++bit) {
            if (mask & 1u << bit)
                table[mask][count++] = bit;
        }
    }
    return table;
}();

} // namespace cistic::detail
#endif

HWY_BEFORE_NAMESPACE();
namespace cistic::detail::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET != HWY_SCALAR
// At most 64 lanes, so that a vector's bit mask fits in 64 bits.
using D = hn::CappedTag<std::uint8_t, 64>;
using V = hn::Vec<D>;

#if HWY_TARGET == HWY_AVX3_DL
// Where a table letter starts in `byte` (its second byte in `next`), puts its replacement in
// `result`, and returns where. With VBMI each 64-entry table is one permute, which reads only
// an index's low six bits: the lead's offset is looked up by the lead itself, and the hash
// needs no masking. A slot's lead byte confirms the letter; an empty slot holds 0, which the
// high bit that every lead has rules out.
HWY_INLINE hn::Mask<D> replaceLetters(D d, V byte, V next, V &result)
{
    const __m512i offsets = hn::LoadU(d, kOffsetByLead.data()).raw;
    const __m512i leads = hn::LoadU(d, kSlotLead.data()).raw;
    const __m512i replacements = hn::LoadU(d, kSlotReplacement.data()).raw;
    const __m512i hash = _mm512_add_epi8(next.raw, _mm512_permutexvar_epi8(byte.raw, offsets));
    const __mmask64 candidates = _mm512_movepi8_mask(byte.raw)
        & _mm512_cmplt_epi8_mask(next.raw, _mm512_set1_epi8(-0x40)); // next is 80..BF
    const __mmask64 letter =
        _mm512_mask_cmpeq_epi8_mask(candidates, byte.raw, _mm512_permutexvar_epi8(hash, leads));
    result = V{_mm512_mask_permutexvar_epi8(result.raw, letter, hash, replacements)};
    return hn::Mask<D>{letter};
}
#else
// Looks up a 64-entry table by a 6-bit index, a 16-entry quarter at a time. The quarter is
// picked by the index's bits 4 and 5, each moved up to its byte's sign bit: a 16-bit shift
// does that for both bytes of a lane, what it moves across bytes landing in the low bits.
// (Highway's IfNegativeThenElse would spare the comparisons, but before SSE4 it looks at all
// bits of a byte.)
HWY_INLINE V lookup64(D d, const std::uint8_t *table, V index)
{
    const hn::RebindToSigned<D> di;
    const hn::Repartition<std::uint16_t, D> dw;
    const V low = hn::And(index, hn::Set(d, 0x0F));
    const auto quarter = [&](int q) {
        return hn::TableLookupBytes(hn::LoadDup128(d, table + 16 * q), low);
    };
    const auto bitSet = [&](auto shifted) {
        return hn::RebindMask(d, hn::Lt(hn::BitCast(di, shifted), hn::Zero(di)));
    };
    const auto bit4 = bitSet(hn::ShiftLeft<3>(hn::BitCast(dw, index)));
    const auto bit5 = bitSet(hn::ShiftLeft<2>(hn::BitCast(dw, index)));
    const V lowHalf = hn::IfThenElse(bit4, quarter(1), quarter(0));
    const V highHalf = hn::IfThenElse(bit4, quarter(3), quarter(2));
    return hn::IfThenElse(bit5, highHalf, lowHalf);
}

// Where a table letter starts in `byte` (its second byte in `next`), puts its replacement in
// `result`, and returns where.
HWY_INLINE hn::Mask<D> replaceLetters(D d, V byte, V next, V &result)
{
    const V row = hn::Sub(byte, hn::Set(d, kFirstLead)); // 0..2 for a lead byte
    const auto lead = hn::Eq(hn::Min(row, hn::Set(d, 2)), row);
    const auto continuation = hn::Eq(hn::And(next, hn::Set(d, 0xC0)), hn::Set(d, 0x80));
    const V low = hn::And(next, hn::Set(d, 0x3F));
    // By the row's low four bits: what it means for another byte than a lead is ruled out
    // below.
    const V offset = hn::TableLookupBytes(hn::LoadDup128(d, kOffsetByRow.data()),
                                          hn::And(row, hn::Set(d, 0x0F)));
    const V hash = hn::And(hn::Add(low, offset), hn::Set(d, 0x3F));
    const V slot = lookup64(d, kLetterSlots.data(), hash);
    const auto letter =
        hn::And(hn::And(lead, continuation), hn::Eq(hn::ShiftRight<6>(slot), row));
    result = hn::IfThenElse(
        letter, hn::Add(hn::And(slot, hn::Set(d, 0x3F)), hn::Set(d, 0x40)), result);
    return letter;
}
#endif

// The mask as an integer, bit i for lane i. StoreMaskBits puts lane i's bit in byte i / 8 on
// any machine. On a little-endian one the bytes are read back as one word at exactly the size
// stored, so that the load is served straight from the store; elsewhere they are put together
// one by one.
template<class DD>
HWY_INLINE std::uint64_t maskBits(DD d, hn::Mask<DD> mask)
{
    constexpr std::size_t kBytes = (hn::MaxLanes(DD()) + 7) / 8;
    using Word = std::conditional_t<
        kBytes <= 1, std::uint8_t,
        std::conditional_t<kBytes <= 2, std::uint16_t,
                           std::conditional_t<kBytes <= 4, std::uint32_t, std::uint64_t>>>;
    std::uint8_t bits[sizeof(Word)];
    hn::StoreMaskBits(d, mask, bits);
    if constexpr (std::endian::native == std::endian::little) {
        Word word;
        std::memcpy(&word, bits, sizeof word);
        return word;
    }
    std::uint64_t word = 0;
    for (std::size_t i = 0; i < kBytes; ++i)
        word |= std::uint64_t{bits[i]} << (8 * i);
    return word;
}

// The mask whose lane i is bit i of `bits`, as maskBits() gives it, made in registers: each
// lane takes the byte of `bits` that holds its bit, from a copy of them in every 16-byte block,
// and tests its bit there. (Highway's LoadMaskBits goes through memory, and took the loop that
// uses this twice as long.)
template<class DD>
HWY_INLINE hn::Mask<DD> maskFromBits(DD d, std::uint64_t bits)
{
    const hn::Repartition<std::uint64_t, DD> dw;
    const auto copies = hn::BitCast(d, hn::Set(dw, bits));
    const auto spread = hn::TableLookupBytes(copies, hn::LoadU(d, kBitsByte.data()));
    const auto bit = hn::LoadU(d, kBitInByte.data());
    return hn::Eq(hn::And(spread, bit), bit);
}

// What is kept of a vector when lines are joined is the input as it is. With at most two bytes
// dropped (a line is some 70 bytes), output byte j is input byte j, j + 1 or j + 2: from the
// vector, `next` or `afterNext`, picked by the lanes at or past the first drop and at or past
// the second one less one. Writes the vector so closed up to dst, and returns how many of its
// bytes count. No branch on where, or whether, lines end, which a plain store for a vector
// without a line end, or a compress, would need.
template<class DD, class VV = hn::Vec<DD>>
HWY_INLINE std::size_t joinAroundDrops(DD d, VV byte, VV next, VV afterNext,
                                       std::uint64_t dropped, unsigned char *dst)
{
    const std::uint64_t rest = dropped & (dropped - 1);
    VV joined;
    if constexpr (hn::MaxLanes(DD()) <= 32) {
        // The masks are loaded from kFromLane: fewer steps than making them from the bits. A
        // drop that is not there stands just past the last lane, the second one further.
        constexpr unsigned kLanes = hn::MaxLanes(DD());
        const int first = std::countr_zero(dropped | std::uint64_t{1} << kLanes);
        const int second = std::countr_zero(rest | std::uint64_t{2} << kLanes);
        const auto fromLane = [&](int lane) {
            return hn::MaskFromVec(hn::LoadU(d, kFromLane.data() + 32 - lane));
        };
        joined = hn::IfThenElse(fromLane(first), next, byte);
        joined = hn::IfThenElse(fromLane(second - 1), afterNext, joined);
    } else {
        const std::uint64_t first = dropped & (0 - dropped);
        const std::uint64_t second = rest & (0 - rest);
        joined = hn::IfThenElse(maskFromBits(d, ~(first - 1)), next, byte);
        joined = hn::IfThenElse(maskFromBits(d, ~((second >> 1) - 1)), afterNext, joined);
    }
    hn::StoreU(joined, d, dst);
    return hn::Lanes(d) - hwy::PopCount(dropped);
}

// Writes the bytes of `v` whose bit is set in `keep` to dst, closed up (and may write the
// whole vector); returns how many. VBMI2 (AVX3_DL) compresses in a register: its form that
// stores to memory is slow on AMD Zen 4. Without it (x86 before VBMI2) Highway's fallback goes
// through memory and stalls; there each 16-byte block is shuffled in registers instead, 8
// bytes at a time. That is 3 times faster on AVX2 and still 15% on AVX-512.
HWY_INLINE std::size_t compressStore(D d, V v, std::uint64_t keep, unsigned char *dst)
{
#if HWY_TARGET == HWY_AVX3_DL
    std::uint8_t bits[8];
    std::memcpy(bits, &keep, sizeof bits); // x86 is little-endian: bit i is lane i
    const auto mask = hn::LoadMaskBits(d, bits);
    hn::StoreU(hn::Compress(v, mask), d, dst);
    return hwy::PopCount(keep);
#elif HWY_TARGET == HWY_SSSE3 || HWY_TARGET == HWY_SSE4 || HWY_TARGET == HWY_AVX2 \
    || HWY_TARGET == HWY_AVX3
    const hn::Simd<std::uint8_t, 8, 0> d8;
    const auto eight = hn::Set(d8, 8);
    unsigned char *const start = dst;
    unsigned shift = 0;
    const auto block = [&](hn::Vec<hn::Full128<std::uint8_t>> bytes) {
        const unsigned low = keep >> shift & 0xFF;
        const unsigned high = keep >> (shift + 8) & 0xFF;
        shift += 16;
        const auto first = hn::LoadU(d8, kKeptPositions[low].data());
        hn::StoreU(hn::TableLookupBytes(bytes, first), d8, dst);
        dst += hwy::PopCount(low);
        const auto second = hn::Add(hn::LoadU(d8, kKeptPositions[high].data()), eight);
        hn::StoreU(hn::TableLookupBytes(bytes, second), d8, dst);
        dst += hwy::PopCount(high);
    };
#if HWY_TARGET == HWY_AVX3
    const hn::Half<D> dh;
    const hn::Half<decltype(dh)> dq;
    const auto lower = hn::LowerHalf(dh, v);
    const auto upper = hn::UpperHalf(dh, v);
    block(hn::LowerHalf(dq, lower));
    block(hn::UpperHalf(dq, lower));
    block(hn::LowerHalf(dq, upper));
    block(hn::UpperHalf(dq, upper));
#elif HWY_TARGET == HWY_AVX2
    const hn::Half<D> dh;
    block(hn::LowerHalf(dh, v));
    block(hn::UpperHalf(dh, v));
#else
    (void)d;
    block(v);
#endif
    return static_cast<std::size_t>(dst - start);
#else
    std::uint8_t bits[8];
    for (std::size_t i = 0; i < sizeof bits; ++i)
        bits[i] = static_cast<std::uint8_t>(keep >> (8 * i));
    return hn::CompressBitsStore(v, bits, d, dst);
#endif
}

#endif

#if HWY_TARGET != HWY_SCALAR
// The vector loop for one mode. The mode is a template argument so that each of the few modes
// gets a loop with only its own work in it.
template<LineBreaks kLineBreaks, bool kRemoveLetters>
std::size_t vectorLoop(const unsigned char *in, std::size_t count, unsigned char *out,
                       unsigned &dropNext)
{
    constexpr bool kFindBreaks = kLineBreaks != LineBreaks::Keep;
    const D d;
    const std::size_t lanes = hn::Lanes(d);
    const std::uint64_t laneMask = lanes == 64 ? ~0ull : (1ull << lanes) - 1;
    const V breakByte = hn::Set(d, kLineBreaks == LineBreaks::ToSpace ? ' ' : '\n');
    const hn::RebindToSigned<D> di;

    std::uint64_t carry = dropNext;
    unsigned char *dst = out;
    std::size_t i = 0;
    for (; i + lanes <= count; i += lanes) {
        if constexpr (kFindBreaks && kLineBreaks != LineBreaks::ToLineFeed && !kRemoveLetters) {
            // Joining lines, a vector without CR or E2 is LFs and bytes kept as they are: it
            // goes through a loop of its own, which has nothing else in it. (One with more
            // than two LFs is closed up in it too.)
            const V lf = hn::Set(d, kLf);
            const V cr = hn::Set(d, kCr);
            const V e2 = hn::Set(d, kSeparatorLead);
            for (; carry == 0 && i + lanes <= count; i += lanes) {
                const V byte = hn::LoadU(d, in + i);
                if (!hn::AllFalse(d, hn::Or(hn::Eq(byte, cr), hn::Eq(byte, e2))))
                    break;
                const auto lineFeeds = hn::Eq(byte, lf);
                if constexpr (kLineBreaks == LineBreaks::ToSpace) {
                    hn::StoreU(hn::IfThenElse(lineFeeds, breakByte, byte), d, dst);
                    dst += lanes;
                } else {
                    const std::uint64_t dropped = maskBits(d, lineFeeds);
                    if (hwy::PopCount(dropped) > 2) {
                        dst += compressStore(d, byte, ~dropped & laneMask, dst);
                        continue;
                    }
                    dst += joinAroundDrops(d, byte, hn::LoadU(d, in + i + 1),
                                           hn::LoadU(d, in + i + 2), dropped, dst);
                }
            }
            if (i + lanes > count)
                break;
        }
        const V byte = hn::LoadU(d, in + i);

        if constexpr (!kFindBreaks) {
            // Plain ASCII has no letter to replace: all of an ASCII text passes here.
            const auto nonAscii = hn::Lt(hn::BitCast(di, byte), hn::Zero(di));
            if (carry == 0 && hn::AllFalse(di, nonAscii)) {
                hn::StoreU(byte, d, dst);
                dst += lanes;
                continue;
            }
        }

        const V next = hn::LoadU(d, in + i + 1);
        const V afterNext = hn::LoadU(d, in + i + 2);

        auto lineBreak = hn::FirstN(d, 0);
        auto crBeforeLf = lineBreak;
        auto separator = lineBreak;
        // Most text has no CR and few E2 bytes (the lead of U+2028 and U+2029, but also of
        // quotes and dashes): only a vector with one of them looks for CR LF and separators.
        bool crOrE2 = false;
        if constexpr (kFindBreaks) {
            // line_breaks.h's rule, a vector at a time.
            lineBreak = hn::Eq(byte, hn::Set(d, kLf));
            const auto cr = hn::Eq(byte, hn::Set(d, kCr));
            const auto e2 = hn::Eq(byte, hn::Set(d, kSeparatorLead));
            crOrE2 = !hn::AllFalse(d, hn::Or(cr, e2));
            if (crOrE2) {
                crBeforeLf = hn::And(cr, hn::Eq(next, hn::Set(d, kLf)));
                separator = hn::And(
                    hn::And(e2, hn::Eq(next, hn::Set(d, kSeparatorSecond))),
                    hn::Eq(hn::And(afterNext, hn::Set(d, kSeparatorThirdMask)),
                           hn::Set(d, kSeparatorThird)));
                lineBreak = hn::Or(hn::Or(lineBreak, hn::AndNot(crBeforeLf, cr)), separator);
            }
        }

        V result = byte;
        std::uint64_t letterBits = 0;
        if constexpr (kRemoveLetters) {
            const auto letter = replaceLetters(d, byte, next, result);
            letterBits = maskBits(d, letter);
        }

        // A byte dropped as the rest of what came before starts nothing. Within a vector that
        // holds by the bytes' values (a letter's or separator's rest is never a lead, E2, CR or
        // LF); the bits carried in are masked for callers that carry in anything.
        letterBits &= ~carry;
        std::uint64_t separatorBits = 0;
        std::uint64_t drop = carry;
        if constexpr (kFindBreaks) {
            // An LF made an LF changes nothing: without CR or E2 there is nothing else.
            if (kLineBreaks != LineBreaks::ToLineFeed || crOrE2)
                result = hn::IfThenElse(lineBreak, breakByte, result);
            if (crOrE2) {
                separatorBits = maskBits(d, separator) & ~carry;
                drop |= maskBits(d, crBeforeLf);
            }
            if constexpr (kLineBreaks == LineBreaks::Remove)
                drop |= maskBits(d, lineBreak);
        }
        // Bit i: byte i is the rest of a letter or separator that starts before it. What
        // falls past the vector's last lane is carried into the next vector.
        const std::uint64_t starts = letterBits | separatorBits;
        drop |= starts << 1 | separatorBits << 2;
        carry = (starts >> (lanes - 1) | separatorBits >> (lanes - 2)) & 3;

        if constexpr (kLineBreaks == LineBreaks::Remove && !kRemoveLetters) {
            const std::uint64_t dropped = drop & laneMask;
            if (hwy::PopCount(dropped) <= 2) {
                dst += joinAroundDrops(d, byte, next, afterNext, dropped, dst);
                continue;
            }
        }
        if ((drop & laneMask) == 0) {
            // Nothing to close up (common when joining lines): skip the compress.
            hn::StoreU(result, d, dst);
            dst += lanes;
            continue;
        }
        dst += compressStore(d, result, ~drop & laneMask, dst);
    }
    dropNext = static_cast<unsigned>(carry);
    return static_cast<std::size_t>(dst - out);
}
#endif

std::size_t FilterWithVectors(const unsigned char *in, std::size_t count, unsigned char *out,
                             FilterSettings settings, FilterState &state)
{
    std::size_t done = 0;
    std::size_t written = 0;
#if HWY_TARGET != HWY_SCALAR // one lane holds no lookup table: the portable loop does it all
    // The portable loop takes at least the last three bytes: they hold the start of the last
    // line break or letter or byte, which tells whether the last line is open.
    const std::size_t lanes = hn::Lanes(D());
    if (count >= lanes + 3) {
        done = (count - 3) / lanes * lanes;
        written = withMode(settings, [&](auto lineBreaks, auto letters) {
            return vectorLoop<decltype(lineBreaks)::value, decltype(letters)::value>(
                in, done, out, state.dropNext);
        });
    }
#endif
    return written + filterPortable(in + done, count - done, out + written, settings, state);
}

#include "simd/copy_lines-inl.h"

} // namespace cistic::detail::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace cistic::detail {

// Highway's own dispatch (HWY_DYNAMIC_DISPATCH) asks libhwy which targets the processor runs,
// and libhwy 1.0 measures its timer as it loads: some 6 ms of processor time in every run of
// either program, a quarter of cistic-cli's time on 100 MB. So with GCC the programs do not
// link libhwy: its own test of each feature that Highway checks for a target (the XSAVE state
// of the vector registers included) makes the choice. Clang's and MSVC's tests lack some of
// the features; libhwy answers there.
#if HWY_ARCH_X86
static std::int64_t supportedX86Targets()
{
#if defined(__GNUC__) && !defined(__clang__)
    __builtin_cpu_init();
    std::int64_t targets = 0;
    // Each target needs the features of the one before it too.
    bool has = __builtin_cpu_supports("sse3") && __builtin_cpu_supports("ssse3");
    targets |= has ? HWY_SSSE3 : 0;
    // The compiler takes SSE4.2 to include POPCNT, which Highway does not check.
    has = has && __builtin_cpu_supports("sse4.1") && __builtin_cpu_supports("sse4.2")
        && __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("pclmul")
        && __builtin_cpu_supports("aes");
    targets |= has ? HWY_SSE4 : 0;
    has = has && __builtin_cpu_supports("avx") && __builtin_cpu_supports("avx2")
        && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2")
        && __builtin_cpu_supports("fma") && __builtin_cpu_supports("f16c")
        && __builtin_cpu_supports("lzcnt");
    targets |= has ? HWY_AVX2 : 0;
    has = has && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl")
        && __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512bw");
    targets |= has ? HWY_AVX3 : 0;
    has = has && __builtin_cpu_supports("avx512vnni") && __builtin_cpu_supports("vpclmulqdq")
        && __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vbmi2")
        && __builtin_cpu_supports("vaes") && __builtin_cpu_supports("avx512vpopcntdq")
        && __builtin_cpu_supports("avx512bitalg");
    targets |= has ? HWY_AVX3_DL : 0;
    return targets;
#else
    return hwy::SupportedTargets();
#endif
}
#endif

// Off x86, the build's baseline serves: NEON on arm64, but not SVE, which Highway also builds.
static std::vector<VectorTarget> supportedTargets()
{
    std::vector<VectorTarget> targets;
    const auto add = [&](std::int64_t target, FilterKernel kernel, CopyLinesFor copyLines) {
        if (kernel && std::ranges::find(targets, kernel, &VectorTarget::kernel) == targets.end())
            targets.push_back({hwy::TargetName(target), kernel, copyLines});
    };
#if HWY_ARCH_X86
    // HWY_CHOOSE_x is the target's function, or null where the build did not make it.
    const std::tuple<std::int64_t, FilterKernel, CopyLinesFor> widestFirst[] = {
        {HWY_AVX3_DL, HWY_CHOOSE_AVX3_DL(FilterWithVectors),
         HWY_CHOOSE_AVX3_DL(CopyLinesForTarget)},
        {HWY_AVX3, HWY_CHOOSE_AVX3(FilterWithVectors), HWY_CHOOSE_AVX3(CopyLinesForTarget)},
        {HWY_AVX2, HWY_CHOOSE_AVX2(FilterWithVectors), HWY_CHOOSE_AVX2(CopyLinesForTarget)},
        {HWY_SSE4, HWY_CHOOSE_SSE4(FilterWithVectors), HWY_CHOOSE_SSE4(CopyLinesForTarget)},
        {HWY_SSSE3, HWY_CHOOSE_SSSE3(FilterWithVectors), HWY_CHOOSE_SSSE3(CopyLinesForTarget)},
    };
    const std::int64_t supported = supportedX86Targets();
    for (const auto &[target, kernel, copyLines] : widestFirst) {
        if (supported & target)
            add(target, kernel, copyLines);
    }
#endif
    add(HWY_STATIC_TARGET, &HWY_STATIC_DISPATCH(FilterWithVectors),
        &HWY_STATIC_DISPATCH(CopyLinesForTarget));
    return targets;
}

std::span<const VectorTarget> vectorTargets()
{
    static const std::vector<VectorTarget> targets = supportedTargets();
    return targets;
}

std::size_t filterSimd(const unsigned char *in, std::size_t count, unsigned char *out,
                       FilterSettings settings, FilterState &state)
{
    static const FilterKernel widest = vectorTargets().front().kernel;
    return widest(in, count, out, settings, state);
}

} // namespace cistic::detail
#endif
