// SPDX-License-Identifier: MIT
// Scales a form drawn in pixels for one font so that its captions fit under another font.

#pragma once

#include <QList>
#include <QRect>
#include <QSize>

class QWidget;

// A caption's demand on its control: the control's rectangle on the form and the size the
// caption needs inside that rectangle, the control's own frame and margins included.
struct CaptionFit
{
    QRect control;
    QSize needed;
};

// Returns `rect` with its edges scaled by `factor` about the form's origin. Edges rather than
// sizes are scaled so that controls which touch or line up in the design still do.
//
//   scaledRect(QRect(8, 40, 496, 16), 1.5) == QRect(12, 60, 744, 24)
[[nodiscard]] QRect scaledRect(const QRect &rect, double factor);

// Returns the smallest factor, at least 1, at which every caption fits its control scaled by
// scaledRect(): 1 when all fit as designed.
//
//   layoutScale({{QRect(8, 8, 180, 25), QSize(189, 17)}}) == 1.05
[[nodiscard]] double layoutScale(const QList<CaptionFit> &captions);

// Scales `form`'s client area and every control on it by layoutScale() of the captions of its
// push buttons, text labels and combo boxes under their current font and style, so that the
// design keeps its proportions under a font larger than the one it was drawn for. Leaves the
// form untouched, and returns 1, when every caption fits as designed.
double scaleToCaptions(QWidget *form);
