// SPDX-License-Identifier: MIT

#include "ComboBoxAccessibility.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLineEdit>

namespace {

// Qt's own interface for combo boxes is private; this one keeps its parts (the list, the
// field, the action that opens the list) and answers the name and the value apart.
class NamedComboBox : public QAccessibleWidget
{
public:
    explicit NamedComboBox(QComboBox *combo)
        : QAccessibleWidget(combo, QAccessible::ComboBox)
    {
    }

    // An empty accessible name falls back to the current text, so an unnamed combo box reports the
    // same string as its name and its value.
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return comboBox()->currentText();
        QString text = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && text.isEmpty())
            text = comboBox()->currentText();
        return text;
    }

    // Must agree with child() and indexOfChild(): index 0 is the list, index 1 the line edit,
    // which exists only while the combo box is editable.
    int childCount() const override { return comboBox()->lineEdit() ? 2 : 1; }

    QAccessibleInterface *child(int index) const override
    {
        if (index == 0)
            return QAccessible::queryAccessibleInterface(comboBox()->view());
        if (index == 1 && comboBox()->lineEdit())
            return QAccessible::queryAccessibleInterface(comboBox()->lineEdit());
        return nullptr;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // Compared by the underlying object, not by interface pointer; anything but the list and
        // the field gives -1.
        if (child->object() == comboBox()->view())
            return 0;
        if (comboBox()->lineEdit() && child->object() == comboBox()->lineEdit())
            return 1;
        return -1;
    }

    QAccessibleInterface *childAt(int x, int y) const override
    {
        // x and y are screen coordinates, so the field's rectangle is mapped to the screen before
        // the test. The list is not looked for here.
        const QLineEdit *field = comboBox()->lineEdit();
        if (field && field->isVisible()
            && QRect(field->mapToGlobal(QPoint(0, 0)), field->size()).contains(x, y))
            return child(1);
        return nullptr;
    }

    // The field never has the focus itself (the combo box is its focus proxy), yet it is the
    // part being edited.
    QAccessibleInterface *focusChild() const override
    {
        if (comboBox()->hasFocus() && comboBox()->lineEdit())
            return child(1);
        return QAccessibleWidget::focusChild();
    }

    QStringList actionNames() const override
    {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &actionName) override
    {
        // Both actions toggle the list: with it open they close it, otherwise they open it. Other
        // names go to the base class.
        if (actionName != showMenuAction() && actionName != pressAction()) {
            QAccessibleWidget::doAction(actionName);
        } else if (comboBox()->view()->isVisible()) {
            comboBox()->hidePopup();
        } else {
            comboBox()->showPopup();
        }
    }

private:
    // The cast holds because the constructor accepts nothing but a QComboBox.
    QComboBox *comboBox() const { return static_cast<QComboBox *>(widget()); }
};

QAccessibleInterface *namedComboBoxFactory(const QString &className, QObject *object)
{
    // Qt asks again with each base class name, so subclasses of QComboBox arrive here too; nullptr
    // leaves the object to other factories.
    if (className != QLatin1String("QComboBox") || !object || !object->isWidgetType())
        return nullptr;
    return new NamedComboBox(static_cast<QComboBox *>(object));
}

} // namespace

void installComboBoxAccessibility()
{
    // The static's initializer runs once, so repeated calls install the factory a single time.
    static const bool installed = [] {
        QAccessible::installFactory(namedComboBoxFactory);
        return true;
    }();
    Q_UNUSED(installed)
}
