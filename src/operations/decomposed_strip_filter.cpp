// SPDX-License-Identifier: MIT
// strip --decomposed. Text written with precomposed letters holds no combining mark of the
// table at all, so the chunk is searched for the marks' lead byte first and, where there is
// none, handed to TextFilter whole.

#include "option_filters.h"

#include "czech_letters.h"
#include "held_bytes.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>

namespace cistic {
namespace {

// The three marks are U+0301, U+030A and U+030C: CC 81, CC 8A and CC 8C in UTF-8.
constexpr unsigned char kMarkLead = 0xCC;

constexpr unsigned char secondByte(std::string_view mark)
{
    return static_cast<unsigned char>(mark[1]);
}

static_assert([] {
    for (const std::string_view mark : {kCombiningAcute, kCombiningRing, kCombiningCaron}) {
        if (mark.size() != 2 || static_cast<unsigned char>(mark[0]) != kMarkLead)
            return false;
    }
    return true;
}(), "each mark is CC and a second byte");

// As constants, so that the loop compares with numbers, not with the table's strings.
constexpr unsigned char kAcute = secondByte(kCombiningAcute);
constexpr unsigned char kRing = secondByte(kCombiningRing);
constexpr unsigned char kCaron = secondByte(kCombiningCaron);

constexpr unsigned markBit(unsigned char second)
{
    return second == kAcute ? 1u : second == kRing ? 2u : second == kCaron ? 4u : 0u;
}

// kMarksAfter[base]: the marks (markBit) that make a table letter with the ASCII letter base.
constexpr std::array<unsigned char, 128> kMarksAfter = [] {
    std::array<unsigned char, 128> marks{};
    for (const CzechLetter &letter : kCzechLetters) {
        const auto base = static_cast<unsigned char>(letter.replacement);
        marks[base] =
            static_cast<unsigned char>(marks[base] | markBit(secondByte(letter.decomposedMark)));
    }
    return marks;
}();

static_assert([] {
    unsigned pairs = 0;
    for (const unsigned char marks : kMarksAfter)
        pairs += (marks & 1u) + (marks >> 1 & 1u) + (marks >> 2 & 1u);
    return pairs == kCzechLetters.size();
}(), "two rows decompose into the same base letter and mark");

bool isBase(unsigned char byte)
{
    return byte < kMarksAfter.size() && kMarksAfter[byte] != 0;
}

bool isPair(unsigned char base, unsigned char markSecond)
{
    return base < kMarksAfter.size() && (kMarksAfter[base] & markBit(markSecond)) != 0;
}

std::string_view bytes(const unsigned char *data, std::size_t size)
{
    return {reinterpret_cast<const char *>(data), size};
}

} // namespace

DecomposedStripFilter::DecomposedStripFilter(LineBreaks lineBreaks)
    : m_strip(lineBreaks, true)
{
}

std::size_t DecomposedStripFilter::maxOutput(std::size_t chunkSize)
{
    // Our held bytes reach TextFilter with a later chunk, and so may its own.
    return TextFilter::maxOutput(chunkSize + 2 * sizeof m_held);
}

void DecomposedStripFilter::handOn(const unsigned char *data, std::size_t size, char *out,
                                   std::size_t &written)
{
    // Text with decomposed letters has a mark every few bytes: the pieces between them are
    // gathered, so that TextFilter is called once for many of them, not once for each.
    if (size >= kGatherLimit || m_gatheredCount + size > sizeof m_gathered)
        flush(out, written);
    if (size >= kGatherLimit) {
        written += m_strip.feed(bytes(data, size), out + written);
        return;
    }
    std::memcpy(m_gathered + m_gatheredCount, data, size);
    m_gatheredCount += size;
}

void DecomposedStripFilter::flush(char *out, std::size_t &written)
{
    written += m_strip.feed(bytes(m_gathered, m_gatheredCount), out + written);
    m_gatheredCount = 0;
}

std::size_t DecomposedStripFilter::consume(const unsigned char *in, std::size_t count,
                                           bool last, char *out, std::size_t &written)
{
    std::size_t from = 0; // the first byte not yet handed on
    for (std::size_t search = 0; search < count;) {
        const void *found = std::memchr(in + search, kMarkLead, count - search);
        if (found == nullptr)
            break;
        const auto mark = static_cast<std::size_t>(static_cast<const unsigned char *>(found) - in);
        search = mark + 1;
        // in[mark - 1] is never the end of a mark already removed: that is no ASCII byte.
        if (mark == 0 || mark + 1 == count || !isPair(in[mark - 1], in[mark + 1]))
            continue;
        handOn(in + from, mark - from, out, written);
        from = search = mark + 2;
    }
    // A base letter at the end, or one and a mark's first byte, waits for the next chunk.
    std::size_t end = count;
    if (!last && count > from) {
        if (isBase(in[count - 1]))
            end = count - 1;
        else if (count >= 2 && in[count - 1] == kMarkLead && isBase(in[count - 2]))
            end = count - 2;
    }
    handOn(in + from, end - from, out, written);
    flush(out, written);
    return end;
}

std::size_t DecomposedStripFilter::feed(std::string_view chunk, char *out)
{
    std::size_t written = 0;
    detail::consumeAfterHeld(m_held, m_heldCount,
                             reinterpret_cast<const unsigned char *>(chunk.data()), chunk.size(),
                             [&](const unsigned char *bytes, std::size_t count) {
                                 return consume(bytes, count, false, out, written);
                             });
    return written;
}

std::size_t DecomposedStripFilter::finish(char *out)
{
    std::size_t written = 0;
    consume(m_held, m_heldCount, true, out, written);
    m_heldCount = 0;
    return written + m_strip.finish(out + written);
}

} // namespace cistic
