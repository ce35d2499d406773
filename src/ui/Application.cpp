// SPDX-License-Identifier: MIT

#include "Application.h"

#include "PlainTextArea.h"

#include <new>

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
            return exec();
        } catch (const std::bad_alloc &) {
            reportOutOfMemory();
        }
    }
}

void Application::reportOutOfMemory()
{
    if (m_reportPending)
        return;
    m_reportPending = true;
    // Queued, so that the box is not opened inside the event that failed (a paint, a drag).
    QMetaObject::invokeMethod(
        this,
        [this] {
            PlainTextArea::reportOutOfMemory(activeWindow());
            m_reportPending = false;
        },
        Qt::QueuedConnection);
}
