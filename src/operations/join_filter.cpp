// SPDX-License-Identifier: MIT
// join --paragraphs and --dehyphenate. The bytes of a line are copied as a block up to the next
// byte that can start a line break; only at a line's start and end does the filter look at
// what the line holds, and only there does it slow down.

#include "option_filters.h"

#include "held_bytes.h"
#include "unicode_letters.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define CISTIC_JOIN_SSE2
#endif
#if defined(CISTIC_JOIN_SSE2) && defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define CISTIC_JOIN_AVX2 // chosen at run time where the processor has it
#endif

namespace cistic {
namespace {

constexpr unsigned char kLf = '\n';
constexpr unsigned char kCr = '\r';
// U+2028 and U+2029 are E2 80 A8 and E2 80 A9; U+00AD SOFT HYPHEN is C2 AD.
constexpr unsigned char kSeparatorLead = 0xE2;
constexpr unsigned char kSeparatorSecond = 0x80;
constexpr unsigned char kSoftHyphenLead = 0xC2;
constexpr unsigned char kSoftHyphenSecond = 0xAD;

// copyLines() copies blocks of 16 bytes (32 with AVX2), and writes whole blocks: up to 32
// bytes past what it copies.
constexpr std::size_t kCopyBlock = 16;
// Room for copyLines()'s overrun and for what finish() adds.
constexpr std::size_t kOutputSlack = 64;

constexpr std::ptrdiff_t kUndecided = -1;

bool isBlank(unsigned char byte)
{
    return byte == ' ' || byte == '\t';
}

// The length of the line break at p, or 0 where none starts; kUndecided when only the bytes
// after `end` can tell.
std::ptrdiff_t breakLength(const unsigned char *p, const unsigned char *end, bool last)
{
    const unsigned char byte = *p;
    if (byte == kLf)
        return 1;
    if (byte == kCr) {
        if (end - p >= 2)
            return p[1] == kLf ? 2 : 1;
        return last ? 1 : kUndecided;
    }
    if (byte != kSeparatorLead)
        return 0;
    if (end - p >= 3)
        return p[1] == kSeparatorSecond && (p[2] & 0xFE) == 0xA8 ? 3 : 0;
    if (last || (end - p == 2 && p[1] != kSeparatorSecond))
        return 0;
    return kUndecided;
}

// Whether the UTF-8 sequence that starts at p is cut off by `end`: more bytes could complete
// it.
bool cutOff(const unsigned char *p, const unsigned char *end)
{
    const auto have = static_cast<std::size_t>(end - p);
    if (have >= utf8SequenceLength(*p))
        return false;
    for (std::size_t i = 1; i < have; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return false;
    }
    return true;
}

#ifndef CISTIC_JOIN_SSE2
// 0x80 in each byte of x that is zero, 0 in the others (exact: no borrow between bytes).
constexpr std::uint64_t zeroBytes(std::uint64_t x)
{
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Fu;
    return ~(((x & kLow7) + kLow7) | x | kLow7);
}
#endif

// Whether an LF at `lf`, in a line that began at lineStart, can be joined without a closer
// look: a byte follows it in this chunk; with kDehyphenate the line does not end in '-' or a
// soft hyphen; with kParagraphs the next line is seen in this chunk to hold text (after any
// spaces and tabs), so that it is neither blank nor the start of another line break.
template<bool kParagraphs, bool kDehyphenate>
bool plainLineEnd(const unsigned char *lf, const unsigned char *lineStart,
                  const unsigned char *end)
{
    // Where nothing follows in this chunk, the text may end: the next line may be none.
    if (*lf != kLf || end - lf < 2)
        return false;
    if constexpr (kDehyphenate) {
        if (lf == lineStart || lf[-1] == '-' || lf[-1] == kSoftHyphenSecond)
            return false;
    }
    if constexpr (kParagraphs) {
        const unsigned char *next = lf + 1;
        while (next < end && isBlank(*next))
            ++next;
        if (next == end || *next <= ' ' || *next == kSeparatorLead)
            return false;
    }
    return true;
}

// Joins the line end at p if plainLineEnd() says it is plain, moving past it; returns whether
// it did.
template<bool kSpace, bool kParagraphs, bool kDehyphenate>
bool joinPlainLineEnd(const unsigned char *&p, const unsigned char *end, unsigned char *&out,
                      const unsigned char *&lineStart)
{
    if (!plainLineEnd<kParagraphs, kDehyphenate>(p, lineStart, end))
        return false;
    if constexpr (kSpace)
        *out++ = ' ';
    lineStart = ++p;
    return true;
}

// Copies lines from p to `out` up to the first byte that can start a line break and needs a
// closer look (see plainLineEnd(); CR and E2 always do), or up to `end`, and returns where it
// stopped. The plain line ends on the way are joined here, which is what makes the filter fast:
// `lineStart` follows them. `out` is moved past what was written; a whole block further may be
// written too. `begin` is the chunk's start.
template<bool kSpace, bool kParagraphs, bool kDehyphenate>
const unsigned char *copyLines(const unsigned char * /*begin*/, const unsigned char *p,
                               const unsigned char *end, unsigned char *&out,
                               const unsigned char *&lineStart)
{
#ifdef CISTIC_JOIN_SSE2
    const __m128i lf = _mm_set1_epi8(static_cast<char>(kLf));
    const __m128i cr = _mm_set1_epi8(static_cast<char>(kCr));
    const __m128i lead = _mm_set1_epi8(static_cast<char>(kSeparatorLead));
    while (end - p >= std::ptrdiff_t{kCopyBlock}) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out), block);
        const __m128i found = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(block, lf), _mm_cmpeq_epi8(block, cr)),
            _mm_cmpeq_epi8(block, lead));
        const auto mask = static_cast<unsigned>(_mm_movemask_epi8(found));
        if (mask == 0) {
            p += kCopyBlock;
            out += kCopyBlock;
            continue;
        }
        const int skip = std::countr_zero(mask);
        out += skip;
        p += skip;
        if (!joinPlainLineEnd<kSpace, kParagraphs, kDehyphenate>(p, end, out, lineStart))
            return p;
    }
#else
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
        if (!joinPlainLineEnd<kSpace, kParagraphs, kDehyphenate>(p, end, out, lineStart))
            return p;
    }
#endif
    while (p < end) {
        if (*p == kLf || *p == kCr || *p == kSeparatorLead) {
            if (!joinPlainLineEnd<kSpace, kParagraphs, kDehyphenate>(p, end, out, lineStart))
                return p;
            continue;
        }
        *out++ = *p++;
    }
    return p;
}

#ifdef CISTIC_JOIN_AVX2
// copyLines() with 32 bytes at a time, for processors that have AVX2; the rest of the chunk goes
// to copyLines().
template<bool kSpace, bool kParagraphs, bool kDehyphenate>
__attribute__((target("avx2"))) const unsigned char *
copyLinesAvx2(const unsigned char *begin, const unsigned char *p, const unsigned char *end,
              unsigned char *&out, const unsigned char *&lineStart)
{
    const __m256i lf = _mm256_set1_epi8(static_cast<char>(kLf));
    const __m256i cr = _mm256_set1_epi8(static_cast<char>(kCr));
    const __m256i lead = _mm256_set1_epi8(static_cast<char>(kSeparatorLead));
    const __m256i space = _mm256_set1_epi8(' ');
    const __m256i tab = _mm256_set1_epi8('\t');
    // A whole block at a time where its line ends are all plain (plainLineEnd() for each LF,
    // with the bytes before and after it read as vectors too), so that the next block's address
    // does not wait on where this one's lines end; one line end at a time where one is not.
    // p > begin + 1 makes p[-2] readable: the chunk's first two bytes go on their own; the
    // loads reach p[64].
    while (p - begin < 2 && p < end) {
        if (*p == kLf || *p == kCr || *p == kSeparatorLead) {
            if (!joinPlainLineEnd<kSpace, kParagraphs, kDehyphenate>(p, end, out, lineStart))
                return p;
        } else {
            *out++ = *p++;
        }
    }
    while (end - p >= 64) {
        const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
        const __m256i lfs = _mm256_cmpeq_epi8(block, lf);
        const __m256i others =
            _mm256_or_si256(_mm256_cmpeq_epi8(block, cr), _mm256_cmpeq_epi8(block, lead));
        const auto candidates =
            static_cast<unsigned>(_mm256_movemask_epi8(_mm256_or_si256(lfs, others)));
        if (candidates == 0) {
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(out), block);
            p += 32;
            out += 32;
            continue;
        }
        // Bit i: the line end at p[i] needs a closer look (see plainLineEnd()).
        const auto lfBits = static_cast<std::uint32_t>(_mm256_movemask_epi8(lfs));
        std::uint64_t special = static_cast<std::uint32_t>(_mm256_movemask_epi8(others));
        if constexpr (kParagraphs) {
            // Bit i stands for p[i + 1]. A line that begins with spaces and tabs is plain when
            // text follows them in this block: adding a run's first bit carries to the bit
            // after the run (past bit 31 where the run reaches the block's end).
            const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + 1));
            const auto blank = static_cast<std::uint32_t>(_mm256_movemask_epi8(
                _mm256_or_si256(_mm256_cmpeq_epi8(next, space), _mm256_cmpeq_epi8(next, tab))));
            const auto notText = static_cast<std::uint32_t>(_mm256_movemask_epi8(
                _mm256_or_si256(_mm256_cmpeq_epi8(_mm256_max_epu8(next, space), space),
                                _mm256_cmpeq_epi8(next, lead))));
            const std::uint64_t afterBlanks =
                (std::uint64_t{blank} + (lfBits & blank)) & ~std::uint64_t{blank};
            special |= (lfBits & notText & ~blank) | (afterBlanks & (notText | 1ull << 32));
        }
        if constexpr (kDehyphenate) {
            // A line that ends in '-' or a soft hyphen (C2 AD; not í, C3 AD).
            const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p - 1));
            const __m256i twoBefore = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p - 2));
            const __m256i softHyphen = _mm256_and_si256(
                _mm256_cmpeq_epi8(before, _mm256_set1_epi8(static_cast<char>(kSoftHyphenSecond))),
                _mm256_cmpeq_epi8(twoBefore, _mm256_set1_epi8(static_cast<char>(kSoftHyphenLead))));
            special |= lfBits
                & static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_or_si256(
                    _mm256_cmpeq_epi8(before, _mm256_set1_epi8('-')), softHyphen)));
        }
        if (special != 0) {
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(out), block);
            const int skip = std::countr_zero(candidates);
            out += skip;
            p += skip;
            if (!joinPlainLineEnd<kSpace, kParagraphs, kDehyphenate>(p, end, out, lineStart))
                return p;
            continue;
        }
        lineStart = p + (32 - std::countl_zero(candidates));
        if constexpr (kSpace) {
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(out),
                                _mm256_blendv_epi8(block, space, lfs));
            out += 32;
        } else {
            // The pieces between the LFs, each stored whole and overwritten by the next.
            const unsigned char *from = p;
            for (unsigned lineEnds = candidates; lineEnds != 0; lineEnds &= lineEnds - 1) {
                const unsigned char *const lineEnd = p + std::countr_zero(lineEnds);
                _mm256_storeu_si256(reinterpret_cast<__m256i *>(out),
                                    _mm256_loadu_si256(reinterpret_cast<const __m256i *>(from)));
                out += lineEnd - from;
                from = lineEnd + 1;
            }
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(out),
                                _mm256_loadu_si256(reinterpret_cast<const __m256i *>(from)));
            out += p + 32 - from;
        }
        p += 32;
    }
    return copyLines<kSpace, kParagraphs, kDehyphenate>(begin, p, end, out, lineStart);
}
#endif

// The code point that ends just before bytes[end], with `start` set to where it begins; or
// kNoCodePoint where the bytes there are not one whole sequence.
char32_t codePointBefore(const unsigned char *bytes, std::size_t end, std::size_t &start)
{
    if (end == 0)
        return kNoCodePoint;
    std::size_t i = end - 1;
    while (i > 0 && end - i < 4 && (bytes[i] & 0xC0) == 0x80)
        --i;
    start = i;
    std::size_t length;
    const char32_t codePoint = decodeUtf8(bytes + i, end - i, length);
    return length == end - i ? codePoint : kNoCodePoint;
}

// Whether bytes[0..size) ends in a letter and '-'; a letter followed by one combining mark
// counts as a letter.
bool endsInLetterAndHyphen(const unsigned char *bytes, std::size_t size)
{
    if (size < 2 || bytes[size - 1] != '-')
        return false;
    std::size_t start;
    char32_t before = codePointBefore(bytes, size - 1, start);
    if (before >= 0x300 && before <= 0x36F)
        before = codePointBefore(bytes, start, start);
    return before != kNoCodePoint && isLetter(before);
}

} // namespace

JoinFilter::JoinFilter(JoinOptions options)
    : m_options(options)
{
    const auto pick = [](auto space, auto paragraphs, auto dehyphenate) {
        constexpr bool kSpace = decltype(space)::value;
        constexpr bool kParagraphs = decltype(paragraphs)::value;
        constexpr bool kDehyphenate = decltype(dehyphenate)::value;
#ifdef CISTIC_JOIN_AVX2
        if (__builtin_cpu_supports("avx2"))
            return &copyLinesAvx2<kSpace, kParagraphs, kDehyphenate>;
#endif
        return &copyLines<kSpace, kParagraphs, kDehyphenate>;
    };
    // Each option a compile-time constant in the loop.
    const auto withDehyphenate = [&](auto space, auto paragraphs) {
        return options.dehyphenate ? pick(space, paragraphs, std::true_type())
                                   : pick(space, paragraphs, std::false_type());
    };
    const auto withParagraphs = [&](auto space) {
        return options.paragraphs ? withDehyphenate(space, std::true_type())
                                  : withDehyphenate(space, std::false_type());
    };
    m_copyLines = options.space ? withParagraphs(std::true_type())
                                : withParagraphs(std::false_type());
}

std::size_t JoinFilter::maxOutput(std::size_t chunkSize) const
{
    // A byte gives at most one byte, but a paragraph break adds one: an LF to end the paragraph
    // and one for the empty line, where the input may have just two line breaks and a line's
    // first byte. The held bytes come out with a later chunk.
    return 2 * (chunkSize + sizeof m_held) + m_blank.size() + kOutputSlack;
}

void JoinFilter::writeSeparator(unsigned char *&out) const
{
    if (m_options.space)
        *out++ = ' ';
}

void JoinFilter::resolvePending(bool nextLineFollows, char32_t nextFirst, unsigned char *&out)
{
    switch (m_pending) {
    case Pending::None:
        break;
    case Pending::SoftHyphen:
        if (!nextLineFollows) {
            *out++ = kSoftHyphenLead;
            *out++ = kSoftHyphenSecond;
            writeSeparator(out);
        }
        break;
    case Pending::Hyphen:
        if (!nextLineFollows || !(nextFirst == '-' || isLowercaseLetter(nextFirst))) {
            *out++ = '-';
            writeSeparator(out);
        }
        break;
    }
    m_pending = Pending::None;
}

void JoinFilter::closeParagraph(unsigned char *&out)
{
    if (!m_paragraphOpen)
        return;
    resolvePending(false, kNoCodePoint, out);
    *out++ = kLf;
    m_paragraphOpen = false;
}

void JoinFilter::startLine(char32_t first, unsigned char *&out)
{
    if (m_options.paragraphs && !m_paragraphOpen) {
        if (m_anyParagraph)
            *out++ = kLf; // the empty line between two paragraphs
        m_paragraphOpen = m_anyParagraph = true;
    } else {
        resolvePending(true, first, out);
    }
    // The spaces and tabs the line began with, now that it is not blank.
    m_tailCount = std::min(m_blank.size(), sizeof m_tail);
    if (!m_blank.empty()) {
        std::memcpy(out, m_blank.data(), m_blank.size());
        out += m_blank.size();
        std::memcpy(m_tail, m_blank.data() + m_blank.size() - m_tailCount, m_tailCount);
        m_blank.clear();
    }
    m_inLine = true;
}

void JoinFilter::endLine(const unsigned char *lineStart, const unsigned char *lineEnd,
                         unsigned char *&out)
{
    m_inLine = false;
    const auto inBlock = static_cast<std::size_t>(lineEnd - lineStart);
    if (m_options.dehyphenate
        && (inBlock == 0 || lineEnd[-1] == '-' || lineEnd[-1] == kSoftHyphenSecond)) {
        // The line's last bytes, some perhaps from earlier chunks.
        unsigned char joined[2 * sizeof m_tail];
        const unsigned char *last = lineEnd - std::min(inBlock, sizeof m_tail);
        std::size_t size = static_cast<std::size_t>(lineEnd - last);
        if (size < sizeof m_tail) {
            std::memcpy(joined, m_tail, m_tailCount);
            std::memcpy(joined + m_tailCount, last, size);
            last = joined;
            size += m_tailCount;
        }
        // What is taken back here was written from this chunk: consume() holds back a
        // line's last '-', C2 or C2 AD until the next chunk shows whether the line ends.
        if (size >= 2 && last[size - 2] == kSoftHyphenLead
            && last[size - 1] == kSoftHyphenSecond) {
            assert(inBlock >= 2);
            out -= 2;
            m_pending = Pending::SoftHyphen;
            return;
        }
        if (endsInLetterAndHyphen(last, size)) {
            assert(inBlock >= 1);
            out -= 1;
            m_pending = Pending::Hyphen;
            return;
        }
    }
    writeSeparator(out);
}

void JoinFilter::keepTail(const unsigned char *lineStart, const unsigned char *lineEnd)
{
    const auto inBlock = static_cast<std::size_t>(lineEnd - lineStart);
    if (inBlock >= sizeof m_tail) {
        std::memcpy(m_tail, lineEnd - sizeof m_tail, sizeof m_tail);
        m_tailCount = sizeof m_tail;
        return;
    }
    const std::size_t kept = std::min(m_tailCount, sizeof m_tail - inBlock);
    std::memmove(m_tail, m_tail + m_tailCount - kept, kept);
    std::memcpy(m_tail + kept, lineStart, inBlock);
    m_tailCount = kept + inBlock;
}

std::size_t JoinFilter::consume(const unsigned char *in, std::size_t count, bool last,
                                unsigned char *&out)
{
    const unsigned char *p = in;
    const unsigned char *const end = in + count;
    const unsigned char *lineStart = in; // the current line's first byte in this block
    while (p < end) {
        if (!m_inLine) {
            const std::ptrdiff_t breakSize = breakLength(p, end, last);
            if (breakSize == kUndecided)
                break;
            if (breakSize > 0) {
                if (m_options.paragraphs) {
                    // A blank line.
                    m_blank.clear();
                    closeParagraph(out);
                } else {
                    // An empty line, joined like any other.
                    resolvePending(true, kNoCodePoint, out);
                    writeSeparator(out);
                }
                p += breakSize;
                continue;
            }
            const bool blankFirst = isBlank(*p);
            if (m_options.paragraphs && blankFirst) {
                const unsigned char *blankEnd = p + 1;
                while (blankEnd < end && isBlank(*blankEnd))
                    ++blankEnd;
                if (blankEnd == end || breakLength(blankEnd, end, last) != 0) {
                    // A blank line, or perhaps one: the spaces and tabs wait.
                    m_blank.append(p, blankEnd);
                    p = blankEnd;
                    continue;
                }
                // Text follows in this chunk: the spaces and tabs are copied with it.
            }
            lineStart = p;
            if (m_pending == Pending::None && m_blank.empty()
                && (m_paragraphOpen || !m_options.paragraphs)) {
                // Nothing waits on how the line begins.
                m_tailCount = 0;
                m_inLine = true;
            } else {
                // The first letter decides how the line before ends: it must be whole.
                if (!blankFirst && m_blank.empty() && !last && cutOff(p, end))
                    break;
                std::size_t length;
                startLine(blankFirst || !m_blank.empty()
                              ? U' '
                              : decodeUtf8(p, static_cast<std::size_t>(end - p), length),
                          out);
            }
        }
        const unsigned char *const lineBefore = lineStart;
        p = m_copyLines(in, p, end, out, lineStart);
        if (lineStart != lineBefore)
            m_tailCount = 0; // the kept tail was an earlier line's
        if (p == end)
            break;
        const std::ptrdiff_t breakSize = breakLength(p, end, last);
        if (breakSize == kUndecided)
            break;
        if (breakSize == 0) {
            *out++ = *p++; // E2 that starts some other character
            continue;
        }
        endLine(lineStart, p, out);
        p += breakSize;
    }
    if (m_inLine) {
        // A line's last '-' or soft hyphen (or the C2 it begins with) is held back until the
        // next chunk shows whether the line ends there.
        const auto inBlock = static_cast<std::size_t>(p - lineStart);
        std::size_t holdBack = 0;
        if (!last && m_options.dehyphenate) {
            if (inBlock >= 2 && p[-2] == kSoftHyphenLead && p[-1] == kSoftHyphenSecond)
                holdBack = 2;
            else if (inBlock >= 1 && (p[-1] == '-' || (p == end && p[-1] == kSoftHyphenLead)))
                holdBack = 1;
        }
        p -= holdBack;
        out -= holdBack;
        keepTail(lineStart, p);
    }
    return static_cast<std::size_t>(p - in);
}

std::size_t JoinFilter::feed(std::string_view chunk, char *outChars)
{
    auto *const start = reinterpret_cast<unsigned char *>(outChars);
    unsigned char *out = start;
    detail::consumeAfterHeld(m_held, m_heldCount,
                             reinterpret_cast<const unsigned char *>(chunk.data()), chunk.size(),
                             [&](const unsigned char *bytes, std::size_t count) {
                                 return consume(bytes, count, false, out);
                             });
    return static_cast<std::size_t>(out - start);
}

std::size_t JoinFilter::finish(char *outChars)
{
    auto *out = reinterpret_cast<unsigned char *>(outChars);
    consume(m_held, m_heldCount, true, out);
    if (m_inLine) {
        // The last line: nothing follows it, so it ends as usual.
        m_inLine = false;
        writeSeparator(out);
    }
    if (m_options.paragraphs) {
        m_blank.clear(); // blank lines after the last paragraph
        closeParagraph(out);
        if (!m_anyParagraph)
            *out++ = kLf;
    } else {
        resolvePending(false, kNoCodePoint, out);
        *out++ = kLf;
    }
    const std::size_t written =
        static_cast<std::size_t>(out - reinterpret_cast<unsigned char *>(outChars));
    m_pending = Pending::None;
    m_paragraphOpen = m_anyParagraph = false;
    m_tailCount = m_heldCount = 0;
    return written;
}

void JoinFilter::feed(std::string_view chunk, std::string &out)
{
    detail::appendWritten(out, maxOutput(chunk.size()),
                          [&](char *to) { return feed(chunk, to); });
}

void JoinFilter::finish(std::string &out)
{
    detail::appendWritten(out, maxOutput(0), [&](char *to) { return finish(to); });
}

} // namespace cistic
