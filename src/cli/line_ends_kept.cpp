// SPDX-License-Identifier: MIT

#include "line_ends_kept.h"

#include <algorithm>
#include <cstring>

namespace cistic::cli {
namespace {

// U+2028 and U+2029 are E2 80 A8 and E2 80 A9.
constexpr unsigned char kSeparatorLead = 0xE2;
constexpr unsigned char kSeparatorSecond = 0x80;

bool endsSeparator(unsigned char third)
{
    return third == 0xA8 || third == 0xA9;
}

} // namespace

// The filter ends the line it was given with an LF of its own; the line's own end follows.
void DecomposedStripKeepingLineEnds::endLine(char *out, std::size_t &written)
{
    const std::size_t ended = m_strip.finish(out + written);
    written += ended;
    if (ended > 0 && out[written - 1] == '\n')
        --written;
}

// Returns how many bytes of `in` it decided: all but the start of a separator at the end,
// unless `last`.
std::size_t DecomposedStripKeepingLineEnds::consume(const unsigned char *in, std::size_t count,
                                                    bool last, char *out, std::size_t &written)
{
    const auto text = [&](std::size_t from, std::size_t to) {
        written += m_strip.feed({reinterpret_cast<const char *>(in) + from, to - from},
                                out + written);
    };
    std::size_t from = 0; // the start of the line's text not yet filtered
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t length = 1;
        if (in[i] == kSeparatorLead) {
            if ((i + 1 < count && in[i + 1] != kSeparatorSecond)
                || (i + 2 < count && !endsSeparator(in[i + 2])))
                continue;
            if (i + 2 >= count) {
                if (last)
                    continue;
                text(from, i);
                return i;
            }
            length = 3;
        } else if (in[i] != '\n' && in[i] != '\r') {
            continue;
        }
        text(from, i);
        endLine(out, written);
        std::memcpy(out + written, in + i, length);
        written += length;
        i += length - 1;
        from = i + 1;
    }
    text(from, count);
    return count;
}

std::size_t DecomposedStripKeepingLineEnds::feed(std::string_view chunk, char *out)
{
    const auto *in = reinterpret_cast<const unsigned char *>(chunk.data());
    std::size_t size = chunk.size();
    std::size_t written = 0;
    if (m_heldCount > 0 && size > 0) {
        // Two more bytes decide the held ones.
        unsigned char gathered[sizeof m_held + 2];
        const std::size_t ahead = std::min<std::size_t>(size, 2);
        std::memcpy(gathered, m_held, m_heldCount);
        std::memcpy(gathered + m_heldCount, in, ahead);
        const std::size_t total = m_heldCount + ahead;
        const std::size_t decided = consume(gathered, total, false, out, written);
        if (ahead == size) {
            m_heldCount = total - decided;
            std::memmove(m_held, gathered + decided, m_heldCount);
            return written;
        }
        in += decided - m_heldCount;
        size -= decided - m_heldCount;
        m_heldCount = 0;
    }
    const std::size_t decided = consume(in, size, false, out, written);
    m_heldCount = size - decided;
    std::memcpy(m_held, in + decided, m_heldCount);
    return written;
}

std::size_t DecomposedStripKeepingLineEnds::finish(char *out)
{
    std::size_t written = 0;
    consume(m_held, m_heldCount, true, out, written);
    m_heldCount = 0;
    endLine(out, written); // a last line without an end keeps none
    return written;
}

} // namespace cistic::cli
