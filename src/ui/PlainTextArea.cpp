// SPDX-License-Identifier: MIT

#include "PlainTextArea.h"

#include "Application.h"
#include "TextAreaAccessibility.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QStyleHints>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <limits>
#include <exception>
#include <memory>
#include <new>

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
    return isWordCharacter(block.previous().text().back())
           && isWordCharacter(block.text().front());
}

// Moves `cursor` on by `word` while it stands at a joint inside a word, so that word moves
// and word deletion treat the word as one.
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

} // namespace

PlainTextArea::PlainTextArea(QWidget *parent)
    : QPlainTextEdit(parent)
{
    installTextAreaAccessibility();
    // Connected after Qt's own text control, which tells assistive technology of the change
    // first: the joint index still describes the text before the change then.
    connect(document(), &QTextDocument::contentsChange, this,
            [this](int position, int removed, int added) {
                m_joints.update(document(), position, removed, added);
                m_changeFrom = std::min(m_changeFrom, position);
                m_changeTo = std::max(m_changeTo, position + added);
            });
}

void PlainTextArea::setTextInBlocks(QString text)
{
    QTextDocument *const doc = document();
    const bool undoEnabled = doc->isUndoRedoEnabled();
    doc->setUndoRedoEnabled(false);
    QTextCursor cursor(doc);
    try {
        cursor.beginEditBlock();
        cursor.select(QTextCursor::Document);
        cursor.removeSelectedText();
        cursor.setBlockFormat(QTextBlockFormat());
        TextBlocks::insertBlocks(cursor, text, m_blockBound);
        cursor.endEditBlock();
    } catch (const std::bad_alloc &) {
        cursor.endEditBlock();
        clear();
        doc->setUndoRedoEnabled(undoEnabled);
        throw;
    }
    doc->setUndoRedoEnabled(undoEnabled);
    setTextCursor(QTextCursor(doc));
}

QString PlainTextArea::logicalText() const
{
    return TextBlocks::logicalText(document(), 0, document()->characterCount() - 1);
}

std::vector<std::string> PlainTextArea::lineList() const
{
    return TextBlocks::lineList(document());
}

QMimeData *PlainTextArea::createMimeDataFromSelection() const
{
    const QTextCursor cursor = textCursor();
    auto *mime = new QMimeData;
    mime->setText(TextBlocks::logicalText(document(), cursor.selectionStart(),
                                          cursor.selectionEnd()));
    return mime;
}

void PlainTextArea::insertFromMimeData(const QMimeData *source)
{
    if (isReadOnly() || !source->hasText())
        return;
    QString text;
    try {
        text = source->text();
        text.detach(); // insertBlocks() rewrites it
    } catch (const std::bad_alloc &) {
        Application::reportOutOfMemory(this);
        return;
    }
    // A selection is replaced here with its joint kept. In a drop Qt has removed the dragged
    // text before: that is mended first, while the blocks are as Qt's removal left them.
    QTextCursor cursor = textCursor();
    const bool done = editInBlocks(cursor, [&] {
        if (m_scope) {
            QTextCursor mending(document());
            m_scope->mendRemovedSelection(mending);
            m_scope->forgetSelection();
        }
        TextBlocks::insertBlocks(cursor, text, m_blockBound);
    });
    if (done)
        placeCaret(cursor);
}

// Qt's drop calls insertFromMimeData() inside an edit block of its own, and a document tells
// its layout of changes only when the outermost edit block ends: until then each block that
// the edit changed keeps the rows of its old text. setTextCursor() and ensureCursorVisible()
// look up the caret's row there, and QPlainTextEdit does not check that the row it finds
// exists. Inside a ChangeScope the caret is therefore placed when the scope ends, with every
// edit block closed.
void PlainTextArea::placeCaret(const QTextCursor &cursor)
{
    if (m_scope) {
        m_scope->placeCaretOnLeaving(cursor);
        return;
    }
    setTextCursor(cursor);
    ensureCursorVisible();
}

void PlainTextArea::replaceLogicalRange(int from, int to, const QString &text)
{
    if (isReadOnly())
        return;
    const int last = m_joints.logicalPosition(document()->characterCount() - 1);
    QTextCursor cursor(document());
    cursor.setPosition(documentPosition(std::clamp(from, 0, last)));
    cursor.setPosition(documentPosition(std::clamp(to, 0, last)), QTextCursor::KeepAnchor);
    QString copy = text;
    copy.detach(); // insertBlocks() rewrites it
    replaceInBlocks(cursor, std::move(copy));
}

// Replaces the cursor's selection with `text` in blocks, cut again around it, as one undo step;
// the cursor ends after the text. Running out of memory takes back what was done and tells the
// user (false).
bool PlainTextArea::replaceInBlocks(QTextCursor &cursor, QString text)
{
    return editInBlocks(cursor, [&] { TextBlocks::insertBlocks(cursor, text, m_blockBound); });
}

// Removes the cursor's selection, then lets `edit` change the text at the cursor, and cuts the
// blocks again around what changed, all as one undo step. Running out of memory takes back
// what was done and tells the user (false): an edit block left open would keep the joint index
// and the undo steps from ever hearing of later edits. Inside a ChangeScope that is left to the
// scope's end: Qt's drop has an edit block of its own open around this, which no undo may
// cross, and which Qt closes only when this returns.
bool PlainTextArea::editInBlocks(QTextCursor &cursor, const std::function<void()> &edit)
{
    const int undoSteps = document()->availableUndoSteps();
    cursor.beginEditBlock();
    try {
        TextBlocks::removeSelectedText(cursor);
        const int from = cursor.position();
        edit();
        QTextCursor cutting(document());
        TextBlocks::normalize(cutting, std::min(from, cursor.position()),
                              std::max(from, cursor.position()), m_blockBound);
        cursor.endEditBlock();
    } catch (const std::bad_alloc &) {
        cursor.endEditBlock();
        if (m_scope)
            m_scope->failed();
        else
            takeBackFailedEdit(undoSteps);
        return false;
    }
    return true;
}

// After memory ran out in an edit whose edit blocks are all closed: what was done of it goes
// again, as the one undo step it made, and cannot be redone either. The user is told.
void PlainTextArea::takeBackFailedEdit(int undoStepsBefore)
{
    QTextDocument *const doc = document();
    if (doc->availableUndoSteps() > undoStepsBefore) {
        doc->undo();
        doc->clearUndoRedoStacks(QTextDocument::RedoStack);
    }
    Application::reportOutOfMemory(this);
}

void PlainTextArea::keyPressEvent(QKeyEvent *event)
{
    if (!isReadOnly() && editInOneStep(event)) {
        event->accept();
        return;
    }
    const int positionBefore = textCursor().position();
    {
        const ChangeScope change(this, event->matches(QKeySequence::Undo)
                                           || event->matches(QKeySequence::Redo));
        QPlainTextEdit::keyPressEvent(event);
    }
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
    for (const auto &step : steps) {
        if (event->matches(step.forwardKey) || event->matches(step.backwardKey)) {
            stepOverJoint(positionBefore, step.mode, step.forward, step.backward);
            return;
        }
    }
    if (event->matches(QKeySequence::MoveToEndOfLine)) {
        // Qt's End stops before the space at which a row wraps, but not at the end of a
        // block: at a joint, typing would land at the start of the next row's word.
        QTextCursor cursor = textCursor();
        if (cursor.atBlockEnd() && !cursor.atBlockStart()
            && TextBlocks::isJoint(cursor.block().next())
            && document()->characterAt(cursor.position() - 1).isSpace()) {
            cursor.movePosition(QTextCursor::PreviousCharacter);
            setTextCursor(cursor);
        }
    }
}

// The edits that can join, split or overfill blocks are made here, each with the cutting that
// it needs as one undo step. QPlainTextEdit's own handling would record the cutting as a step
// of its own (an undo that seems to do nothing), and it cannot be wrapped in an edit block:
// it reads the layout before the block ends. Typing inside a block is left to Qt, which
// merges it into one step.
bool PlainTextArea::editInOneStep(QKeyEvent *event)
{
    QTextCursor cursor = textCursor();
    // A selection of joints alone holds no text: Backspace or Delete would remove nothing the
    // user can see.
    if (cursor.hasSelection()
        && logicalPosition(cursor.selectionStart()) == logicalPosition(cursor.selectionEnd())) {
        cursor.clearSelection();
        setTextCursor(cursor);
    }
    const bool selection = cursor.hasSelection();
    const bool backspace = event->key() == Qt::Key_Backspace
                           && !(event->modifiers() & ~Qt::ShiftModifier);
    const bool deleteKey = event->matches(QKeySequence::Delete);
    const bool deleteWord = event->matches(QKeySequence::DeleteStartOfWord)
                            || event->matches(QKeySequence::DeleteEndOfWord);
    // At most one character left: the block may go.
    const bool emptiesBlock = cursor.block().length() - 1 <= TextBlocks::kLongestCharacter;
    std::function<void()> change;
    if ((backspace || deleteKey || deleteWord) && selection) {
        change = [] {};
    } else if (backspace && (cursor.atBlockStart() || emptiesBlock)) {
        // At a joint: the character before it; else the line break.
        change = [&] {
            while (cursor.atBlockStart() && TextBlocks::isJoint(cursor.block()))
                cursor.movePosition(QTextCursor::PreviousCharacter);
            cursor.deletePreviousChar();
        };
    } else if (deleteKey && (cursor.atBlockEnd() || emptiesBlock)) {
        change = [&] {
            while (cursor.atBlockEnd() && TextBlocks::isJoint(cursor.block().next()))
                cursor.movePosition(QTextCursor::NextCharacter);
            cursor.deleteChar();
        };
    } else if (deleteWord) {
        const bool back = event->matches(QKeySequence::DeleteStartOfWord);
        change = [&, back] {
            // A word move from a joint may stop at its other side first.
            const auto word = back ? QTextCursor::PreviousWord : QTextCursor::NextWord;
            cursor.movePosition(word, QTextCursor::KeepAnchor);
            if (TextBlocks::logicalText(document(), cursor.selectionStart(),
                                        cursor.selectionEnd())
                    .isEmpty()) {
                cursor.movePosition(word, QTextCursor::KeepAnchor);
            }
            moveOnInsideWord(cursor, !back, word, QTextCursor::KeepAnchor);
            TextBlocks::removeSelectedText(cursor);
        };
    } else if (event->matches(QKeySequence::InsertParagraphSeparator)) {
        change = [&] { cursor.insertBlock(QTextBlockFormat()); };
    } else if (event->matches(QKeySequence::InsertLineSeparator)) {
        change = [&] { cursor.insertText(QString(QChar::LineSeparator)); };
    } else if (event->matches(QKeySequence::Cut) && selection) {
        copy();
        change = [] {};
    } else {
        const QString text = event->text();
        const bool typed = !text.isEmpty() && text.front().isPrint()
                           && !(event->modifiers() & Qt::ControlModifier);
        if (!typed || (!selection && cursor.block().length() - 1 + text.size() <= m_blockBound))
            return false;
        change = [&] { cursor.insertText(text); };
    }

    if (editInBlocks(cursor, change)) {
        setTextCursor(cursor);
        ensureCursorVisible();
    }
    return true;
}

void PlainTextArea::inputMethodEvent(QInputMethodEvent *event)
{
    const ChangeScope change(this);
    QPlainTextEdit::inputMethodEvent(event);
}

void PlainTextArea::dropEvent(QDropEvent *event)
{
    // A move removes the dragged text too, which can join two blocks into one too long.
    const ChangeScope change(this);
    QPlainTextEdit::dropEvent(event);
}

void PlainTextArea::mouseMoveEvent(QMouseEvent *event)
{
    // A drag that moves the selection to another widget removes it here.
    const ChangeScope change(this);
    const QTextCursor before = textCursor();
    QPlainTextEdit::mouseMoveEvent(event);
    if (m_dragUnit != DragUnit::None && (event->buttons() & Qt::LeftButton))
        extendByUnit(before, event->position());
}

// After a double or a triple click, Qt extends the selection from the word or block it
// selected itself: here a drag extends it from the whole word or line, over joints, by Qt's
// own rules for what is under the mouse. `before` is the selection before Qt's move.
void PlainTextArea::extendByUnit(const QTextCursor &before, const QPointF &mouse)
{
    const int at = cursorForPosition(mouse.toPoint()).position();
    const int start = m_unitSelection.selectionStart();
    const int end = m_unitSelection.selectionEnd();
    QTextCursor cursor(document());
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
        QTextCursor word(document());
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
            const QRect first = cursorRect(word);
            word.setPosition(wordEnd);
            const QRect last = cursorRect(word);
            bool over = mouse.x() >= first.x() && mouse.x() <= last.x();
            bool toStart = mouse.x() - first.x() < last.x() - mouse.x();
            if (first.top() != last.top()) {
                const QFontMetricsF metrics(font());
                const qreal width = metrics.horizontalAdvance(
                    TextBlocks::logicalText(document(), wordStart, wordEnd));
                word.setPosition(at);
                const qreal x = metrics.horizontalAdvance(
                                    TextBlocks::logicalText(document(), wordStart, at))
                                + mouse.x() - cursorRect(word).x();
                over = width <= viewport()->width() - 2 * document()->documentMargin();
                toStart = x < width - x;
            }
            if (over) {
                cursor.setPosition(at < m_unitSelection.position() ? end : start);
                cursor.setPosition(toStart ? wordStart : wordEnd, QTextCursor::KeepAnchor);
            } else {
                cursor = before;
            }
        }
    }
    if (cursor.anchor() != textCursor().anchor() || cursor.position() != textCursor().position())
        selectAsUser(cursor);
}

void PlainTextArea::contextMenuEvent(QContextMenuEvent *event)
{
    // QPlainTextEdit opens its menu without waiting for it, so that Cut or Delete would run
    // after the change is looked at; waiting for the menu keeps the chosen action inside it.
    // Its Undo and Redo are told from edits by the steps they leave.
    const std::unique_ptr<QMenu> menu(createStandardContextMenu(event->pos()));
    const ChangeScope change(this);
    menu->exec(event->globalPos());
}

// A move by one character or word that only crossed a joint moves on by one more, so that no
// press is spent on a stop that the user cannot see.
void PlainTextArea::stepOverJoint(int positionBefore, QTextCursor::MoveMode mode,
                                  QTextCursor::MoveOperation forward,
                                  QTextCursor::MoveOperation backward)
{
    QTextCursor cursor = textCursor();
    const auto crossedJointOnly = [&](int from, int to) {
        if (std::abs(to - from) != 1)
            return false;
        const QTextBlock later = document()->findBlock(std::max(from, to));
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
    if (moved)
        selectAsUser(cursor);
}

// Sets the cursor as a move of the user's sets it: with the X11 primary selection following
// the selection, as Qt's own moves and mouse selections have it (setTextCursor() alone does
// not), for a middle-click paste elsewhere.
void PlainTextArea::selectAsUser(const QTextCursor &cursor)
{
    setTextCursor(cursor);
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (cursor.hasSelection() && clipboard->supportsSelection())
        clipboard->setMimeData(createMimeDataFromSelection(), QClipboard::Selection);
}

// A double click selects the word, also where a joint lies inside it.
void PlainTextArea::mouseDoubleClickEvent(QMouseEvent *event)
{
    QPlainTextEdit::mouseDoubleClickEvent(event);
    m_doubleClickTime.start();
    m_doubleClickPoint = event->position().toPoint();
    const QTextCursor selected = textCursor();
    if (!selected.hasSelection())
        return;
    m_dragUnit = DragUnit::Word;
    m_unitSelection = selected;
    QTextCursor cursor(document());
    cursor.setPosition(selected.selectionStart());
    moveOnInsideWord(cursor, false, QTextCursor::StartOfWord, QTextCursor::MoveAnchor);
    const int start = cursor.position();
    cursor.setPosition(selected.selectionEnd());
    moveOnInsideWord(cursor, true, QTextCursor::EndOfWord, QTextCursor::MoveAnchor);
    if (start == selected.selectionStart() && cursor.position() == selected.selectionEnd())
        return;
    const int end = cursor.position();
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    m_unitSelection = cursor;
    selectAsUser(cursor);
}

// A triple click selects the line, as Qt's does the block under it: here the whole line, all
// of its blocks, with the line break after it.
void PlainTextArea::mousePressEvent(QMouseEvent *event)
{
    const bool tripleClick =
        event->button() == Qt::LeftButton && m_doubleClickTime.isValid()
        && !m_doubleClickTime.hasExpired(QGuiApplication::styleHints()->mouseDoubleClickInterval())
        && (event->position().toPoint() - m_doubleClickPoint).manhattanLength()
               < QGuiApplication::styleHints()->startDragDistance();
    m_doubleClickTime.invalidate();
    const QTextCursor before = textCursor();
    QPlainTextEdit::mousePressEvent(event);
    if (!tripleClick) {
        // Shift and a click after a double or triple click extends by its unit, as a drag.
        if (event->button() == Qt::LeftButton && event->modifiers() == Qt::ShiftModifier
            && m_dragUnit != DragUnit::None) {
            extendByUnit(before, event->position());
        } else {
            m_dragUnit = DragUnit::None;
        }
        return;
    }
    QTextBlock first = document()->findBlock(textCursor().selectionStart());
    while (TextBlocks::isJoint(first))
        first = first.previous();
    QTextBlock last = first;
    while (TextBlocks::isJoint(last.next()))
        last = last.next();
    QTextCursor cursor(document());
    cursor.setPosition(first.position());
    cursor.setPosition(last.position() + last.length() - 1, QTextCursor::KeepAnchor);
    if (last.next().isValid())
        cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    m_dragUnit = DragUnit::Line;
    m_unitSelection = cursor;
    selectAsUser(cursor);
}

PlainTextArea::ChangeScope::ChangeScope(PlainTextArea *area, bool undoOrRedoKey)
    : m_area(area)
    , m_outer(area->m_scope)
    , m_undoOrRedoKey(undoOrRedoKey)
    , m_undoSteps(area->document()->availableUndoSteps())
    , m_redoSteps(area->document()->availableRedoSteps())
{
    area->m_scope = this;
    area->m_changeFrom = std::numeric_limits<int>::max();
    area->m_changeTo = -1;
    // Where Qt's removal of this selection would leave the remaining block with the format of
    // the block where the selection ends (see TextBlocks::removeSelectedText()): the two ends
    // stay where they are whatever is inserted at them, and meet once the selection is gone.
    const QTextCursor cursor = area->textCursor();
    const QTextBlock first = area->document()->findBlock(cursor.selectionStart());
    if (cursor.hasSelection() && first.position() == cursor.selectionStart()
        && area->document()->findBlock(cursor.selectionEnd()) != first) {
        m_selectionStart = QTextCursor(area->document());
        m_selectionStart.setPosition(cursor.selectionStart());
        m_selectionStart.setKeepPositionOnInsert(true);
        m_selectionEnd = QTextCursor(area->document());
        m_selectionEnd.setPosition(cursor.selectionEnd());
        m_selectionEnd.setKeepPositionOnInsert(true);
        m_selectionStartJoint = TextBlocks::isJoint(first);
    }
}

// Whether the selection is gone and left its block with the wrong joint mark. Looked at once:
// after that the blocks may be cut anew, and the block at the selection's start another one.
bool PlainTextArea::ChangeScope::removalLostJoint()
{
    const bool lost = !m_selectionStart.isNull()
                      && m_selectionEnd.position() == m_selectionStart.position()
                      && m_selectionStart.atBlockStart()
                      && TextBlocks::isJoint(m_selectionStart.block()) != m_selectionStartJoint;
    if (!lost)
        forgetSelection();
    return lost;
}

void PlainTextArea::ChangeScope::mendRemovedSelection(QTextCursor &cursor)
{
    if (!removalLostJoint())
        return;
    cursor.setPosition(m_selectionStart.position());
    TextBlocks::setJoint(cursor, m_selectionStartJoint);
    forgetSelection();
}

// After an undo or a redo the text is as it was after or before an edit: cutting it again
// would add a step that throws the redo steps away. An undo moves a step from the undo steps
// to the redo steps. A redo moves one back, and so does an edit made with redo steps left,
// which drops them all: a redo is told by the steps only while redo steps remain after it, and
// else by its key. (After the last redo from the context menu the cutting may add a step, but
// no redo step is left to lose.)
bool PlainTextArea::ChangeScope::undoneOrRedone() const
{
    const QTextDocument *const document = m_area->document();
    const int undo = document->availableUndoSteps();
    const int redo = document->availableRedoSteps();
    const bool undone = undo < m_undoSteps && redo > m_redoSteps;
    const bool redone = redo > 0 && redo < m_redoSteps;
    return m_undoOrRedoKey || undone || redone;
}

PlainTextArea::ChangeScope::~ChangeScope()
{
    leave();
}

void PlainTextArea::ChangeScope::recut()
{
    if (m_area->m_changeTo < m_area->m_changeFrom || undoneOrRedone())
        return;
    QTextDocument *const document = m_area->document();
    const int last = document->characterCount() - 1;
    const int from = std::clamp(m_area->m_changeFrom, 0, last);
    const int to = std::clamp(m_area->m_changeTo, from, last);
    if (!removalLostJoint() && TextBlocks::isNormal(document, from, to, m_area->m_blockBound))
        return;
    QTextCursor cursor(document);
    cursor.joinPreviousEditBlock();
    try {
        mendRemovedSelection(cursor);
        TextBlocks::normalize(cursor, from, to, m_area->m_blockBound);
    } catch (const std::bad_alloc &) {
        cursor.endEditBlock();
        throw;
    }
    cursor.endEditBlock();
}

void PlainTextArea::ChangeScope::leave()
{
    m_area->m_scope = m_outer;
    // Leaving because of an exception: what Qt left is not looked at.
    if (std::uncaught_exceptions() > m_exceptions)
        return;
    if (!m_failed) {
        try {
            recut();
        } catch (const std::bad_alloc &) {
            m_failed = true;
        }
    }
    if (m_failed)
        m_area->takeBackFailedEdit(m_undoSteps);
    else if (!m_caret.isNull())
        m_area->placeCaret(m_caret);
}
