// SPDX-License-Identifier: MIT

#include "ScreenFit.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {

// The position of a span of `length` starting at `start` within [first, first + room).
int fittedStart(int start, int length, int first, int room)
{
    // A span larger than the room would give std::clamp() an upper bound below its lower one,
    // which is undefined.
    if (length > room)
        return first;
    // For start 264, length 1019 and room 1280 from 0, the last start that fits is 261, so 261 is
    // returned.
    return std::clamp(start, first, first + room - length);
}

// Fits the window at its first Show, then once more at the first Expose that finds its QWindow
// exposed, and deletes itself. Later moves by the user are therefore left alone.
class ScreenFitter : public QObject
{
public:
    explicit ScreenFitter(QWidget *window)
        : QObject(window)
        , m_window(window)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::Show) {
            fit();
            // The frame of a window on X11 is known only once the window manager has taken
            // the window; before that frameMargins() are empty.
            if (QWindow *handle = m_window->windowHandle())
                handle->installEventFilter(this);
            m_window->removeEventFilter(this);
        } else if (watched != m_window && event->type() == QEvent::Expose) {
            // The filter is installed on just the widget and its QWindow, so anything else watched
            // is the QWindow.
            const auto handle = static_cast<QWindow *>(watched);
            // Expose also arrives when a window stops being exposed.
            if (handle->isExposed()) {
                handle->removeEventFilter(this);
                fit();
                // Deferred, because this object is still running its own event filter.
                deleteLater();
            }
        }
        return false;
    }

private:
    void fit()
    {
        const QWindow *handle = m_window->windowHandle();
        const QScreen *screen = m_window->screen();
        if (!handle || !screen)
            return;
        const QRect client = m_window->geometry();
        const QPoint position = fittedPosition(client, handle->frameMargins(),
                                               screen->availableGeometry());
        if (position != client.topLeft())
            m_window->setGeometry(QRect(position, client.size()));
    }

    QWidget *m_window;
};

} // namespace

QPoint fittedPosition(const QRect &client, const QMargins &frame, const QRect &available)
{
    const QRect window = client.marginsAdded(frame);
    const int x = fittedStart(window.x(), window.width(), available.x(), available.width());
    const int y = fittedStart(window.y(), window.height(), available.y(), available.height());
    // Back from the frame's corner to the client area's: 261 + 1 = 262.
    return QPoint(x + frame.left(), y + frame.top());
}

void keepOnScreen(QWidget *window)
{
    // The window owns the fitter as its QObject parent.
    new ScreenFitter(window);
}
