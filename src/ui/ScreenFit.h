// SPDX-License-Identifier: MIT
// Keeps a window of fixed size inside the part of the screen that windows may use.

#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>

class QWidget;

// Returns where a window's client area goes so that the whole window, `frame` included, lies
// within `available`: the client area's own position when it already does, else the nearest
// position that does, found for each axis on its own. Along an axis on which the window is
// larger than the area, the frame's edge goes to the area's left or top edge.
//
//   fittedPosition(QRect(265, 171, 1017, 567), QMargins(1, 30, 1, 1), QRect(0, 0, 1280, 720))
//       == QPoint(262, 152)
[[nodiscard]] QPoint fittedPosition(const QRect &client, const QMargins &frame,
                                    const QRect &available);

// Makes `window` open inside the available area (without panels and task bars) of the screen
// it opens on, moved by fittedPosition() where needed. Checked when the window is shown and
// again when it is first drawn, by which time a window manager has put its frame around it.
void keepOnScreen(QWidget *window);
