// SPDX-License-Identifier: MIT
// The main window with its controls found by name, as the tests and the benchmarks drive it.

#pragma once

#include "PlainTextArea.h"
#include "Unit1.h"

#include <QComboBox>
#include <QPushButton>

struct Window
{
    TForm1 form;
    PlainTextArea *memo1 = form.findChild<PlainTextArea *>(QStringLiteral("Memo1"));
    PlainTextArea *memo2 = form.findChild<PlainTextArea *>(QStringLiteral("Memo2"));
    QComboBox *combo = form.findChild<QComboBox *>(QStringLiteral("ComboBox1"));
    QPushButton *button1 = form.findChild<QPushButton *>(QStringLiteral("Button1"));
    QPushButton *button2 = form.findChild<QPushButton *>(QStringLiteral("Button2"));
};
