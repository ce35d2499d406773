// SPDX-License-Identifier: MIT

#include "Application.h"

#include <QMessageBox>
#include <QPointer>

#include <new>

// Catches std::bad_alloc around each event in notify() and around the whole loop in run(); both
// hand it to reportOutOfMemory(), which queues a single message box.
Application::Application(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::bad_alloc &) {
        reportOutOfMemory();
        return false;
    }
}

int Application::run()
{
    for (;;) {
        try {
            // A normal exit returns from here; only std::bad_alloc leads round to another exec().
            return exec();
        } catch (const std::bad_alloc &) {
            reportOutOfMemory();
        }
    }
}

void Application::reportOutOfMemory(QWidget *parent)
{
    static bool pending = false;
    if (pending)
        return;
    // Stays set while the box is open, since its nested event loop can deliver further failures.
    pending = true;
    QMetaObject::invokeMethod(
        qApp,
        [owner = QPointer<QWidget>(parent)] {
            // The QPointer is null if the parent was destroyed before this queued call ran.
            QMessageBox::warning(owner ? owner.data() : activeWindow(), tr("Nedostatek paměti"),
                                 tr("Text je příliš velký pro dostupnou paměť."));
            pending = false;
        },
        Qt::QueuedConnection);
}
