// SPDX-License-Identifier: MIT
// join --paragraphs and --dehyphenate. The bytes of a line are copied as a block up to the next
// byte that can start a line break (join_lines.h, and its vector form beside TextFilter's);
// only at a line's start and end does the filter look at what the line holds, and only there
// does it slow down.

#include "option_filters.h"

#include "filter_kernels.h"
#include "held_bytes.h"
#include "join_lines.h"
#include "line_breaks.h"
#include "unicode_letters.h"
#include "utf8.h"

#include <cstring>


namespace cistic {
namespace {

using detail::kLf;
using detail::kSoftHyphenLead;
using detail::kSoftHyphenSecond;
using detail::kUndecided;

// Room for the copy loops' overrun (a whole vector past what they copy) and for what
// finish() adds.
constexpr std::size_t kOutputSlack = 64;

// What a blank line may hold, in paragraph mode: spaces, tabs, form feeds, vertical tabs.
bool isBlank(unsigned char byte)
{
    return byte == ' ' || byte == '\t' || byte == '\f' || byte == '\v';
}

bool isDigit(char32_t codePoint)
{
    return codePoint - '0' < 10;
}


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
    const unsigned optionBits = (options.space ? detail::kCopySpace : 0)
        | (options.paragraphs ? detail::kCopyParagraphs : 0)
        | (options.dehyphenate ? detail::kCopyDehyphenate : 0);
#ifdef CISTIC_HAVE_SIMD
    static const detail::CopyLinesFor widest = detail::vectorTargets().front().copyLines;
    m_copyLines = widest(optionBits);
#else
    m_copyLines = detail::portableCopyLines(optionBits);
#endif
}

std::size_t JoinFilter::maxOutput(std::size_t chunkSize) const
{
    // A byte gives at most one byte, but a paragraph break adds one: an LF to end the paragraph
    // and one for the empty line, where the input may have just two line breaks and a line's
    // first byte. The held bytes come out with a later chunk, and so do the spaces and tabs
    // held at a line's start.
    return 2 * (chunkSize + sizeof m_held) + m_blankBytes + kOutputSlack;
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
    m_blankStart = false;
    m_blankRunCount = 0;
    m_blankBytes = 0;
    m_blanksWritten = false;
}

void JoinFilter::takeBlank(unsigned char byte, unsigned char *&out)
{
    m_blankStart = true;
    if (byte == '\f')
        return; // a form feed at a line's start (a page break) is dropped
    if (m_blanksWritten) {
        *out++ = byte;
        return;
    }
    if (m_blankRunCount > 0 && m_blankRuns[m_blankRunCount - 1].byte == byte
        && m_blankBytes < kLongBlankStart) {
        ++m_blankRuns[m_blankRunCount - 1].count;
    } else if (m_blankRunCount < kBlankRuns && m_blankBytes < kLongBlankStart) {
        m_blankRuns[m_blankRunCount++] = {byte, 1};
    } else {
        // Past the bounds: the line is taken for one with text, from this byte on.
        writeBlanksFromHere(out);
        *out++ = byte;
        return;
    }
    ++m_blankBytes;
}

void JoinFilter::writeBlanksFromHere(unsigned char *&out)
{
    // A blank begins the line, as far as the line before is concerned.
    startLine({U' ', false}, out);
    m_inLine = false; // its blanks go on being taken, written now
    m_blanksWritten = true;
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
    for (std::size_t i = 0; i < m_blankRunCount; ++i) {
        std::memset(out, m_blankRuns[i].byte, m_blankRuns[i].count);
        out += m_blankRuns[i].count;
    }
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
            if (breakSize > 0 && m_blanksWritten) {
                // A line of blanks alone, taken for one with text.
                dropBlankStart();
                endLine(p, p, out);
                p += breakSize;
                continue;
            }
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
            lineStart = p;
            if (m_blanksWritten) {
                // The line has begun already.
                dropBlankStart();
                m_inLine = true;
            } else if (m_pending == Pending::None && !m_blankStart
                       && (m_paragraphOpen || !m_options.paragraphs)) {
                // Nothing waits on how the line begins.
                m_tail = {};
                m_inLine = true;
            } else {
                // The first character decides how the line before ends: it must be whole, and
                // for "OTE-" "VŘENO" so must the word it begins.
                NextLine next{U' ', false};
                if (m_blankRunCount == 0) {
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
    if (m_inLine || m_blanksWritten) {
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
