// SPDX-License-Identifier: MIT

#include "AccessibleEvents.h"

#include "LogicalTextArea.h"
#include "TextBlocks.h"

#include <QAccessible>
#include <QPlainTextEdit>
#include <QTextDocument>

#include <algorithm>

namespace {

QAccessible::UpdateHandler nextHandler = nullptr;
void translateTextEvents(QAccessibleEvent *event);

// Hands an event on to the handler installed before, or else to the platform.
void passOn(QAccessibleEvent *event)
{
    if (nextHandler) {
        nextHandler(event);
        return;
    }
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(translateTextEvents);
}

// Qt reports an area's changes and caret in document positions, with a paragraph separator
// for every block boundary. Here they become offsets and texts the user knows. Qt reports a
// change before the area's joint index has followed it, so that the index still describes
// the text before the change: right for where the change starts and for what it removed.
void translateTextEvents(QAccessibleEvent *event)
{
    QObject *const object = event->object();
    const auto *area = qobject_cast<const QPlainTextEdit *>(object);
    const auto *logical = dynamic_cast<const LogicalTextArea *>(object);
    if (!area || !logical) {
        passOn(event);
        return;
    }
    const TextBlocks::JointIndex &joints = logical->joints();
    const QTextDocument *const document = area->document();
    switch (event->type()) {
    case QAccessible::TextInserted:
    case QAccessible::TextRemoved:
    case QAccessible::TextUpdated: {
        int position = 0;
        int removed = 0;
        int added = 0;
        if (event->type() == QAccessible::TextInserted) {
            const auto *insertion = static_cast<const QAccessibleTextInsertEvent *>(event);
            position = insertion->changePosition();
            added = int(insertion->textInserted().size());
        } else if (event->type() == QAccessible::TextRemoved) {
            const auto *removal = static_cast<const QAccessibleTextRemoveEvent *>(event);
            position = removal->changePosition();
            removed = int(removal->textRemoved().size());
        } else {
            const auto *update = static_cast<const QAccessibleTextUpdateEvent *>(event);
            position = update->changePosition();
            removed = int(update->textRemoved().size());
            added = int(update->textInserted().size());
        }
        const int offset = joints.logicalPosition(position);
        // Qt does not keep the removed text either: its length is what counts.
        const QString removedText(removed - joints.countIn(position, position + removed), u' ');
        const int addedEnd = std::min(position + added, document->characterCount() - 1);
        const QString addedText = TextBlocks::logicalText(document, position, addedEnd);
        if (removedText.isEmpty() && addedText.isEmpty())
            return; // blocks cut or joined again, the text unchanged
        if (removedText.isEmpty()) {
            QAccessibleTextInsertEvent translated(object, offset, addedText);
            passOn(&translated);
        } else if (addedText.isEmpty()) {
            QAccessibleTextRemoveEvent translated(object, offset, removedText);
            passOn(&translated);
        } else {
            QAccessibleTextUpdateEvent translated(object, offset, removedText, addedText);
            passOn(&translated);
        }
        return;
    }
    case QAccessible::TextSelectionChanged: {
        const auto *selection = static_cast<const QAccessibleTextSelectionEvent *>(event);
        QAccessibleTextSelectionEvent translated(
            object, joints.logicalPosition(selection->selectionStart()),
            joints.logicalPosition(selection->selectionEnd()));
        translated.setCursorPosition(joints.logicalPosition(selection->cursorPosition()));
        passOn(&translated);
        return;
    }
    case QAccessible::TextCaretMoved: {
        const auto *caret = static_cast<const QAccessibleTextCursorEvent *>(event);
        QAccessibleTextCursorEvent translated(object,
                                              joints.logicalPosition(caret->cursorPosition()));
        passOn(&translated);
        return;
    }
    default:
        passOn(event);
    }
}

} // namespace

void installTextEventTranslation()
{
    nextHandler = QAccessible::installUpdateHandler(translateTextEvents);
}
