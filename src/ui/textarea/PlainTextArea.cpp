// SPDX-License-Identifier: MIT

#include "PlainTextArea.h"

#include "Application.h"
#include "TextAreaAccessibility.h"
#include "TextBlocks.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <functional>
#include <memory>
#include <new>

namespace {

// Whether a key types its text, by the rule QWidgetTextControl (QInputControl) keeps for a
// plain area: formatting characters (ZWJ, RLM) whatever the modifiers, else nothing with Ctrl
// or Ctrl+Shift (AltGr, Ctrl+Alt, does type), and then printable characters, private use
// ones, surrogate pairs and Tab.
bool isTyping(const QKeyEvent *event)
{
    const QString text = event->text();
    if (text.isEmpty())
        return false;
    const QChar c = text.front();
    if (c.category() == QChar::Other_Format)
        return true;
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (modifiers == Qt::ControlModifier || modifiers == (Qt::ShiftModifier | Qt::ControlModifier))
        return false;
    return c.isPrint() || c.category() == QChar::Other_PrivateUse
        || (c.isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate()) || c == u'\t';
}

} // namespace

PlainTextArea::PlainTextArea(QWidget *parent)
    : QPlainTextEdit(parent)
{
    installTextAreaAccessibility();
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
        TextBlocks::insertBlocks(cursor, text, blockBound());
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
    QTextCursor cursor = textCursor();
    // A paste is one edit block, as in a plain area: typing just after it joins its step.
    const EditTracking::Command command{EditTracking::Command::Kind::Insertion,
                                        logicalPosition(cursor.selectionStart()), 0, true};
    const bool done = m_tracking.editInBlocks(
        cursor,
        [&] {
            m_tracking.mendRemovedSelection();
            TextBlocks::insertBlocks(cursor, text, blockBound());
        },
        command);
    if (done)
        m_tracking.placeCaret(cursor);
}

void PlainTextArea::replaceLogicalRange(int from, int to, const QString &text)
{
    if (isReadOnly())
        return;
    const int last = logicalPosition(document()->characterCount() - 1);
    QTextCursor cursor(document());
    cursor.setPosition(documentPosition(std::clamp(from, 0, last)));
    cursor.setPosition(documentPosition(std::clamp(to, 0, last)), QTextCursor::KeepAnchor);
    QString copy = text;
    copy.detach(); // insertBlocks() rewrites it
    m_tracking.editInBlocks(cursor, [&] { TextBlocks::insertBlocks(cursor, copy, blockBound()); });
}

void PlainTextArea::keyPressEvent(QKeyEvent *event)
{
    if (!isReadOnly() && editInOneStep(event)) {
        event->accept();
        return;
    }
    const int positionBefore = textCursor().position();
    {
        const EditTracking::Scope change(m_tracking);
        QPlainTextEdit::keyPressEvent(event);
    }
    const std::optional<QTextCursor> moved = m_selection.afterKey(event, positionBefore);
    if (moved && event->matches(QKeySequence::MoveToEndOfLine))
        setTextCursor(*moved);
    else
        selectAsUser(moved);
}

// The edits that can join, split or overfill blocks are made here, each with the cutting that
// it needs in its undo step. QPlainTextEdit's own handling would record the cutting as a step
// of its own (an undo that seems to do nothing), and it cannot be wrapped in an edit block:
// it reads the layout before the block ends. Typing, Backspace and Delete are made here
// wherever they are, so that the steps they make merge as a plain area merges them.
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
        && !(event->modifiers() & ~(Qt::ShiftModifier | Qt::GroupSwitchModifier));
    const bool deleteKey = event->matches(QKeySequence::Delete);
    const bool deleteWord = event->matches(QKeySequence::DeleteStartOfWord)
                            || event->matches(QKeySequence::DeleteEndOfWord);
    using Command = EditTracking::Command;
    Command command;
    std::function<void()> change;
    if ((backspace || deleteKey || deleteWord) && selection) {
        change = [] {};
    } else if (backspace || deleteKey) {
        // Every Backspace and Delete is made here, so that those a plain area merges into one
        // undo step are one step here too, joints or not.
        const std::optional<std::pair<int, int>> removed = characterToRemove(cursor, deleteKey);
        if (!removed)
            return true;
        const auto [from, to] = *removed;
        const bool lineBreak = document()->findBlock(from) != document()->findBlock(to);
        command = {lineBreak ? Command::Kind::Other : Command::Kind::Removal, logicalPosition(from),
                   logicalPosition(to)};
        change = [&, from, to] {
            cursor.setPosition(from);
            cursor.setPosition(to, QTextCursor::KeepAnchor);
            TextBlocks::removeSelectedText(cursor);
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
    } else if (event->matches(QKeySequence::Cut) && selection) {
        copy();
        change = [] {};
    } else {
        // Typing, and Shift+Enter's U+2028, which a plain area records as typing too. All of it
        // is made here, so that what a plain area merges into one undo step is one step here.
        const bool lineSeparator = event->matches(QKeySequence::InsertLineSeparator);
        const QString text = lineSeparator ? QString(QChar::LineSeparator) : event->text();
        if (!lineSeparator && !isTyping(event))
            return false;
        const int from = logicalPosition(cursor.selectionStart());
        command = {Command::Kind::Insertion, from};
        change = [&, text] { cursor.insertText(text); };
    }

    if (m_tracking.editInBlocks(cursor, change, command))
        m_tracking.placeCaret(cursor);
    return true;
}

// The document positions of the character that Backspace (`forward` false) or Delete removes
// at `cursor`, as QTextCursor's deletePreviousChar() and deleteChar() pick it, with joints
// stepped over; none at the text's start or end.
std::optional<std::pair<int, int>> PlainTextArea::characterToRemove(const QTextCursor &cursor,
                                                                    bool forward) const
{
    QTextCursor probe = cursor;
    if (forward) {
        while (probe.atBlockEnd() && TextBlocks::isJoint(probe.block().next()))
            probe.movePosition(QTextCursor::NextCharacter);
        const int from = probe.position();
        if (!probe.movePosition(QTextCursor::NextCharacter))
            return std::nullopt;
        return std::pair{from, probe.position()};
    }
    while (probe.atBlockStart() && TextBlocks::isJoint(probe.block()))
        probe.movePosition(QTextCursor::PreviousCharacter);
    const int to = probe.position();
    if (to == 0)
        return std::nullopt;
    int from = to - 1;
    const QTextDocument *const doc = document();
    if (!probe.atBlockStart() && from > probe.block().position()
        && doc->characterAt(from).isLowSurrogate() && doc->characterAt(from - 1).isHighSurrogate())
        --from;
    return std::pair{from, to};
}

void PlainTextArea::inputMethodEvent(QInputMethodEvent *event)
{
    const EditTracking::Scope change(m_tracking);
    QPlainTextEdit::inputMethodEvent(event);
}

void PlainTextArea::dropEvent(QDropEvent *event)
{
    // A move removes the dragged text too, which can join two blocks into one too long.
    const EditTracking::Scope change(m_tracking, true);
    QPlainTextEdit::dropEvent(event);
}

void PlainTextArea::mouseMoveEvent(QMouseEvent *event)
{
    // A drag that moves the selection to another widget removes it here.
    const EditTracking::Scope change(m_tracking);
    const QTextCursor before = textCursor();
    QPlainTextEdit::mouseMoveEvent(event);
    selectAsUser(m_selection.afterMove(event, before), View::Keep);
}

void PlainTextArea::mousePressEvent(QMouseEvent *event)
{
    const bool tripleClick = m_selection.beforePress(event);
    const QTextCursor before = textCursor();
    QPlainTextEdit::mousePressEvent(event);
    selectAsUser(m_selection.afterPress(event, tripleClick, before));
}

void PlainTextArea::mouseDoubleClickEvent(QMouseEvent *event)
{
    QPlainTextEdit::mouseDoubleClickEvent(event);
    selectAsUser(m_selection.afterDoubleClick(event), View::Keep);
}

void PlainTextArea::contextMenuEvent(QContextMenuEvent *event)
{
    // QPlainTextEdit opens its menu without waiting for it, so that Cut or Delete would run
    // after the change is looked at; waiting for the menu keeps the chosen action inside it.
    const std::unique_ptr<QMenu> menu(createStandardContextMenu(event->pos()));
    const EditTracking::Scope change(m_tracking);
    menu->exec(event->globalPos());
}

// Sets the cursor as a move of the user's sets it: with the X11 primary selection following
// the selection, as Qt's own moves and mouse selections have it (setTextCursor() alone does
// not), for a middle-click paste elsewhere. Nothing to set: nothing is done. After a double
// click or in a drag the view stays where it is, as Qt leaves it there: setTextCursor() would
// scroll to the end of a word that reaches past the view.
void PlainTextArea::selectAsUser(const std::optional<QTextCursor> &cursor, View view)
{
    if (!cursor || (cursor->anchor() == textCursor().anchor()
                    && cursor->position() == textCursor().position()))
        return;
    const int vertical = verticalScrollBar()->value();
    const int horizontal = horizontalScrollBar()->value();
    setTextCursor(*cursor);
    if (view == View::Keep) {
        verticalScrollBar()->setValue(vertical);
        horizontalScrollBar()->setValue(horizontal);
    }
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (cursor->hasSelection() && clipboard->supportsSelection())
        clipboard->setMimeData(createMimeDataFromSelection(), QClipboard::Selection);
}
