#include "PlainTextArea.h"

#include <QKeyEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <new>

PlainTextArea::PlainTextArea(QWidget *parent)
    : QPlainTextEdit(parent)
{
    connect(document(), &QTextDocument::contentsChange, this,
            [this](int position, int, int added) {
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

void PlainTextArea::reportOutOfMemory(QWidget *parent)
{
    QMessageBox::warning(parent, tr("Nedostatek paměti"),
                         tr("Text je příliš velký pro dostupnou paměť."));
}

QMimeData *PlainTextArea::createMimeDataFromSelection() const
{
    const QTextCursor cursor = textCursor();
    auto *data = new QMimeData;
    data->setText(TextBlocks::logicalText(document(), cursor.selectionStart(),
                                          cursor.selectionEnd()));
    return data;
}

void PlainTextArea::insertFromMimeData(const QMimeData *source)
{
    if (isReadOnly() || !source->hasText())
        return;
    QString text;
    try {
        text = source->text();
    } catch (const std::bad_alloc &) {
        reportOutOfMemory(this);
        return;
    }
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    try {
        cursor.removeSelectedText();
        const int from = cursor.position();
        TextBlocks::insertBlocks(cursor, text, m_blockBound);
        TextBlocks::normalize(cursor, from, cursor.position(), m_blockBound);
        cursor.endEditBlock();
    } catch (const std::bad_alloc &) {
        // What was inserted so far goes again, as one undo step.
        cursor.endEditBlock();
        document()->undo();
        reportOutOfMemory(this);
        return;
    }
    setTextCursor(cursor);
    ensureCursorVisible();
}

void PlainTextArea::keyPressEvent(QKeyEvent *event)
{
    const bool backspace = event->key() == Qt::Key_Backspace
                           && !(event->modifiers() & ~Qt::ShiftModifier);
    if ((backspace || event->matches(QKeySequence::Delete)) && !isReadOnly()
        && deleteAcrossJoint(backspace)) {
        event->accept();
        return;
    }

    const int positionBefore = textCursor().position();
    beginChange();
    QPlainTextEdit::keyPressEvent(event);
    if (event->matches(QKeySequence::MoveToNextChar)
        || event->matches(QKeySequence::MoveToPreviousChar)) {
        stepOverJoint(positionBefore, QTextCursor::MoveAnchor);
    } else if (event->matches(QKeySequence::SelectNextChar)
               || event->matches(QKeySequence::SelectPreviousChar)) {
        stepOverJoint(positionBefore, QTextCursor::KeepAnchor);
    } else if (event->matches(QKeySequence::InsertParagraphSeparator)
               && TextBlocks::isJoint(textCursor().block())) {
        // The new block took the format of the block it was split from: it starts a line.
        QTextCursor cursor = textCursor();
        cursor.joinPreviousEditBlock();
        QTextBlockFormat format = cursor.blockFormat();
        format.clearProperty(TextBlocks::kJointProperty);
        cursor.setBlockFormat(format);
        cursor.endEditBlock();
    }
    normalizeChange();
}

void PlainTextArea::inputMethodEvent(QInputMethodEvent *event)
{
    beginChange();
    QPlainTextEdit::inputMethodEvent(event);
    normalizeChange();
}

void PlainTextArea::dropEvent(QDropEvent *event)
{
    // A move removes the dragged text too, which can join two blocks into one too long.
    beginChange();
    QPlainTextEdit::dropEvent(event);
    normalizeChange();
}

void PlainTextArea::contextMenuEvent(QContextMenuEvent *event)
{
    beginChange();
    QPlainTextEdit::contextMenuEvent(event);
    normalizeChange();
}

// Backspace at the start of a block that continues a line, or Delete at the end of a block
// that the next one continues, would only remove the joint; the user means the character
// beyond it.
bool PlainTextArea::deleteAcrossJoint(bool backward)
{
    QTextCursor cursor = textCursor();
    if (cursor.hasSelection())
        return false;
    const auto atJoint = [&] {
        return backward ? cursor.atBlockStart() && TextBlocks::isJoint(cursor.block())
                        : cursor.atBlockEnd() && TextBlocks::isJoint(cursor.block().next());
    };
    if (!atJoint())
        return false;
    cursor.beginEditBlock();
    while (atJoint())
        cursor.movePosition(backward ? QTextCursor::PreviousCharacter
                                     : QTextCursor::NextCharacter);
    if (backward)
        cursor.deletePreviousChar();
    else
        cursor.deleteChar();
    TextBlocks::normalize(cursor, cursor.position(), cursor.position(), m_blockBound);
    cursor.endEditBlock();
    ensureCursorVisible();
    return true;
}

// A move by one character that only crossed a joint moves on by one more, so that no press
// is spent on a stop that the user cannot see.
void PlainTextArea::stepOverJoint(int positionBefore, QTextCursor::MoveMode mode)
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
        const bool forward = cursor.position() > positionBefore;
        if (!cursor.movePosition(forward ? QTextCursor::NextCharacter
                                         : QTextCursor::PreviousCharacter, mode))
            break;
        moved = true;
    }
    if (moved)
        setTextCursor(cursor);
}

void PlainTextArea::beginChange()
{
    m_changeFrom = std::numeric_limits<int>::max();
    m_changeTo = -1;
}

void PlainTextArea::normalizeChange()
{
    // After an undo the text is as it was before a change: cutting it again would add a step
    // that throws the redo steps away.
    if (m_changeTo < m_changeFrom || document()->availableRedoSteps() > 0) {
        beginChange();
        return;
    }
    const int last = document()->characterCount() - 1;
    const int from = std::clamp(m_changeFrom, 0, last);
    const int to = std::clamp(m_changeTo, from, last);
    beginChange();
    if (TextBlocks::isNormal(document(), from, to, m_blockBound))
        return;
    QTextCursor cursor(document());
    cursor.joinPreviousEditBlock();
    TextBlocks::normalize(cursor, from, to, m_blockBound);
    cursor.endEditBlock();
    beginChange();
}
