// SPDX-License-Identifier: MIT
// What a screen reader hears of a combo box.

#pragma once

// Makes every combo box created from now on known to screen readers by its accessible name
// (set in the form), with its text as its value: "Způsob odstranění znaků odřádkování",
// "Znaky odřádkování smazat". Qt on Linux and other Unix systems otherwise gives a combo box
// its text as its name and keeps the form's name to itself. A combo box without a name of
// its own is still known by its text. Call it before the first combo box is created: Qt
// keeps the interface it has made for a control.
void installComboBoxAccessibility();
