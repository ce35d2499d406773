// SPDX-License-Identifier: MIT
// join --paragraphs and --dehyphenate. The bytes of a line are copied as a block up to the next
// byte that can start a line break; only at a line's start and end does the filter look at
// what the line holds, and only there does it slow down.

#include "option_filters.h"

#include "held_bytes.h"
#include "line_breaks.h"
#include "unicode_letters.h"
#include "utf8.h"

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

using detail::kCr;
using detail::kLf;
using detail::kSeparatorLead;
using detail::kUndecided;
// U+00AD SOFT HYPHEN is C2 AD.
constexpr unsigned char kSoftHyphenLead = 0xC2;
constexpr unsigned char kSoftHyphenSecond = 0xAD;

// copyLines() copies blocks of 16 bytes (32 with AVX2), and writes whole blocks: up to 32
// bytes past what it copies.
constexpr std::size_t kCopyBlock = 16;
// Room for copyLines()'s overrun and for what finish() adds.
constexpr std::size_t kOutputSlack = 64;

// Spaces and tabs: what a line may begin with and still be plain for the copy loops.
bool isSpaceOrTab(unsigned char byte)
{
    return byte == ' ' || byte == '\t';
}

// What a blank line may hold, in paragraph mode: spaces, tabs, form feeds, vertical tabs.
bool isBlank(unsigned char byte)
{
    return byte == ' ' || byte == '\t' || byte == '\f' || byte == '\v';
}

bool isDigit(char32_t codePoint)
{
    return codePoint - '0' < 10;
}

// Up to this many spaces and tabs at the start of the next line, the copy loops look past
// them for its text themselves; a longer run goes the slow way, which bounds what it holds.
constexpr std::ptrdiff_t kPlainBlankStart = 32;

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
        const unsigned char *const limit =
            end - next > kPlainBlankStart ? next + kPlainBlankStart : end;
        while (next < limit && isSpaceOrTab(*next))
            ++next;
        if (next == limit || *next <= ' ' || *next == kSeparatorLead)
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
        if (detail::canStartLineBreak(*p)) {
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
        if (detail::canStartLineBreak(*p)) {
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

// A line's last characters as the hyphen rules see them: a word (letters, each perhaps
// followed by combining marks) and whether it is written in capitals only, or an ASCII digit.
// Invalid bytes are no characters: they end a word as a space does.
detail::LineTail tailAfter(detail::LineTail before, const unsigned char *begin,
                               const unsigned char *end)
{
    using Kind = detail::LineTail::Kind;
    const unsigned char *p = end;
    // Marks that begin the bytes, or all of them, belong to the character before them.
    const auto marksBack = [&](const unsigned char *from) {
        while (from > begin) {
            const utf8::Character c = utf8::decodeBefore(begin, static_cast<std::size_t>(from - begin));
            if (!isMark(c.codePoint))
                break;
            from -= c.length;
        }
        return from;
    };
    p = marksBack(p);
    if (p == begin)
        return p == end || before.kind == Kind::Word ? before : detail::LineTail{};
    utf8::Character c = utf8::decodeBefore(begin, static_cast<std::size_t>(p - begin));
    if (!isLetter(c.codePoint)) {
        if (p == end && isDigit(c.codePoint))
            return {Kind::Digit, false};
        return {};
    }
    bool capitals = isCapitalLetter(c.codePoint);
    for (p -= c.length;;) {
        p = marksBack(p);
        if (p == begin) {
            // The word may have begun before these bytes.
            if (before.kind == Kind::Word)
                capitals = capitals && before.capitals;
            break;
        }
        c = utf8::decodeBefore(begin, static_cast<std::size_t>(p - begin));
        if (!isLetter(c.codePoint))
            break;
        capitals = capitals && isCapitalLetter(c.codePoint);
        p -= c.length;
    }
    return {Kind::Word, capitals};
}

enum class Decision { No, Yes, Undecided };

// Whether the word that begins at p (with a capital letter) is written in capitals only, as far
// as its first JoinFilter::kCapitalsLookahead bytes show; Undecided where only bytes after
// `end` can tell.
Decision capitalsWord(const unsigned char *p, const unsigned char *end, bool last)
{
    for (const unsigned char *q = p; q - p < std::ptrdiff_t{JoinFilter::kCapitalsLookahead};) {
        const auto rest = static_cast<std::size_t>(end - q);
        if (rest == 0 || (!last && utf8::isIncomplete(q, rest)))
            return last ? Decision::Yes : Decision::Undecided;
        const utf8::Character c = utf8::decode(q, rest);
        if (isLetter(c.codePoint)) {
            if (!isCapitalLetter(c.codePoint))
                return Decision::No;
        } else if (!isMark(c.codePoint)) {
            return Decision::Yes; // the word ends
        }
        q += c.length;
    }
    return Decision::Yes;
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
    // first byte. The held bytes come out with a later chunk, and so do the spaces and tabs
    // held at a line's start.
    return 2 * (chunkSize + sizeof m_held) + m_blankCount + kOutputSlack;
}

void JoinFilter::writeSeparator(unsigned char *&out) const
{
    if (m_options.space)
        *out++ = ' ';
}

void JoinFilter::endAsUsual(bool nextLineFollows, unsigned char *&out) const
{
    // A paragraph does not end in the space that would separate it from a next line.
    if (nextLineFollows || !m_options.paragraphs)
        writeSeparator(out);
}

void JoinFilter::resolvePending(bool nextLineFollows, NextLine next, unsigned char *&out)
{
    const char32_t first = nextLineFollows ? next.first : utf8::kInvalid;
    switch (m_pending) {
    case Pending::None:
        break;
    case Pending::Space:
        endAsUsual(nextLineFollows, out);
        break;
    case Pending::SoftHyphen:
        if (!nextLineFollows) {
            *out++ = kSoftHyphenLead;
            *out++ = kSoftHyphenSecond;
            endAsUsual(false, out);
        }
        break;
    case Pending::Hyphen:
        if (first == '-' || isLowercaseLetter(first))
            break; // "slo-" "vo": one word; "Brno-" "-Líšeň": one hyphen
        *out++ = '-';
        if (isCapitalLetter(first)) {
            // "Ankh-" "Morporku" meet as they are, "OTE-" "VŘENO" as one word.
            if (m_capitalsBefore && next.capitals)
                --out;
            break;
        }
        endAsUsual(nextLineFollows, out);
        break;
    case Pending::DigitHyphen:
        *out++ = '-';
        if (!isDigit(first)) // "1987-" "1990" meet as they are
            endAsUsual(nextLineFollows, out);
        break;
    }
    m_pending = Pending::None;
}

void JoinFilter::closeParagraph(unsigned char *&out)
{
    if (!m_paragraphOpen)
        return;
    resolvePending(false, {}, out);
    *out++ = kLf;
    m_paragraphOpen = false;
}

void JoinFilter::dropBlankStart()
{
    m_blankCount = 0;
    m_blankStart = 0;
    m_longBlankStart = false;
}

void JoinFilter::takeBlank(unsigned char byte, unsigned char *&out)
{
    if (m_longBlankStart)
        return;
    if (++m_blankStart > kLongBlankStart) {
        // Too long to hold: the line counts as a blank one here, whatever follows.
        m_longBlankStart = true;
        m_blankCount = 0;
        closeParagraph(out);
        return;
    }
    if (byte != '\f') // a form feed at a line's start (a page break) is dropped
        m_blank[m_blankCount++] = byte;
}

void JoinFilter::startLine(NextLine next, unsigned char *&out)
{
    if (m_options.paragraphs && !m_paragraphOpen) {
        if (m_anyParagraph)
            *out++ = kLf; // the empty line between two paragraphs
        m_paragraphOpen = m_anyParagraph = true;
        m_pending = Pending::None;
    } else {
        resolvePending(true, next, out);
    }
    // The blanks the line began with, now that it is not blank.
    std::memcpy(out, m_blank, m_blankCount);
    out += m_blankCount;
    dropBlankStart();
    m_tail = {};
    m_inLine = true;
}

void JoinFilter::endLine(const unsigned char *lineStart, const unsigned char *lineEnd,
                         unsigned char *&out)
{
    m_inLine = false;
    const auto inBlock = static_cast<std::size_t>(lineEnd - lineStart);
    // consume() holds back a line's last '-', C2 or C2 AD until the next chunk shows whether
    // the line ends there, so they are in this block, and what is taken back here was written
    // from it.
    if (m_options.dehyphenate && inBlock >= 1 && lineEnd[-1] == '-') {
        const detail::LineTail tail = tailAfter(m_tail, lineStart, lineEnd - 1);
        if (tail.kind != detail::LineTail::Kind::Other) {
            --out;
            m_pending = tail.kind == detail::LineTail::Kind::Word ? Pending::Hyphen : Pending::DigitHyphen;
            m_capitalsBefore = tail.capitals;
            return;
        }
    } else if (m_options.dehyphenate && inBlock >= 2 && lineEnd[-2] == kSoftHyphenLead
               && lineEnd[-1] == kSoftHyphenSecond) {
        out -= 2;
        m_pending = Pending::SoftHyphen;
        return;
    }
    if (m_options.paragraphs && m_options.space)
        m_pending = Pending::Space; // unless the paragraph ends here
    else
        writeSeparator(out);
}

std::size_t JoinFilter::consume(const unsigned char *in, std::size_t count, bool last,
                                unsigned char *&out)
{
    const unsigned char *p = in;
    const unsigned char *const end = in + count;
    const unsigned char *lineStart = in; // the current line's first byte in this block
    while (p < end) {
        if (!m_inLine) {
            if (m_options.paragraphs) {
                // The line may still be blank: its blanks wait.
                while (p < end && isBlank(*p))
                    takeBlank(*p++, out);
                if (p == end)
                    break;
            }
            const std::ptrdiff_t breakSize = detail::lineBreakLength(p, end, last);
            if (breakSize == kUndecided)
                break;
            if (breakSize > 0) {
                if (m_options.paragraphs) {
                    // A blank line.
                    dropBlankStart();
                    closeParagraph(out);
                } else {
                    // An empty line, joined like any other.
                    resolvePending(true, {}, out);
                    writeSeparator(out);
                }
                p += breakSize;
                continue;
            }
            if (m_longBlankStart)
                dropBlankStart(); // its text begins the next paragraph, without the blanks
            lineStart = p;
            if (m_pending == Pending::None && m_blankStart == 0
                && (m_paragraphOpen || !m_options.paragraphs)) {
                // Nothing waits on how the line begins.
                m_tail = {};
                m_inLine = true;
            } else {
                // The first character decides how the line before ends: it must be whole, and
                // for "OTE-" "VŘENO" so must the word it begins.
                NextLine next{U' ', false};
                if (m_blankCount == 0) {
                    const auto rest = static_cast<std::size_t>(end - p);
                    if (!last && utf8::isIncomplete(p, rest))
                        break;
                    next.first = utf8::decode(p, rest).codePoint;
                    if (m_pending == Pending::Hyphen && m_capitalsBefore
                        && isCapitalLetter(next.first)) {
                        const Decision capitals = capitalsWord(p, end, last);
                        if (capitals == Decision::Undecided)
                            break;
                        next.capitals = capitals == Decision::Yes;
                    }
                }
                startLine(next, out);
            }
        }
        const unsigned char *const lineBefore = lineStart;
        p = m_copyLines(in, p, end, out, lineStart);
        if (lineStart != lineBefore)
            m_tail = {}; // the tail was an earlier line's
        if (p == end)
            break;
        const std::ptrdiff_t breakSize = detail::lineBreakLength(p, end, last);
        if (breakSize == kUndecided)
            break;
        if (breakSize == 0) {
            *out++ = *p++; // E2 that starts some other character
            continue;
        }
        endLine(lineStart, p, out);
        p += breakSize;
    }
    if (m_inLine && m_options.dehyphenate) {
        // A line's last '-' or soft hyphen, or a character cut off by the chunk's end, is held
        // back until the next chunk shows whether the line ends there and what came before.
        const auto inBlock = static_cast<std::size_t>(p - lineStart);
        std::size_t holdBack = 0;
        if (!last) {
            if (inBlock >= 2 && p[-2] == kSoftHyphenLead && p[-1] == kSoftHyphenSecond)
                holdBack = 2;
            else if (inBlock >= 1 && p[-1] == '-')
                holdBack = 1;
            else if (p == end)
                holdBack = utf8::incompleteTail(lineStart, inBlock);
        }
        p -= holdBack;
        out -= holdBack;
        m_tail = tailAfter(m_tail, lineStart, p);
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
        endAsUsual(false, out);
    }
    if (m_options.paragraphs) {
        dropBlankStart(); // blank lines after the last paragraph
        closeParagraph(out);
        if (!m_anyParagraph)
            *out++ = kLf;
    } else {
        resolvePending(false, {}, out);
        *out++ = kLf;
    }
    const std::size_t written =
        static_cast<std::size_t>(out - reinterpret_cast<unsigned char *>(outChars));
    m_pending = Pending::None;
    m_paragraphOpen = m_anyParagraph = false;
    m_tail = {};
    m_heldCount = 0;
    return written;
}

} // namespace cistic
