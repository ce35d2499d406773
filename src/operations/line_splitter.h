// Splitting a byte stream into lines, one chunk at a time.

#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cistic {

// Finds the line breaks in a stream that arrives in chunks of any size: LF, CR LF, CR,
// U+2028 LINE SEPARATOR and U+2029 PARAGRAPH SEPARATOR, even when a CR LF pair or a separator's
// three bytes are split between two chunks. It reports to a sink with two members:
//
//   void text(std::string_view bytes);  // more bytes of the current line (possibly empty)
//   void lineEnd();                     // the current line ends here
//
// A line's bytes may arrive in several text() calls. After the last chunk, finish() ends a
// last line that has no line break, so an empty last line is never reported.
class LineSplitter
{
public:
    template<typename Sink>
    void feed(std::string_view chunk, Sink &sink);

    template<typename Sink>
    void finish(Sink &sink);

private:
    // Bytes held back from the previous chunk: a CR whose LF may follow, or the first one or
    // two bytes of a possible U+2028/U+2029 (E2 80 A8/A9).
    unsigned char m_held[2] = {};
    int m_heldCount = 0;
    bool m_lineOpen = false; // bytes of the current line have been reported
};

// A sink that collects the lines into a line list.
struct LineCollector
{
    std::vector<std::string> lines;
    bool atLineStart = true;

    void text(std::string_view bytes)
    {
        if (atLineStart)
            lines.emplace_back();
        atLineStart = false;
        lines.back() += bytes;
    }
    void lineEnd()
    {
        if (atLineStart)
            lines.emplace_back();
        atLineStart = true;
    }
};

template<typename Sink>
void LineSplitter::feed(std::string_view chunk, Sink &sink)
{
    std::size_t pos = 0;
    // Settle what the previous chunk left open, one byte at a time.
    while (m_heldCount != 0 && pos < chunk.size()) {
        const auto c = static_cast<unsigned char>(chunk[pos]);
        if (m_held[0] == '\r') {
            m_heldCount = 0;
            if (c == '\n')
                ++pos;
            sink.lineEnd();
            m_lineOpen = false;
        } else if (m_heldCount == 1) { // E2 held
            if (c == 0x80) {
                m_held[1] = c;
                m_heldCount = 2;
                ++pos;
            } else {
                sink.text("\xE2");
                m_heldCount = 0;
                m_lineOpen = true;
            }
        } else { // E2 80 held
            m_heldCount = 0;
            if (c == 0xA8 || c == 0xA9) {
                ++pos;
                sink.lineEnd();
                m_lineOpen = false;
            } else {
                sink.text("\xE2\x80");
                m_lineOpen = true;
            }
        }
    }

    std::size_t lineStart = pos;
    while (pos < chunk.size()) {
        const auto c = static_cast<unsigned char>(chunk[pos]);
        if (c != '\n' && c != '\r' && c != 0xE2) {
            ++pos;
            continue;
        }
        std::size_t breakSize = 0;
        if (c == '\n') {
            breakSize = 1;
        } else if (c == '\r') {
            if (pos + 1 == chunk.size()) {
                breakSize = 0; // decided by the next chunk
            } else {
                breakSize = chunk[pos + 1] == '\n' ? 2 : 1;
            }
        } else {
            const std::size_t left = chunk.size() - pos;
            if (left >= 3) {
                const auto b1 = static_cast<unsigned char>(chunk[pos + 1]);
                const auto b2 = static_cast<unsigned char>(chunk[pos + 2]);
                if (b1 != 0x80 || (b2 != 0xA8 && b2 != 0xA9)) {
                    ++pos;
                    continue;
                }
                breakSize = 3;
            } else if (left == 2 && static_cast<unsigned char>(chunk[pos + 1]) != 0x80) {
                ++pos;
                continue;
            }
        }
        if (pos > lineStart) {
            sink.text(chunk.substr(lineStart, pos - lineStart));
            m_lineOpen = true;
        }
        if (breakSize == 0) { // a possible break runs into the next chunk: hold it back
            m_heldCount = static_cast<int>(chunk.size() - pos);
            for (int i = 0; i < m_heldCount; ++i)
                m_held[i] = static_cast<unsigned char>(chunk[pos + static_cast<std::size_t>(i)]);
            return;
        }
        sink.lineEnd();
        m_lineOpen = false;
        pos += breakSize;
        lineStart = pos;
    }
    if (pos > lineStart) {
        sink.text(chunk.substr(lineStart));
        m_lineOpen = true;
    }
}

template<typename Sink>
void LineSplitter::finish(Sink &sink)
{
    if (m_heldCount != 0) {
        if (m_held[0] == '\r') {
            sink.lineEnd();
            m_lineOpen = false;
        } else {
            sink.text(std::string_view(reinterpret_cast<const char *>(m_held),
                                       static_cast<std::size_t>(m_heldCount)));
            m_lineOpen = true;
        }
        m_heldCount = 0;
    }
    if (m_lineOpen)
        sink.lineEnd();
    m_lineOpen = false;
}

} // namespace cistic
