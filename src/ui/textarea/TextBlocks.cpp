// SPDX-License-Identifier: MIT

#include "TextBlocks.h"

#include <QStringEncoder>
#include <QTextBoundaryFinder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cstring>
#include <new>

namespace TextBlocks {

namespace {

int placesBeforeFailure = 0;

// Called before each call that asks Qt for memory while blocks are cut or read: where a test
// asked for it, this one fails instead (see failAllocation()).
void allocating()
{
    if (placesBeforeFailure > 0 && --placesBeforeFailure == 0)
        throw std::bad_alloc();
}

// The characters at which QTextCursor::insertText() starts a new block.
bool isBlockEnd(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator || c == u'\xFDD0'
           || c == u'\xFDD1';
}

qsizetype lineEndCount(QStringView text)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isBlockEnd(text[i])) {
            ++count;
            if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        }
    }
    return count;
}

QTextBlockFormat blockFormat(bool joint)
{
    QTextBlockFormat format;
    if (joint)
        format.setProperty(kJointProperty, true);
    return format;
}

// Joins `block` and the next one, keeping `block`'s format: Qt keeps the next block's format
// when `block` is empty.
void mergeWithNext(QTextCursor &cursor, const QTextBlock &block)
{
    const bool joint = isJoint(block);
    cursor.setPosition(block.position() + block.length() - 1);
    allocating();
    cursor.deleteChar();
    setJoint(cursor, joint);
}

// Two pieces of a line that one block can hold: each joint ends a row early.
bool fitsWithNext(const QTextBlock &block, qsizetype bound)
{
    const QTextBlock next = block.next();
    return isJoint(next) && block.length() - 1 + next.length() - 1 <= bound;
}

bool needsWork(const QTextBlock &block, qsizetype bound)
{
    if (!block.previous().isValid() && block.blockFormat().boolProperty(kJointProperty))
        return true;
    if (block.length() - 1 > bound) {
        allocating();
        const QString text = block.text();
        if (cutPosition(text, bound) < text.size())
            return true;
    }
    // An empty block at a joint: nothing to show on its row, and one more stop for the cursor.
    if (block.length() == 1 && (isJoint(block) || isJoint(block.next())))
        return true;
    return fitsWithNext(block, bound);
}

// Calls onPiece(blockText, piece) for each piece of a line that a block holds, and onLineEnd()
// after each line, the last one included; U+2028 and a block boundary without a joint end a
// line.
template<typename OnPiece, typename OnLineEnd>
void forEachLine(const QTextDocument *document, OnPiece onPiece, OnLineEnd onLineEnd)
{
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (block != document->begin() && !isJoint(block))
            onLineEnd();
        const QString text = block.text();
        qsizetype start = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] == QChar::LineSeparator) {
                onPiece(text, QStringView(text).sliced(start, i - start));
                onLineEnd();
                start = i + 1;
            }
        }
        onPiece(text, QStringView(text).sliced(start));
    }
    onLineEnd();
}

// The UTF-8 size of `text`; a lone surrogate counts as the replacement character.
std::size_t utf8Size(QStringView text)
{
    std::size_t size = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u < 0x80) {
            size += 1;
        } else if (u < 0x800) {
            size += 2;
        } else if (QChar::isHighSurrogate(u) && i + 1 < text.size()
                   && text[i + 1].isLowSurrogate()) {
            size += 4;
            ++i;
        } else {
            size += 3;
        }
    }
    return size;
}

// The last grapheme boundary (QTextBoundaryFinder::Grapheme) in 1..bound of `text`, where a
// block may end without parting a surrogate pair, a character and its combining marks, or an
// emoji sequence joined by U+200D; 0 when one cluster reaches over all of them. Unicode's rules
// look at the characters around a boundary: a window around the bound is read, not all of a
// long line, and widened only while no boundary shows in it.
qsizetype graphemeBoundaryBefore(QStringView text, qsizetype bound)
{
    constexpr qsizetype kContext = 64;
    const qsizetype to = std::min(text.size(), bound + kContext);
    for (qsizetype context = kContext;; context *= 8) {
        const qsizetype from = std::max<qsizetype>(0, bound - context);
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data() + from,
                                   to - from);
        finder.setPosition(bound - from);
        if (finder.isAtBoundary() && bound > from)
            return bound;
        const qsizetype before = finder.toPreviousBoundary();
        if (before > 0)
            return from + before;
        if (from == 0)
            return 0;
    }
}

// The first grapheme boundary after `bound`, or the end of `text`.
qsizetype graphemeBoundaryAfter(QStringView text, qsizetype bound)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    finder.setPosition(bound);
    const qsizetype after = finder.toNextBoundary();
    return after < 0 ? text.size() : after;
}

} // namespace

bool isJoint(const QTextBlock &block)
{
    return block.isValid() && block.blockFormat().boolProperty(kJointProperty)
           && block.previous().isValid();
}

void setJoint(QTextCursor &cursor, bool joint)
{
    // The first block never continues a line, but a mark on it would pass to the blocks that
    // insertText() makes after it.
    joint = joint && cursor.block().previous().isValid();
    QTextBlockFormat format = cursor.blockFormat();
    if (format.boolProperty(kJointProperty) == joint)
        return;
    if (joint)
        format.setProperty(kJointProperty, true);
    else
        format.clearProperty(kJointProperty);
    allocating();
    cursor.setBlockFormat(format);
}

void removeSelectedText(QTextCursor &cursor)
{
    if (!cursor.hasSelection())
        return;
    const bool joint = isJoint(cursor.document()->findBlock(cursor.selectionStart()));
    allocating();
    cursor.removeSelectedText();
    setJoint(cursor, joint);
}

qsizetype cutPosition(QStringView text, qsizetype bound)
{
    Q_ASSERT(bound > 0 && text.size() > bound);
    qsizetype afterSpace = 0;
    for (qsizetype i = bound; i > bound / 2; --i) {
        const QChar c = text[i - 1];
        // A line separator inside a packed block is the best cut: it becomes a plain break.
        if (c == QChar::LineSeparator)
            return i;
        if (afterSpace == 0 && (c == u' ' || c == u'\t'))
            afterSpace = i;
    }
    if (afterSpace > 0)
        return afterSpace;
    const qsizetype cut = graphemeBoundaryBefore(text, bound);
    // A cluster longer than the bound (a character with many marks): the block takes all of it.
    return cut > 0 ? cut : graphemeBoundaryAfter(text, bound);
}

void insertBlocks(QTextCursor &cursor, QString &text, qsizetype bound)
{
    const bool pack = lineEndCount(text) >= kPackedLineCount;
    const QTextBlockFormat plainFormat = blockFormat(false);
    const QTextBlockFormat jointFormat = blockFormat(true);

    // The text is rewritten in place, never longer than it was, into runs that one
    // insertText() call each can take: a run ends only where a joint starts, or where a line
    // ends in a block that carries the joint mark, which insertText() would pass on.
    QChar *const data = text.data();
    const qsizetype size = text.size();
    qsizetype write = 0;
    qsizetype runStart = 0;
    qsizetype blockSize = 0;
    bool inJointBlock = cursor.blockFormat().boolProperty(kJointProperty);

    const auto flush = [&] {
        if (write > runStart) {
            allocating();
            cursor.insertText(QString::fromRawData(data + runStart, write - runStart));
        }
        runStart = write;
    };
    const auto breakBlock = [&](bool joint) {
        if (!joint && !inJointBlock) {
            data[write++] = QChar::ParagraphSeparator;
        } else {
            flush();
            allocating();
            cursor.insertBlock(joint ? jointFormat : plainFormat);
            inJointBlock = joint;
        }
        blockSize = 0;
    };
    const auto copy = [&](qsizetype from, qsizetype length) {
        if (from != write)
            std::memmove(data + write, data + from, sizeof(QChar) * std::size_t(length));
        write += length;
        blockSize += length;
    };

    qsizetype read = 0;
    for (bool first = true;; first = false) {
        qsizetype end = read;
        while (end < size && !isBlockEnd(data[end]))
            ++end;
        qsizetype length = end - read;
        const qsizetype separatorLength =
            end + 1 < size && data[end] == u'\r' && data[end + 1] == u'\n' ? 2 : 1;

        if (!first) {
            if (pack && blockSize > 0 && blockSize + 1 + length <= bound) {
                data[write++] = QChar::LineSeparator;
                ++blockSize;
            } else {
                breakBlock(false);
            }
        }
        while (length > bound) {
            const qsizetype cut = cutPosition(QStringView(data + read, length), bound);
            if (cut >= length)
                break;
            const bool atLineSeparator = data[read + cut - 1] == QChar::LineSeparator;
            copy(read, atLineSeparator ? cut - 1 : cut);
            read += cut;
            length -= cut;
            breakBlock(!atLineSeparator);
        }
        copy(read, length);
        if (end >= size)
            break;
        read = end + separatorLength;
    }
    flush();
}

bool isNormal(const QTextDocument *document, int from, int to, qsizetype bound)
{
    QTextBlock block = document->findBlock(from);
    if (block.previous().isValid())
        block = block.previous();
    const QTextBlock last = document->findBlock(to).next();
    for (; block.isValid(); block = block.next()) {
        if (needsWork(block, bound))
            return false;
        if (block == last)
            break;
    }
    return true;
}

void normalize(QTextCursor &cursor, int from, int to, qsizetype bound)
{
    QTextDocument *const document = cursor.document();
    QTextCursor end(document);
    end.setPosition(std::clamp(to, 0, document->characterCount() - 1));
    cursor.setPosition(std::clamp(from, 0, end.position()));
    QTextBlock block;
    // After each change the two blocks before the cursor are looked at again: the one before
    // a block that was cut or joined may now fit with it.
    const auto again = [&] {
        block = cursor.block();
        for (int i = 0; i < 2 && block.previous().isValid(); ++i)
            block = block.previous();
    };
    again();

    while (block.isValid()) {
        if (!block.previous().isValid() && block.blockFormat().boolProperty(kJointProperty)) {
            cursor.setPosition(0);
            setJoint(cursor, false);
        }
        if (block.length() == 1 && isJoint(block)) {
            // An empty piece of a line: the boundary before it goes, the line stays.
            mergeWithNext(cursor, block.previous());
            again();
            continue;
        }
        if ((block.length() == 1 && isJoint(block.next())) || fitsWithNext(block, bound)) {
            // An empty line that the next block continues, or two pieces that fit in one.
            mergeWithNext(cursor, block);
            again();
            continue;
        }
        if (block.length() - 1 > bound)
            allocating();
        const QString text = block.length() - 1 > bound ? block.text() : QString();
        const qsizetype cut = text.isEmpty() ? 0 : cutPosition(text, bound);
        if (cut > 0 && cut < text.size()) {
            cursor.setPosition(block.position() + int(cut));
            allocating();
            if (text[cut - 1] == QChar::LineSeparator) {
                // Split first: at a block's start, insertBlock() would give its format to the
                // empty block before.
                cursor.insertBlock(blockFormat(false));
                cursor.setPosition(cursor.position() - 1);
                allocating();
                cursor.deletePreviousChar();
            } else {
                cursor.insertBlock(blockFormat(true));
            }
            again();
            continue;
        }
        if (block.position() > end.position())
            break;
        block = block.next();
    }
}

QString logicalText(const QTextDocument *document, int from, int to)
{
    QString text;
    text.reserve(std::max(0, to - from));
    for (QTextBlock block = document->findBlock(from);
         block.isValid() && block.position() <= to; block = block.next()) {
        if (block.position() > from && !isJoint(block))
            text += u'\n';
        const int start = std::max(from, block.position()) - block.position();
        const int end = std::min(to, block.position() + block.length() - 1) - block.position();
        if (end > start)
            text += QStringView(block.text()).sliced(start, end - start);
    }
    text.replace(QChar::LineSeparator, u'\n');
    return text;
}

void failAllocation(int n)
{
    placesBeforeFailure = std::max(0, n);
}

bool allocationFailurePending()
{
    return placesBeforeFailure > 0;
}

std::vector<std::string> lineList(const QTextDocument *document)
{
    // forEachLine() ends every line, the last one too, which is left out below when empty.
    std::size_t count = 0;
    forEachLine(document, [](const QString &, QStringView) {}, [&] { ++count; });

    std::vector<std::string> lines;
    lines.reserve(count);
    // A line can span several blocks: their texts are held until the line is complete.
    std::vector<QString> held;
    std::vector<QStringView> pieces;
    std::size_t lineNumber = 0;
    // Stateless: each line is converted on its own, with no state carried between lines.
    QStringEncoder encoder(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    forEachLine(
        document,
        [&](const QString &blockText, QStringView piece) {
            if (held.empty() || held.back().constData() != blockText.constData())
                held.push_back(blockText);
            pieces.push_back(piece);
        },
        [&] {
            ++lineNumber;
            std::size_t size = 0;
            for (const QStringView piece : pieces)
                size += utf8Size(piece);
            if (lineNumber < count || size > 0) {
                std::string &line = lines.emplace_back(size, '\0');
                char *out = line.data();
                for (const QStringView piece : pieces)
                    out = encoder.appendToBuffer(out, piece);
                line.resize(std::size_t(out - line.data()));
            }
            pieces.clear();
            if (held.size() > 1)
                held.erase(held.begin(), held.end() - 1);
        });
    return lines;
}

} // namespace TextBlocks
