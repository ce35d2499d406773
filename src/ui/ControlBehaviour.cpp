// SPDX-License-Identifier: MIT

#include "ControlBehaviour.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QFrame>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

// Scrolls `field` back to its beginning. A selection of the whole text is kept, made from the
// end backwards, which puts the cursor, and so the view, at the beginning.
void showStart(QLineEdit *field)
{
    const qsizetype length = field->text().size();
    if (length > 0 && field->selectionLength() == length)
        field->setSelection(int(length), -int(length));
    else
        field->home(false);
}

// Sends Enter and Return on to the button as Space, so that they behave exactly alike.
class EnterAsSpace : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
            return false;
        const auto key = static_cast<QKeyEvent *>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        QKeyEvent space(key->type(), Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "),
                        key->isAutoRepeat());
        QCoreApplication::sendEvent(watched, &space);
        key->setAccepted(space.isAccepted());
        return true;
    }
};

// Scrolls the field back to its beginning once it has lost focus; a field that lost focus
// only to its own list keeps its place.
class TextStartOnFocusOut : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusOut
            && static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason) {
            if (QLineEdit *field = static_cast<QComboBox *>(watched)->lineEdit())
                showStart(field);
        }
        return false;
    }
};

} // namespace

void pressOnEnter(QAbstractButton *button)
{
    button->installEventFilter(new EnterAsSpace(button));
}

void showTextStart(QComboBox *combo)
{
    combo->installEventFilter(new TextStartOnFocusOut(combo));
    // A picked item is selected whole, as in the combo boxes of Windows: what the user types
    // next replaces it. Picking the item already current changes no index.
    const auto pickedToStart = [combo] {
        QLineEdit *field = combo->lineEdit();
        if (!field)
            return;
        if (combo->hasFocus())
            field->selectAll();
        showStart(field);
    };
    QObject::connect(combo, &QComboBox::currentIndexChanged, combo, pickedToStart);
    QObject::connect(combo, &QComboBox::activated, combo, pickedToStart);
}

namespace {

// Keeps the field's tooltip the whole text while the text is wider than the field.
class WholeTextTip : public QObject
{
public:
    explicit WholeTextTip(QLineEdit *field)
        : QObject(field)
        , m_field(field)
    {
        field->installEventFilter(this);
        QObject::connect(field, &QLineEdit::textChanged, this, &WholeTextTip::update);
        update();
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize || event->type() == QEvent::FontChange)
            update();
        return false;
    }

private:
    void update()
    {
        // QLineEdit keeps a margin of 2 pixels on either side of its text.
        const int room = m_field->contentsRect().width() - m_field->textMargins().left()
                         - m_field->textMargins().right() - 4;
        const QString text = m_field->text();
        const bool clipped = m_field->fontMetrics().horizontalAdvance(text) > room;
        m_field->setToolTip(clipped ? text : QString());
    }

    QLineEdit *m_field;
};

} // namespace

void showWholeText(QComboBox *combo)
{
    if (QLineEdit *field = combo->lineEdit()) {
        new WholeTextTip(field);
        combo->setToolTip(QString());
    }
    QAbstractItemView *list = combo->view();
    int frame = 0;
    if (const auto *box = qobject_cast<const QFrame *>(list->parentWidget()))
        frame = 2 * box->frameWidth();
    list->setMinimumWidth(list->sizeHintForColumn(0) + frame);
}
