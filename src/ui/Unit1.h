// SPDX-License-Identifier: MIT
// The main window: a source area, a target area, and two buttons that fill the target with a
// cleaned copy of the source. Layout, texts and the click bindings are in Unit1.ui.

#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class TForm1;
}

class TForm1 : public QWidget
{
    Q_OBJECT

public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

private slots:
    // Joins the source's lines as the combo box's mode says; the target gets one line.
    void Button1Click();
    // Removes Czech diacritics from each source line; the target gets one line per line.
    void Button2Click();

private:
    std::unique_ptr<Ui::TForm1> ui;
};
