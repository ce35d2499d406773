// SPDX-License-Identifier: MIT
// The frame of the window of fixed size, where the platform lets it be maximised.

#pragma once

class QWidget;

// On Windows: gives `window`, whose minimum and maximum size are its designed size, a working
// maximise button while its border stays fixed (no edge to drag, no "Size" in the system
// menu). Maximised, its client area fills the screen's work area with every control where it
// was designed; restored, it has its designed size at its place again. Call it before the
// window is shown. Elsewhere it does nothing: most X11 window managers cannot maximise a
// window of fixed size, and others keep it as it is.
void allowMaximising(QWidget *window);
