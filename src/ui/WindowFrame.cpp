// SPDX-License-Identifier: MIT
// The platforms other than Windows: the window keeps the size the form fixes.

#include "WindowFrame.h"

void allowMaximising(QWidget *) {}
