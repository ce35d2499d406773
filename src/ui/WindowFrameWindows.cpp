// SPDX-License-Identifier: MIT
// Windows: a fixed border with a maximise button, as Windows' own fixed windows have it.

#include "WindowFrame.h"

#include <QGuiApplication>
#include <QWidget>

#include <windows.h>

void allowMaximising(QWidget *window)
{
    if (QGuiApplication::platformName() != QLatin1String("windows"))
        return; // offscreen and the like: no frame, nothing to maximise into
    // Windows maximises a window only up to its largest size, so the form's limit goes; with
    // it gone, Qt also gives the window its maximise button. Its resizable border (Qt's
    // default, WS_THICKFRAME) goes instead, so the user still cannot change the size.
    window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    const auto handle = reinterpret_cast<HWND>(window->winId());
    const LONG_PTR style = GetWindowLongPtrW(handle, GWL_STYLE);
    SetWindowLongPtrW(handle, GWL_STYLE, style & ~LONG_PTR(WS_THICKFRAME));
    // The frame is recalculated (WM_NCCALCSIZE, where Qt reads its margins); the client area
    // keeps its designed size, with the thinner frame around it.
    const QRect client = window->geometry();
    SetWindowPos(handle, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    window->setGeometry(client);
}
