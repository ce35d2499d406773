// SPDX-License-Identifier: MIT

#include "TextAreaAccessibility.h"

#include "AccessibleEvents.h"
#include "LogicalTextArea.h"
#include "TextBlocks.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessibleWidget>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <tuple>
#include <utility>

namespace {

// How far either side of an offset its character, word and sentence are looked for first,
// and further only when they reach that far: reading the whole of a ten-megabyte line for one
// word at each step of the caret would make the line slow to read.
constexpr int kReach = 8192;

enum class Side { Before, At, After };

// A text area as assistive technology reads and edits it, in offsets of the text the user
// knows (see LogicalTextArea.h).
class TextAreaInterface : public QAccessibleWidget,
                          public QAccessibleTextInterface,
                          public QAccessibleEditableTextInterface
{
public:
    TextAreaInterface(QPlainTextEdit *area, LogicalTextArea *logical)
        : QAccessibleWidget(area, QAccessible::EditableText)
        , m_logical(logical)
    {
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectableText = true;
        state.multiLine = true;
        state.readOnly = area()->isReadOnly();
        state.editable = !area()->isReadOnly();
        return state;
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return TextBlocks::logicalText(document(), 0, lastPosition());
        return QAccessibleWidget::text(t);
    }

    // QAccessibleTextInterface, in offsets of the text the user knows.

    int characterCount() const override { return logical(lastPosition()); }

    QString text(int start, int end) const override
    {
        const int count = characterCount();
        start = std::clamp(start, 0, count);
        end = std::clamp(end, start, count);
        return TextBlocks::logicalText(document(), joints().documentPosition(start),
                                       joints().documentPosition(end));
    }

    int cursorPosition() const override { return logical(area()->textCursor().position()); }

    void setCursorPosition(int position) override
    {
        QTextCursor cursor = area()->textCursor();
        cursor.setPosition(documentPosition(position));
        area()->setTextCursor(cursor);
    }

    int selectionCount() const override { return area()->textCursor().hasSelection() ? 1 : 0; }

    void selection(int index, int *start, int *end) const override
    {
        *start = *end = 0;
        const QTextCursor cursor = area()->textCursor();
        if (index != 0 || !cursor.hasSelection())
            return;
        *start = logical(cursor.selectionStart());
        *end = logical(cursor.selectionEnd());
    }

    void setSelection(int index, int start, int end) override
    {
        if (index != 0)
            return;
        QTextCursor cursor = area()->textCursor();
        cursor.setPosition(documentPosition(start));
        cursor.setPosition(documentPosition(end), QTextCursor::KeepAnchor);
        area()->setTextCursor(cursor);
    }

    void addSelection(int start, int end) override { setSelection(0, start, end); }

    void removeSelection(int index) override
    {
        if (index != 0)
            return;
        QTextCursor cursor = area()->textCursor();
        cursor.clearSelection();
        area()->setTextCursor(cursor);
    }

    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int *start,
                             int *end) const override
    {
        return textNear(Side::Before, offset, type, start, end);
    }

    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int *start,
                         int *end) const override
    {
        return textNear(Side::At, offset, type, start, end);
    }

    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int *start,
                            int *end) const override
    {
        return textNear(Side::After, offset, type, start, end);
    }

    QRect characterRect(int offset) const override
    {
        const int count = characterCount();
        if (offset < 0 || offset > count)
            return {};
        QTextCursor cursor(document());
        cursor.setPosition(documentPosition(offset));
        QRect rect = area()->cursorRect(cursor);
        const QString character = text(offset, offset + 1);
        if (!character.isEmpty() && character != u"\n")
            rect.setWidth(area()->fontMetrics().horizontalAdvance(character));
        rect.moveTopLeft(area()->viewport()->mapToGlobal(rect.topLeft()));
        return rect;
    }

    int offsetAtPoint(const QPoint &point) const override
    {
        const QPoint inViewport = area()->viewport()->mapFromGlobal(point);
        if (!area()->viewport()->rect().contains(inViewport))
            return -1;
        return logical(area()->cursorForPosition(inViewport).position());
    }

    // Qt's own interface for QPlainTextEdit does not scroll either.
    void scrollToSubstring(int, int) override {}

    // The IAccessible2 text attributes that Qt's interface for a plain text area gives: of the
    // character at the offset, over the line that holds it (a plain area's text has one format
    // per block, and a line here is all of its blocks); at a line break, over the break alone.
    QString attributes(int offset, int *start, int *end) const override
    {
        const int count = characterCount();
        // IAccessible2 asks for -1 as the end and -2 as the caret.
        if (offset == -2)
            offset = cursorPosition();
        if (offset == -1 || offset == count)
            offset = count - 1;
        if (offset < 0 || offset > count) {
            *start = *end = -1;
            return {};
        }
        const auto [first, last] = lineAround(offset);
        *start = offset < last ? first : last;
        *end = offset < last ? last : last + 1;
        QTextCursor cursor(document());
        cursor.setPosition(documentPosition(offset));
        const QTextBlock block = cursor.block();
        QTextCharFormat format = block.charFormat();
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().contains(cursor.position())) {
                format = it.fragment().charFormat();
                break;
            }
        }
        const QFont font = format.font();
        QString attributes;
        const auto add = [&](const char *key, const QString &value) {
            attributes += QLatin1String(key) + u':' + value + u';';
        };
        QString family = font.families().value(0);
        if (!family.isEmpty()) {
            for (const QChar special : {u'\\', u':', u',', u'=', u';', u'"'})
                family.replace(special, QString(u'\\') + special);
            add("font-family", u'"' + family + u'"');
        }
        if (const int size = int(font.pointSize()))
            add("font-size", QString::number(size) + QLatin1String("pt"));
        add("font-weight", QLatin1String(font.weight() > QFont::Normal ? "bold" : "normal"));
        add("font-style", QLatin1String(font.style() == QFont::StyleItalic    ? "italic"
                                        : font.style() == QFont::StyleOblique ? "oblique"
                                                                              : "normal"));
        if (block.textDirection() == Qt::RightToLeft)
            add("writing-mode", QStringLiteral("rl"));
        add("text-position", QStringLiteral("baseline"));
        const Qt::Alignment alignment = cursor.blockFormat().alignment();
        if (alignment & Qt::AlignRight)
            add("text-align", QStringLiteral("right"));
        else if (alignment & Qt::AlignHCenter)
            add("text-align", QStringLiteral("center"));
        else if (alignment & Qt::AlignJustify)
            add("text-align", QStringLiteral("justify"));
        else
            add("text-align", QStringLiteral("left"));
        return attributes;
    }

    // QAccessibleEditableTextInterface: edits as a paste makes them.

    void deleteText(int start, int end) override { m_logical->replaceLogicalRange(start, end, {}); }

    void insertText(int offset, const QString &text) override
    {
        m_logical->replaceLogicalRange(offset, offset, text);
    }

    void replaceText(int start, int end, const QString &text) override
    {
        m_logical->replaceLogicalRange(start, end, text);
    }

private:
    QPlainTextEdit *area() const { return static_cast<QPlainTextEdit *>(widget()); }
    const TextBlocks::JointIndex &joints() const { return m_logical->joints(); }
    QTextDocument *document() const { return area()->document(); }
    int lastPosition() const { return document()->characterCount() - 1; }
    int logical(int position) const { return joints().logicalPosition(position); }
    int documentPosition(int offset) const
    {
        return joints().documentPosition(std::clamp(offset, 0, characterCount()));
    }

    QString textNear(Side side, int offset, QAccessible::TextBoundaryType type, int *start,
                     int *end) const
    {
        *start = *end = -1;
        const int count = characterCount();
        // IAccessible2 asks for -1 as the end and -2 as the caret.
        if (offset == -1)
            offset = count;
        else if (offset == -2)
            offset = cursorPosition();
        if (offset < 0 || offset > count)
            return {};
        switch (type) {
        case QAccessible::WordBoundary:
            return wordNear(side, offset, start, end);
        case QAccessible::LineBoundary:
            return rowNear(side, offset, start, end);
        case QAccessible::ParagraphBoundary:
            return lineNear(side, offset, start, end);
        case QAccessible::NoBoundary:
            if (side != Side::At)
                return {};
            *start = 0;
            *end = count;
            return text(0, count);
        default:
            break;
        }
        // Qt's rules loop for ever looking for the end of a word or sentence at the end of the
        // text: nothing is there, and before it is the last one.
        if (offset == count && type != QAccessible::CharBoundary) {
            if (side == Side::Before && count > 0)
                return textNear(Side::At, count - 1, type, start, end);
            if (side == Side::At)
                *start = *end = count;
            return {};
        }
        // Characters and sentences: Qt's rules on the text around the offset, read further
        // while what they find reaches the edge of what was read, where they would see an end
        // that is not there.
        for (qint64 reach = kReach;; reach *= 4) {
            const int from = int(std::max<qint64>(0, offset - reach));
            const int to = int(std::min<qint64>(count, offset + reach));
            const StringReading piece(text(from, to));
            QString found;
            switch (side) {
            case Side::Before:
                found = piece.textBeforeOffset(offset - from, type, start, end);
                break;
            case Side::At: found = piece.textAtOffset(offset - from, type, start, end); break;
            case Side::After: found = piece.textAfterOffset(offset - from, type, start, end); break;
            }
            // Nothing found (-1) may also lie beyond the edge.
            const bool cut = (from > 0 && *start <= 0)
                || (to < count && (*end < 0 || *end >= to - from));
            if (cut)
                continue;
            if (*start >= 0) {
                *start += from;
                *end += from;
            }
            return found;
        }
    }

    // The word around `offset` as Qt's interface for a plain text area finds it: by a cursor's
    // moves to the start and to the end of a word, in a block that holds the line. The cursor
    // moves here in a document of its own that holds the piece of the line around the offset
    // up to a space on either side, or to the line's end, which no word crosses: a word is
    // whole whatever its length, and read across the joints in it. [first, second).
    std::pair<int, int> wordAround(int offset) const
    {
        const int lineStart = 0;
        const int lineEnd = characterCount();
        // Two characters beyond the space, for the rules that look past a boundary. The text
        // is read around the offset, and further while no space shows: a line of megabytes is
        // not read for each word.
        constexpr int kContext = 2;
        int from = offset;
        int to = offset;
        for (int reach = kReach;; reach *= 4) {
            const int readFrom = std::max(lineStart, offset - reach);
            const int readTo = std::min(lineEnd, offset + reach);
            const QString read = text(readFrom, readTo);
            from = offset;
            while (from > readFrom && !read.at(from - 1 - readFrom).isSpace())
                --from;
            to = offset;
            while (to < readTo && !read.at(to - readFrom).isSpace())
                ++to;
            if ((from > readFrom || readFrom == lineStart) && (to < readTo || readTo == lineEnd))
                break;
        }
        from = std::max(lineStart, from - kContext);
        to = std::min(lineEnd, to + kContext);
        QTextDocument piece(text(from, to));
        QTextCursor cursor(&piece);
        cursor.setPosition(offset - from);
        cursor.movePosition(QTextCursor::StartOfWord);
        const int first = cursor.position();
        cursor.movePosition(QTextCursor::EndOfWord);
        return {from + first, from + cursor.position()};
    }

    // Words as Qt's interface for a plain text area reads them: the one before is the word
    // just before this one's start (the first word's is the word itself), the one after the
    // word at this one's end.
    QString wordNear(Side side, int offset, int *start, int *end) const
    {
        auto [first, last] = wordAround(offset);
        if (side == Side::Before && first > 0)
            std::tie(first, last) = wordAround(first - 1);
        else if (side == Side::After)
            std::tie(first, last) = wordAround(last);
        *start = first;
        *end = last;
        return text(first, last);
    }

    // The line around `offset`, between line breaks: [first, second) without its LF.
    std::pair<int, int> lineAround(int offset) const
    {
        const int position = documentPosition(offset);
        QTextBlock block = document()->findBlock(position);
        int at = position - block.position();
        int first = -1;
        for (;;) {
            const qsizetype separator =
                at > 0 ? block.text().lastIndexOf(QChar::LineSeparator, at - 1) : -1;
            if (separator >= 0) {
                first = block.position() + int(separator) + 1;
                break;
            }
            if (!TextBlocks::isJoint(block)) {
                first = block.position();
                break;
            }
            block = block.previous();
            at = block.length() - 1;
        }
        block = document()->findBlock(position);
        at = position - block.position();
        int last = -1;
        for (;;) {
            const qsizetype separator = block.text().indexOf(QChar::LineSeparator, at);
            if (separator >= 0) {
                last = block.position() + int(separator);
                break;
            }
            if (!TextBlocks::isJoint(block.next())) {
                last = block.position() + block.length() - 1;
                break;
            }
            block = block.next();
            at = 0;
        }
        return {logical(first), logical(last)};
    }

    // Lines as Qt's default rule reads them: with the LF that ends them.
    QString lineNear(Side side, int offset, int *start, int *end) const
    {
        const int count = characterCount();
        auto [first, last] = lineAround(offset);
        if (side == Side::Before) {
            if (first == 0)
                return {};
            std::tie(first, last) = lineAround(first - 1);
        } else if (side == Side::After) {
            if (last >= count)
                return {};
            std::tie(first, last) = lineAround(last + 1);
        }
        *start = first;
        *end = std::min(count, last + 1);
        return text(*start, *end);
    }

    // The row on screen around a document position: [first, second) in document positions.
    std::pair<int, int> rowAround(int position) const
    {
        const QTextBlock block = document()->findBlock(position);
        const int blockEnd = block.position() + block.length() - 1;
        // Lays the block out, if it was not shown yet.
        document()->documentLayout()->blockBoundingRect(block);
        const QTextLayout *layout = block.layout();
        QTextLine row = layout ? layout->lineForTextPosition(position - block.position())
                               : QTextLine();
        if (!row.isValid() && layout && layout->lineCount() > 0)
            row = layout->lineAt(layout->lineCount() - 1);
        if (!row.isValid())
            return {block.position(), blockEnd};
        const int first = block.position() + row.textStart();
        return {first, std::min(blockEnd, first + row.textLength())};
    }

    // Rows as Qt's interface reads them: as on screen, without the LF that ends a line.
    QString rowNear(Side side, int offset, int *start, int *end) const
    {
        auto [first, last] = rowAround(documentPosition(offset));
        if (side == Side::Before) {
            if (first == 0)
                return {};
            std::tie(first, last) = rowAround(first - 1);
        } else if (side == Side::After) {
            // The next row starts where this one ends, or after the block's boundary.
            const int next = last + (document()->findBlock(last).position()
                                             + document()->findBlock(last).length() - 1
                                         == last
                                     ? 1
                                     : 0);
            if (next > lastPosition())
                return {};
            std::tie(first, last) = rowAround(next);
        }
        *start = logical(first);
        *end = logical(last);
        return text(*start, *end);
    }

    LogicalTextArea *const m_logical;
};

QAccessibleInterface *textAreaFactory(const QString &className, QObject *object)
{
    if (className != QLatin1String("PlainTextArea") || !object || !object->isWidgetType())
        return nullptr;
    auto *area = qobject_cast<QPlainTextEdit *>(object);
    auto *logical = dynamic_cast<LogicalTextArea *>(object);
    if (!area || !logical)
        return nullptr;
    return new TextAreaInterface(area, logical);
}

} // namespace

void installTextAreaAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(textAreaFactory);
        installTextEventTranslation();
        return true;
    }();
    Q_UNUSED(installed)
}
