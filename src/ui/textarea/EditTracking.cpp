// SPDX-License-Identifier: MIT

#include "EditTracking.h"

#include "Application.h"

#include <QAbstractUndoItem>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <limits>
#include <memory>
#include <new>

// A command of an undo step that tells the tracking where the caret goes when the step is
// undone or redone (see StepCarets).
class EditTracking::CaretsOfStep : public QAbstractUndoItem
{
public:
    CaretsOfStep(int &undoneCaret, int &redoneCaret, std::shared_ptr<const StepCarets> carets)
        : m_undoneCaret(undoneCaret), m_redoneCaret(redoneCaret), m_carets(std::move(carets))
    {
    }
    void undo() override
    {
        if (m_carets->undone >= 0)
            m_undoneCaret = m_carets->undone;
    }
    void redo() override
    {
        if (m_carets->redone >= 0)
            m_redoneCaret = m_carets->redone;
    }

private:
    int &m_undoneCaret;
    int &m_redoneCaret;
    const std::shared_ptr<const StepCarets> m_carets;
};

EditTracking::EditTracking(QPlainTextEdit *area)
    : m_area(area)
{
    QTextDocument *const document = area->document();
    QObject::connect(document, &QTextDocument::contentsChange, area,
                     [this, document](int position, int removed, int added) {
                         m_joints.update(document, position, removed, added);
                         ++m_changes;
                         for (Scope *scope = m_scope; scope; scope = scope->m_outer) {
                             scope->m_changeFrom = std::min(scope->m_changeFrom, position);
                             scope->m_changeTo = std::max(scope->m_changeTo, position + added);
                         }
                     });
    QObject::connect(document, &QTextDocument::undoCommandAdded, area, [this] {
        m_recorded = true;
        for (Scope *scope = m_scope; scope; scope = scope->m_outer)
            scope->m_recorded = true;
    });
}

// Running out of memory closes the edit block before anything else. Inside a Scope the edit
// is taken back when the scope ends: Qt's drop has an edit block of its own open around this,
// which no undo may cross, and which Qt closes only when this returns.
bool EditTracking::editInBlocks(QTextCursor &cursor, const std::function<void()> &edit,
                                const Command &command)
{
    const bool join = mergesWithLast(cursor, command);
    m_recorded = false;
    if (join)
        cursor.joinPreviousEditBlock();
    else
        cursor.beginEditBlock();
    try {
        followStepCarets(cursor, command, join);
        TextBlocks::removeSelectedText(cursor);
        const int from = cursor.position();
        edit();
        QTextCursor cutting(cursor.document());
        const int commands = cursor.document()->availableUndoSteps();
        TextBlocks::normalize(cutting, std::min(from, cursor.position()),
                              std::max(from, cursor.position()), m_bound);
        if (m_stepCarets)
            m_stepCarets->redone = cursor.position();
        else if (cursor.document()->availableUndoSteps() > commands)
            rememberCaret(cursor.position());
        cursor.endEditBlock();
    } catch (const std::bad_alloc &) {
        cursor.endEditBlock();
        m_last = {};
        m_stepCarets.reset();
        if (m_scope)
            m_scope->m_failed = true;
        else
            takeBackFailedEdit(m_recorded || join);
        return false;
    }
    m_last = command;
    if (command.kind == Command::Kind::Insertion) {
        m_last.to = m_joints.logicalPosition(cursor.position());
        // Text that ends with a line break ends with a block boundary, which nothing joins.
        if (cursor.atBlockStart() && !TextBlocks::isJoint(cursor.block()) && command.block)
            m_last.kind = Command::Kind::Other;
    }
    m_lastChanges = m_changes;
    return true;
}

bool EditTracking::editInBlocks(QTextCursor &cursor, const std::function<void()> &edit)
{
    return editInBlocks(cursor, edit, Command());
}

// Where a plain area's undo of the step puts the caret: after the text a row of removals took,
// or, for typing, where it began, after the selection it replaced if any. Its redo puts the
// caret where the step's last edit left it.
void EditTracking::followStepCarets(const QTextCursor &cursor, const Command &command, bool join)
{
    using Kind = Command::Kind;
    if (join) {
        if (m_stepCarets && command.kind == Kind::Removal && command.from == m_last.from)
            m_stepCarets->undone += command.to - command.from;
        return;
    }
    m_stepCarets.reset();
    if (command.kind == Kind::Other || (m_scope && m_scope->m_insideQtsBlock))
        return;
    auto carets = std::make_shared<StepCarets>();
    carets->undone = command.from;
    if (command.kind == Kind::Removal)
        carets->undone = command.to;
    else if (cursor.hasSelection())
        carets->undone = m_joints.logicalPosition(cursor.selectionEnd());
    m_area->document()->appendUndoItem(new CaretsOfStep(m_undoneCaret, m_redoneCaret, carets));
    m_stepCarets = std::move(carets);
}

bool EditTracking::mergesWithLast(const QTextCursor &cursor, const Command &command) const
{
    using Kind = Command::Kind;
    if (cursor.hasSelection() || command.block || command.kind != m_last.kind
        || m_changes != m_lastChanges || m_area->document()->isRedoAvailable())
        return false;
    switch (command.kind) {
    case Kind::Insertion: return command.from == m_last.to;
    case Kind::Removal: return command.from == m_last.from || command.to == m_last.from;
    case Kind::Other: break;
    }
    return false;
}

void EditTracking::rememberCaret(int position)
{
    auto carets = std::make_shared<StepCarets>();
    carets->redone = position;
    m_area->document()->appendUndoItem(new CaretsOfStep(m_undoneCaret, m_redoneCaret, carets));
}

void EditTracking::mendRemovedSelection()
{
    if (!m_scope)
        return;
    QTextCursor mending(m_area->document());
    m_scope->mendRemovedSelection(mending);
    m_scope->forgetSelection();
}

// Qt's drop calls insertFromMimeData() inside an edit block of its own, and a document tells
// its layout of changes only when the outermost edit block ends: until then each block that the
// edit changed keeps the rows of its old text. setTextCursor() and ensureCursorVisible() look up
// the caret's row there, and QPlainTextEdit does not check that the row it finds exists.
void EditTracking::placeCaret(const QTextCursor &cursor)
{
    if (m_scope) {
        m_scope->m_caret = cursor;
        return;
    }
    m_area->setTextCursor(cursor);
    m_area->ensureCursorVisible();
}

// What was done of the failed edit goes again, as the one undo step it made, and cannot be
// redone either.
void EditTracking::takeBackFailedEdit(bool recorded)
{
    QTextDocument *const document = m_area->document();
    if (recorded) {
        document->undo();
        document->clearUndoRedoStacks(QTextDocument::RedoStack);
        m_undoneCaret = -1;
    }
    Application::reportOutOfMemory(m_area);
}

EditTracking::Scope::Scope(EditTracking &tracking, bool insideQtsBlock)
    : m_tracking(tracking), m_outer(tracking.m_scope),
      m_insideQtsBlock(insideQtsBlock || (m_outer && m_outer->m_insideQtsBlock)),
      m_changeFrom(std::numeric_limits<int>::max()),
      m_undoCommands(tracking.m_area->document()->availableUndoSteps())
{
    tracking.m_scope = this;
    // An undo or redo made without a scope around it has left these for none.
    if (!m_outer)
        tracking.m_redoneCaret = tracking.m_undoneCaret = -1;
    const QTextDocument *const document = tracking.m_area->document();
    const QTextCursor cursor = tracking.m_area->textCursor();
    const QTextBlock first = document->findBlock(cursor.selectionStart());
    if (cursor.hasSelection() && first.position() == cursor.selectionStart()
        && document->findBlock(cursor.selectionEnd()) != first) {
        for (auto &[end, position] : {std::pair{&m_selectionStart, cursor.selectionStart()},
                                      std::pair{&m_selectionEnd, cursor.selectionEnd()}}) {
            *end = QTextCursor(tracking.m_area->document());
            end->setPosition(position);
            end->setKeepPositionOnInsert(true);
        }
        m_selectionStartJoint = TextBlocks::isJoint(first);
    }
}

EditTracking::Scope::~Scope()
{
    leave();
}

void EditTracking::Scope::leave()
{
    m_tracking.m_scope = m_outer;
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
    if (m_failed) {
        m_tracking.takeBackFailedEdit(m_recorded);
    } else if (!m_caret.isNull()) {
        m_tracking.placeCaret(m_caret);
    } else if (m_tracking.m_redoneCaret >= 0) {
        QTextCursor caret(m_tracking.m_area->document());
        caret.setPosition(std::min(m_tracking.m_redoneCaret,
                                   m_tracking.m_area->document()->characterCount() - 1));
        m_tracking.placeCaret(caret);
    } else if (m_tracking.m_undoneCaret >= 0) {
        const TextBlocks::JointIndex &joints = m_tracking.m_joints;
        const QTextDocument *const document = m_tracking.m_area->document();
        QTextCursor caret(m_tracking.m_area->document());
        caret.setPosition(joints.documentPosition(std::min(
            m_tracking.m_undoneCaret, joints.logicalPosition(document->characterCount() - 1))));
        m_tracking.placeCaret(caret);
    }
    m_tracking.m_redoneCaret = -1;
    m_tracking.m_undoneCaret = -1;
}

bool EditTracking::Scope::edited() const
{
    return m_recorded || m_tracking.m_area->document()->availableUndoSteps() == m_undoCommands;
}

void EditTracking::Scope::recut()
{
    if (m_changeTo < m_changeFrom || !edited())
        return;
    QTextDocument *const document = m_tracking.m_area->document();
    const qsizetype bound = m_tracking.m_bound;
    const int last = document->characterCount() - 1;
    const int from = std::clamp(m_changeFrom, 0, last);
    const int to = std::clamp(m_changeTo, from, last);
    if (!removalLostJoint() && TextBlocks::isNormal(document, from, to, bound))
        return;
    QTextCursor cursor(document);
    cursor.joinPreviousEditBlock();
    try {
        mendRemovedSelection(cursor);
        TextBlocks::normalize(cursor, from, to, bound);
        m_tracking.rememberCaret(m_caret.isNull() ? m_tracking.m_area->textCursor().position()
                                                  : m_caret.position());
    } catch (const std::bad_alloc &) {
        cursor.endEditBlock();
        throw;
    }
    cursor.endEditBlock();
}

// Whether the selection is gone and left its block with the wrong joint mark. Looked at once:
// after that the blocks may be cut anew, and the block at the selection's start another one.
bool EditTracking::Scope::removalLostJoint()
{
    const bool lost = !m_selectionStart.isNull()
                      && m_selectionEnd.position() == m_selectionStart.position()
                      && m_selectionStart.atBlockStart()
                      && TextBlocks::isJoint(m_selectionStart.block()) != m_selectionStartJoint;
    if (!lost)
        forgetSelection();
    return lost;
}

void EditTracking::Scope::mendRemovedSelection(QTextCursor &cursor)
{
    if (!removalLostJoint())
        return;
    cursor.setPosition(m_selectionStart.position());
    TextBlocks::setJoint(cursor, m_selectionStartJoint);
    forgetSelection();
}
