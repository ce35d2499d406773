#include "text_filter.h"

#include "czech_letters.h"
#include "filter_kernels.h"

#include <algorithm>

namespace cistic {
namespace detail {

std::size_t filterPortable(const unsigned char *in, std::size_t count, unsigned char *out,
                           FilterSettings settings, unsigned &dropNext)
{
    const bool findBreaks = settings.lineBreaks != LineBreaks::Keep;
    const bool keepBreaks = settings.lineBreaks != LineBreaks::Remove;
    const unsigned char breakByte = settings.lineBreaks == LineBreaks::ToSpace ? ' ' : '\n';
    unsigned char *dst = out;
    for (std::size_t i = 0; i < count; ++i) {
        const bool dropped = (dropNext & 1) != 0;
        dropNext >>= 1;
        if (dropped)
            continue;
        const unsigned char byte = in[i];
        const unsigned char next = in[i + 1];
        if (findBreaks && (byte == '\n' || (byte == '\r' && next != '\n'))) {
            if (keepBreaks)
                *dst++ = breakByte;
        } else if (findBreaks && byte == '\r') {
            // The CR of a CR LF pair: the LF stands for both.
        } else if (findBreaks && byte == 0xE2 && next == 0x80
                   && (in[i + 2] == 0xA8 || in[i + 2] == 0xA9)) {
            if (keepBreaks)
                *dst++ = breakByte;
            dropNext |= 3;
        } else if (const char replacement = settings.removeCzechCharacters
                       ? letterReplacement(byte, next)
                       : 0) {
            *dst++ = static_cast<unsigned char>(replacement);
            dropNext |= 1;
        } else {
            *dst++ = byte;
        }
    }
    return static_cast<std::size_t>(dst - out);
}

} // namespace detail

namespace {

std::size_t runKernel(const unsigned char *in, std::size_t count, unsigned char *out,
                      detail::FilterSettings settings, unsigned &dropNext)
{
#ifdef CISTIC_HAVE_SIMD
    return detail::filterSimd(in, count, out, settings, dropNext);
#else
    return detail::filterPortable(in, count, out, settings, dropNext);
#endif
}

// Below this size a chunk is gathered with what was held back rather than filtered where it is.
constexpr std::size_t kSmallChunk = 64;

} // namespace

TextFilter::TextFilter(LineBreaks lineBreaks, bool removeCzechCharacters)
    : m_lineBreaks(lineBreaks)
    , m_removeCzechCharacters(removeCzechCharacters)
{
}

std::size_t TextFilter::maxOutput(std::size_t chunkSize)
{
    // What is held back (at most a small chunk and two bytes) comes out with a later chunk;
    // finish() may add one line break.
    return chunkSize + kSmallChunk + 3 + detail::kOutputSlack;
}

std::size_t TextFilter::filter(const char *in, std::size_t count, char *out)
{
    return runKernel(reinterpret_cast<const unsigned char *>(in), count,
                     reinterpret_cast<unsigned char *>(out),
                     {m_lineBreaks, m_removeCzechCharacters}, m_dropNext);
}

std::size_t TextFilter::feed(std::string_view chunk, char *out)
{
    if (chunk.empty())
        return 0;
    m_tail.append(chunk.substr(chunk.size() - std::min<std::size_t>(chunk.size(), 3)));
    m_tail.erase(0, m_tail.size() - std::min<std::size_t>(m_tail.size(), 3));

    if (chunk.size() < 2 || m_held.size() + chunk.size() <= kSmallChunk) {
        m_held.append(chunk);
        if (m_held.size() <= 2)
            return 0;
        const std::size_t ready = m_held.size() - 2;
        const std::size_t written = filter(m_held.data(), ready, out);
        m_held.erase(0, ready);
        return written;
    }
    // The held bytes, with the chunk's first two bytes to look ahead into; then the chunk
    // where it is, but for its last two bytes.
    m_held.append(chunk.substr(0, 2));
    std::size_t written = filter(m_held.data(), m_held.size() - 2, out);
    written += filter(chunk.data(), chunk.size() - 2, out + written);
    m_held.assign(chunk.substr(chunk.size() - 2));
    return written;
}

std::size_t TextFilter::finish(char *out)
{
    // Nothing follows the held bytes; two NULs to look ahead into match no break or letter.
    const std::size_t count = m_held.size();
    m_held.append(2, '\0');
    std::size_t written = filter(m_held.data(), count, out);
    m_held.clear();
    m_dropNext = 0;

    const std::string_view tail = m_tail;
    const bool endsLine = !tail.empty()
        && (tail.back() == '\n' || tail.back() == '\r' || tail == "\xE2\x80\xA8"
            || tail == "\xE2\x80\xA9");
    if (!tail.empty() && !endsLine && m_lineBreaks != LineBreaks::Remove
        && m_lineBreaks != LineBreaks::Keep)
        out[written++] = m_lineBreaks == LineBreaks::ToSpace ? ' ' : '\n';
    m_tail.clear();
    return written;
}

void TextFilter::feed(std::string_view chunk, std::string &out)
{
    const std::size_t start = out.size();
    out.resize(start + maxOutput(chunk.size()));
    out.resize(start + feed(chunk, out.data() + start));
}

void TextFilter::finish(std::string &out)
{
    const std::size_t start = out.size();
    out.resize(start + maxOutput(0));
    out.resize(start + finish(out.data() + start));
}

} // namespace cistic
