// SPDX-License-Identifier: MIT
// JoinFilter's copy loop: lines are copied up to the next line end that needs a closer look,
// the plain ones on the way joined in passing. The portable form is here; the vector form is
// built beside TextFilter's vector loop (simd/), chosen by the same table of targets, and
// finishes with this one.

#pragma once

#include "filter_types.h"
#include "line_breaks.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace cistic::detail {

// U+00AD SOFT HYPHEN is C2 AD.
inline constexpr unsigned char kSoftHyphenLead = 0xC2;
inline constexpr unsigned char kSoftHyphenSecond = 0xAD;

// Spaces and tabs: what a line may begin with and still be plain for the copy loops.
constexpr bool isSpaceOrTab(unsigned char byte)
{
    return byte == ' ' || byte == '\t';
}

// 0x80 in each byte of x that is zero, 0 in the others (exact: no borrow between bytes).
constexpr std::uint64_t zeroBytes(std::uint64_t x)
{
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Fu;
    return ~(((x & kLow7) + kLow7) | x | kLow7);
}

// Up to this many spaces and tabs at the start of the next line, the copy loops look past
// them for its text themselves; a longer run goes the slow way, which bounds what it holds.
inline constexpr std::ptrdiff_t kPlainBlankStart = 32;

// Whether an LF at `lf`, in a line that began at lineStart, can be joined without a closer
// look: a byte follows it in this chunk; with kDehyphenate the line does not end in '-' or a
// soft hyphen (JoinFilter holds back a '-' or C2 at a chunk's end, so both are in the chunk);
// with kParagraphs the next line is seen in this chunk to hold text (after a few spaces and
// tabs), so that it is neither blank nor the start of another line break.
template<bool kParagraphs, bool kDehyphenate>
bool plainLineEnd(const unsigned char *lf, const unsigned char *lineStart,
                  const unsigned char *end)
{
    // Where nothing follows in this chunk, the text may end: the next line may be none.
    if (*lf != kLf || end - lf < 2)
        return false;
    if constexpr (kDehyphenate) {
        const std::ptrdiff_t inLine = lf - lineStart;
        if (inLine >= 1 && lf[-1] == '-')
            return false;
        if (inLine >= 2 && lf[-2] == kSoftHyphenLead && lf[-1] == kSoftHyphenSecond)
            return false;
    }
    if constexpr (kParagraphs) {
        const unsigned char *next = lf + 1;
        const unsigned char *const limit =
            end - next > kPlainBlankStart ? next + kPlainBlankStart : end;
        while (next < limit && isSpaceOrTab(*next))
            ++next;
        if (next == limit || *next <= ' ' || *next == kSeparatorLead)
            return false;
    }
    return true;
}

// Takes the byte at p, which can start a line break, where that needs no closer look, and
// moves past it: an E2 that is seen to start another character is copied, a line end that
// plainLineEnd() calls plain is joined. Returns whether it did.
template<bool kSpace, bool kParagraphs, bool kDehyphenate>
bool passPlain(const unsigned char *&p, const unsigned char *end, unsigned char *&out,
               const unsigned char *&lineStart)
{
    if (*p == kSeparatorLead) {
        if (lineBreakLength(p, end, false) != 0)
            return false;
        *out++ = *p++;
        return true;
    }
    if (!plainLineEnd<kParagraphs, kDehyphenate>(p, lineStart, end))
        return false;
    if constexpr (kSpace)
        *out++ = ' ';
    lineStart = ++p;
    return true;
}

// Copies lines from p to `out` up to the first byte that starts a line break and needs a
// closer look (see passPlain(): a CR, a separator or an E2 that the chunk ends too soon after
// to tell, an LF that plainLineEnd() does not call plain), or up to `end`, and returns where it
// stopped. The plain line ends on the way are joined here, which is what makes the filter fast:
// `lineStart` follows them. `out` is moved past what was written; a whole block further may be
// written too. `begin` is the chunk's start.
template<bool kSpace, bool kParagraphs, bool kDehyphenate>
const unsigned char *copyLinesPortable(const unsigned char * /*begin*/, const unsigned char *p,
                               const unsigned char *end, unsigned char *&out,
                               const unsigned char *&lineStart)
{
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    while (end - p >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        std::memcpy(out, &word, 8);
        const std::uint64_t found = zeroBytes(word ^ kOnes * kLf) | zeroBytes(word ^ kOnes * kCr)
            | zeroBytes(word ^ kOnes * kSeparatorLead);
        if (found == 0) {
            p += 8;
            out += 8;
            continue;
        }
        const int skip = (std::endian::native == std::endian::little ? std::countr_zero(found)
                                                                     : std::countl_zero(found))
            / 8;
        out += skip;
        p += skip;
        if (!passPlain<kSpace, kParagraphs, kDehyphenate>(p, end, out, lineStart))
            return p;
    }
    while (p < end) {
        if (canStartLineBreak(*p)) {
            if (!passPlain<kSpace, kParagraphs, kDehyphenate>(p, end, out, lineStart))
                return p;
            continue;
        }
        *out++ = *p++;
    }
    return p;
}

// The copy loop for a set of options: kCopySpace, kCopyParagraphs, kCopyDehyphenate.
inline constexpr unsigned kCopySpace = 1;
inline constexpr unsigned kCopyParagraphs = 2;
inline constexpr unsigned kCopyDehyphenate = 4;

// Calls pick.template operator()<kSpace, kParagraphs, kDehyphenate>() for the option bits, so
// that each set of options gets a loop with only its own work in it.
template<typename Pick>
CopyLines withCopyOptions(unsigned options, Pick &&pick)
{
    switch (options & 7) {
    case 0: return pick.template operator()<false, false, false>();
    case 1: return pick.template operator()<true, false, false>();
    case 2: return pick.template operator()<false, true, false>();
    case 3: return pick.template operator()<true, true, false>();
    case 4: return pick.template operator()<false, false, true>();
    case 5: return pick.template operator()<true, false, true>();
    case 6: return pick.template operator()<false, true, true>();
    default: return pick.template operator()<true, true, true>();
    }
}

inline CopyLines portableCopyLines(unsigned options)
{
    return withCopyOptions(options, []<bool kSpace, bool kParagraphs, bool kDehyphenate>() {
        return &copyLinesPortable<kSpace, kParagraphs, kDehyphenate>;
    });
}

} // namespace cistic::detail
