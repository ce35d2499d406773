// SPDX-License-Identifier: MIT

#include "text_filter.h"

#include "filter_kernels.h"
#include "held_bytes.h"

#include <cassert>
#include <utility>

namespace cistic {
namespace {

// Up to this size a chunk is gathered with the held bytes and filtered in one step: a text
// filtered line by line (as the window does) is mostly made of such chunks.
constexpr std::size_t kSmallChunk = 256;

} // namespace

TextFilter::TextFilter(LineBreaks lineBreaks, bool removeCzechCharacters)
    : m_settings{lineBreaks, removeCzechCharacters}
{
}

std::size_t TextFilter::filter(const unsigned char *in, std::size_t count, unsigned char *out)
{
    if (count == 0)
        return 0;
#ifdef CISTIC_HAVE_SIMD
    return detail::filterSimd(in, count, out, m_settings, m_state);
#else
    return detail::filterPortable(in, count, out, m_settings, m_state);
#endif
}

std::size_t TextFilter::feed(std::string_view chunk, char *outChars)
{
    assert(!detail::overlaps(chunk, outChars, maxOutput(chunk.size())));
    const auto *in = reinterpret_cast<const unsigned char *>(chunk.data());
    auto *out = reinterpret_cast<unsigned char *>(outChars);
    std::size_t size = chunk.size();
    if (size == 0)
        return 0;
    if (std::exchange(m_afterCr, false) && in[0] == detail::kLf) {
        // The CR that ended the last chunk has been written as the line's end already.
        ++in;
        if (--size == 0)
            return 0;
    }
    // A CR ends its line at once, so that a line that a live stream ends with CR comes out
    // without waiting for the next chunk; an LF that follows it is then dropped.
    m_afterCr = m_settings.lineBreaks != LineBreaks::Keep && in[size - 1] == detail::kCr;
    if (size <= kSmallChunk) {
        // Filtered with what was held, but for what stays undecided.
        detail::Gathered<sizeof m_held + kSmallChunk> all;
        all.append(m_held, m_heldCount);
        all.append(in, size);
        m_heldCount = detail::undecidedTail(all.bytes, all.count, m_settings);
        const std::size_t ready = all.count - m_heldCount;
        detail::copyHeld(m_held, all.bytes + ready, m_heldCount);
        return filter(all.bytes, ready, out);
    }
    // The held bytes, looking ahead into the chunk; the chunk where it is, but for its last two
    // bytes; those two, less what stays undecided.
    detail::Gathered<sizeof m_held + 2> head;
    head.append(m_held, m_heldCount);
    head.append(in, 2);
    std::size_t written = filter(head.bytes, m_heldCount, out);
    written += filter(in, size - 2, out + written);
    detail::Gathered<2> tail;
    tail.append(in + size - 2, 2);
    m_heldCount = detail::undecidedTail(tail.bytes, 2, m_settings);
    detail::copyHeld(m_held, tail.bytes + 2 - m_heldCount, m_heldCount);
    return written + filter(tail.bytes, 2 - m_heldCount, out + written);
}

std::size_t TextFilter::finish(char *outChars)
{
    auto *out = reinterpret_cast<unsigned char *>(outChars);
    detail::Gathered<sizeof m_held> held;
    held.append(m_held, m_heldCount);
    std::size_t written = filter(held.bytes, held.count, out);
    const LineBreaks lineBreaks = m_settings.lineBreaks;
    if (m_state.lineOpen && (lineBreaks == LineBreaks::ToLineFeed
                             || lineBreaks == LineBreaks::ToSpace))
        out[written++] = lineBreaks == LineBreaks::ToSpace ? ' ' : '\n';
    m_heldCount = 0;
    m_afterCr = false;
    m_state = {};
    return written;
}

} // namespace cistic
