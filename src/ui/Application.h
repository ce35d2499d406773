// SPDX-License-Identifier: MIT
// The application object, kept running when memory runs out.

#pragma once

#include <QApplication>

// Out of memory inside the window's own handlers is caught where it happens (a click, a paste).
// Some work is done for others, outside them: another program asking for the selection or the
// clipboard, a drag, painting. A std::bad_alloc from there that reaches the event loop would end
// the program and lose both texts; here the user is told instead, as for a click, and the
// texts stay as they are.
class Application : public QApplication
{
    Q_OBJECT

public:
    Application(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    // Runs the event loop until the window is closed, and again after an out-of-memory
    // failure that came through it outside any event (as X11's selection requests can).
    int run();

    // Tells the user that a text is too large for the memory available, in a box over
    // `parent` (else the active window), once the failed event is over: not inside a paint or
    // a drag. Failures until the box is closed are told once.
    static void reportOutOfMemory(QWidget *parent = nullptr);
};
