// SPDX-License-Identifier: MIT
// Keyboard and display habits of a desktop program that Qt's controls lack outside dialogs.

#pragma once

class QAbstractButton;
class QComboBox;

// Makes Enter and Return press `button` as Space does: down while the key is held, clicked
// when it is released, once however long it is held. The button does not become a default
// button, so the keys keep their meaning everywhere else in the window.
void pressOnEnter(QAbstractButton *button);

// Makes the editable `combo` show the beginning of its text, not its end, after an item is
// picked and whenever it loses focus: a text wider than the field would otherwise show with
// its first letters hidden. An item the user picks is selected whole, so that typing
// replaces it.
void showTextStart(QComboBox *combo);

// Makes the whole of `combo`'s text readable where its field is too narrow for it at the
// current font: the field's tooltip gives the text whole, and the drop-down list is made as
// wide as its widest item. The field keeps its size.
void showWholeText(QComboBox *combo);
