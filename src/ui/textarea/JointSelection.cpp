// SPDX-License-Identifier: MIT

#include "JointSelection.h"

#include "TextBlocks.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QStyleHints>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <cstdlib>

namespace {

bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c.isMark() || c == u'_';
}

// Whether `block` continues a line inside a word: a line without spaces (base64, a web
// address) has to be cut somewhere, and the user sees one word there.
bool jointInsideWord(const QTextBlock &block)
{
    if (!TextBlocks::isJoint(block) || block.length() <= 1 || block.previous().length() <= 1)
        return false;
    const QTextDocument *const document = block.document();
    return isWordCharacter(document->characterAt(block.position() - 2))
           && isWordCharacter(document->characterAt(block.position()));
}

} // namespace

void moveOnInsideWord(QTextCursor &cursor, bool forward, QTextCursor::MoveOperation word,
                      QTextCursor::MoveMode mode)
{
    for (;;) {
        QTextBlock joint;
        if (forward && cursor.atBlockEnd())
            joint = cursor.block().next();
        else if (!forward && cursor.atBlockStart())
            joint = cursor.block();
        if (!jointInsideWord(joint))
            return;
        cursor.movePosition(forward ? QTextCursor::NextCharacter : QTextCursor::PreviousCharacter,
                            mode);
        cursor.movePosition(word, mode);
    }
}


namespace {

// A move by one character or word that only crossed a joint moves on by one more, so that no
// press is spent on a stop that the user cannot see.
std::optional<QTextCursor> stepOverJoint(QTextCursor cursor, int positionBefore,
                                         QTextCursor::MoveMode mode,
                                         QTextCursor::MoveOperation forward,
                                         QTextCursor::MoveOperation backward)
{
    const QTextDocument *const document = cursor.document();
    const auto crossedJointOnly = [&](int from, int to) {
        if (std::abs(to - from) != 1)
            return false;
        const QTextBlock later = document->findBlock(std::max(from, to));
        return later.position() == std::max(from, to) && TextBlocks::isJoint(later);
    };
    int from = positionBefore;
    bool moved = false;
    while (crossedJointOnly(from, cursor.position())) {
        from = cursor.position();
        if (!cursor.movePosition(cursor.position() > positionBefore ? forward : backward, mode))
            break;
        moved = true;
    }
    if (forward == QTextCursor::NextWord && cursor.position() != positionBefore) {
        const int stop = cursor.position();
        const bool ahead = stop > positionBefore;
        moveOnInsideWord(cursor, ahead, ahead ? forward : backward, mode);
        moved = moved || cursor.position() != stop;
    }
    if (!moved)
        return std::nullopt;
    return cursor;
}

} // namespace

JointSelection::JointSelection(QPlainTextEdit *area)
    : m_area(area)
{
}

std::optional<QTextCursor> JointSelection::afterKey(const QKeyEvent *event,
                                                    int positionBefore) const
{
    // A move by one character or word that only reached a joint goes on over it.
    using Move = QTextCursor;
    static const struct
    {
        QKeySequence::StandardKey forwardKey;
        QKeySequence::StandardKey backwardKey;
        Move::MoveMode mode;
        Move::MoveOperation forward;
        Move::MoveOperation backward;
    } steps[] = {
        {QKeySequence::MoveToNextChar, QKeySequence::MoveToPreviousChar, Move::MoveAnchor,
         Move::NextCharacter, Move::PreviousCharacter},
        {QKeySequence::SelectNextChar, QKeySequence::SelectPreviousChar, Move::KeepAnchor,
         Move::NextCharacter, Move::PreviousCharacter},
        {QKeySequence::MoveToNextWord, QKeySequence::MoveToPreviousWord, Move::MoveAnchor,
         Move::NextWord, Move::PreviousWord},
        {QKeySequence::SelectNextWord, QKeySequence::SelectPreviousWord, Move::KeepAnchor,
         Move::NextWord, Move::PreviousWord},
    };
    QTextCursor cursor = m_area->textCursor();
    for (const auto &step : steps) {
        if (event->matches(step.forwardKey) || event->matches(step.backwardKey))
            return stepOverJoint(cursor, positionBefore, step.mode, step.forward, step.backward);
    }
    if (event->matches(QKeySequence::MoveToEndOfLine)) {
        // Qt's End stops before the space at which a row wraps, but not at the end of a
        // block: at a joint, typing would land at the start of the next row's word.
        if (cursor.atBlockEnd() && !cursor.atBlockStart()
            && TextBlocks::isJoint(cursor.block().next())
            && m_area->document()->characterAt(cursor.position() - 1).isSpace()) {
            cursor.movePosition(QTextCursor::PreviousCharacter);
            return cursor;
        }
    }
    return std::nullopt;
}

// A double click selects the word, also where a joint lies inside it.
std::optional<QTextCursor> JointSelection::afterDoubleClick(const QMouseEvent *event)
{
    m_doubleClickTime.start();
    m_doubleClickPoint = event->position().toPoint();
    const QTextCursor selected = m_area->textCursor();
    if (!selected.hasSelection())
        return std::nullopt;
    m_dragUnit = DragUnit::Word;
    m_unitSelection = selected;
    QTextCursor cursor(m_area->document());
    cursor.setPosition(selected.selectionStart());
    moveOnInsideWord(cursor, false, QTextCursor::StartOfWord, QTextCursor::MoveAnchor);
    const int start = cursor.position();
    cursor.setPosition(selected.selectionEnd());
    moveOnInsideWord(cursor, true, QTextCursor::EndOfWord, QTextCursor::MoveAnchor);
    if (start == selected.selectionStart() && cursor.position() == selected.selectionEnd())
        return std::nullopt;
    const int end = cursor.position();
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    m_unitSelection = cursor;
    return cursor;
}

bool JointSelection::beforePress(const QMouseEvent *event)
{
    const QStyleHints *const hints = QGuiApplication::styleHints();
    const bool tripleClick =
        event->button() == Qt::LeftButton && m_doubleClickTime.isValid()
        && !m_doubleClickTime.hasExpired(hints->mouseDoubleClickInterval())
        && (event->position().toPoint() - m_doubleClickPoint).manhattanLength()
               < hints->startDragDistance();
    m_doubleClickTime.invalidate();
    return tripleClick;
}

// A triple click selects the line, as Qt's does the block under it: here the whole line, all
// of its blocks, with the line break after it. Shift and a click after a double or triple
// click extends by its word or line, as a drag does.
std::optional<QTextCursor> JointSelection::afterPress(const QMouseEvent *event, bool tripleClick,
                                                      const QTextCursor &before)
{
    if (!tripleClick) {
        if (event->button() == Qt::LeftButton && event->modifiers() == Qt::ShiftModifier
            && m_dragUnit != DragUnit::None) {
            return extendedByUnit(before, event->position());
        }
        m_dragUnit = DragUnit::None;
        return std::nullopt;
    }
    const QTextDocument *const document = m_area->document();
    QTextBlock first = document->findBlock(m_area->textCursor().selectionStart());
    while (TextBlocks::isJoint(first))
        first = first.previous();
    QTextBlock last = first;
    while (TextBlocks::isJoint(last.next()))
        last = last.next();
    QTextCursor cursor(m_area->document());
    cursor.setPosition(first.position());
    cursor.setPosition(last.position() + last.length() - 1, QTextCursor::KeepAnchor);
    if (last.next().isValid())
        cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    m_dragUnit = DragUnit::Line;
    m_unitSelection = cursor;
    return cursor;
}

std::optional<QTextCursor> JointSelection::afterMove(const QMouseEvent *event,
                                                     const QTextCursor &before) const
{
    if (m_dragUnit == DragUnit::None || !(event->buttons() & Qt::LeftButton))
        return std::nullopt;
    return extendedByUnit(before, event->position());
}

// The width of the word [start, end) on one row. A word may be a whole line of megabytes (no
// spaces in it): it is measured once for all the moves of a drag, not on every move.
qreal JointSelection::wordWidth(const QFontMetricsF &metrics, int start, int end) const
{
    const int revision = m_area->document()->revision();
    if (m_measured.start != start || m_measured.end != end || m_measured.revision != revision
        || m_measured.font != m_area->font()) {
        m_measured = {start, end, revision, m_area->font(),
                      metrics.horizontalAdvance(
                          TextBlocks::logicalText(m_area->document(), start, end))};
    }
    return m_measured.width;
}

// After a double or a triple click, Qt extends the selection from the word or block it
// selected itself: here a drag extends it from the whole word or line, over joints, by Qt's
// own rules for what is under the mouse. `before` is the selection before Qt's move.
QTextCursor JointSelection::extendedByUnit(const QTextCursor &before, const QPointF &mouse) const
{
    const int at = m_area->cursorForPosition(mouse.toPoint()).position();
    const int start = m_unitSelection.selectionStart();
    const int end = m_unitSelection.selectionEnd();
    QTextCursor cursor(m_area->document());
    if (at >= start && at <= end) {
        cursor = m_unitSelection;
    } else if (m_dragUnit == DragUnit::Line) {
        cursor.setPosition(at < end ? end : start);
        cursor.setPosition(at, QTextCursor::KeepAnchor);
        if (at < end) {
            cursor.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
            while (TextBlocks::isJoint(cursor.block()) && cursor.atBlockStart()) {
                cursor.movePosition(QTextCursor::PreviousBlock, QTextCursor::KeepAnchor);
                cursor.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
            }
        } else {
            cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
            while (TextBlocks::isJoint(cursor.block().next())) {
                cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
                cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
            }
            cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
        }
    } else {
        // The word under the mouse, whole; none under it (a space): the selection stays.
        QTextCursor word(m_area->document());
        word.setPosition(at);
        word.movePosition(QTextCursor::StartOfWord);
        moveOnInsideWord(word, false, QTextCursor::StartOfWord, QTextCursor::MoveAnchor);
        const int wordStart = word.position();
        word.movePosition(QTextCursor::EndOfWord);
        moveOnInsideWord(word, true, QTextCursor::EndOfWord, QTextCursor::MoveAnchor);
        const int wordEnd = word.position();
        if (wordEnd == wordStart) {
            cursor = before;
        } else {
            // Qt goes to the end of the word nearer the mouse, and only while the mouse is over
            // the word and the word on one row. Across a joint the word is measured as if on
            // one row, as a plain area shows it if it is not wider than the area.
            word.setPosition(wordStart);
            const QRect first = m_area->cursorRect(word);
            word.setPosition(wordEnd);
            const QRect last = m_area->cursorRect(word);
            bool over = mouse.x() >= first.x() && mouse.x() <= last.x();
            bool toStart = mouse.x() - first.x() < last.x() - mouse.x();
            if (first.top() != last.top()) {
                const QFontMetricsF metrics(m_area->font());
                const qreal width = wordWidth(metrics, wordStart, wordEnd);
                over = width <= m_area->viewport()->width() - 2 * m_area->document()->documentMargin();
                if (over) {
                    word.setPosition(at);
                    const qreal x = metrics.horizontalAdvance(
                                        TextBlocks::logicalText(m_area->document(), wordStart, at))
                                    + mouse.x() - m_area->cursorRect(word).x();
                    toStart = x < width - x;
                }
            }
            if (over) {
                cursor.setPosition(at < m_unitSelection.position() ? end : start);
                cursor.setPosition(toStart ? wordStart : wordEnd, QTextCursor::KeepAnchor);
            } else {
                cursor = before;
            }
        }
    }
    return cursor;
}

