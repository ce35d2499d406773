// SPDX-License-Identifier: MIT

#include "FormScaling.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

#include <QHash>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

bool fits(const CaptionFit &caption, double factor)
{
    const QSize size = scaledRect(caption.control, factor).size();
    return size.width() >= caption.needed.width() && size.height() >= caption.needed.height();
}

// A form's size limit scaled like its client area; "no limit" stays no limit.
QSize scaledLimit(const QSize &limit, double factor)
{
    const auto scaled = [factor](int length) {
        return length >= QWIDGETSIZE_MAX ? length : qRound(length * factor);
    };
    return QSize(scaled(limit.width()), scaled(limit.height()));
}

// What the caption of `control` needs under its current font and style, if it is a push
// button, a text label or a combo box.
std::optional<CaptionFit> captionFit(const QWidget *control)
{
    if (const auto *button = qobject_cast<const QPushButton *>(control)) {
        // The caption is drawn, centred and clipped, inside the frame the style draws.
        QStyleOptionButton option;
        option.initFrom(button);
        const QRect inside =
            button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        const QSize text = button->fontMetrics().size(Qt::TextShowMnemonic, button->text());
        return CaptionFit{button->geometry(), text + button->size() - inside.size()};
    }
    if (const auto *label = qobject_cast<const QLabel *>(control)) {
        if (!label->text().isEmpty())
            return CaptionFit{label->geometry(), label->sizeHint()};
    } else if (const auto *combo = qobject_cast<const QComboBox *>(control)) {
        // The field scrolls sideways (and shows its beginning and, in a tooltip, the whole
        // text, see showWholeText()), and the list is made as wide as its items: only the
        // height counts.
        return CaptionFit{combo->geometry(), QSize(0, combo->sizeHint().height())};
    }
    return std::nullopt;
}

// What the captions of `form`'s controls need.
QList<CaptionFit> captionFits(const QWidget *form)
{
    QList<CaptionFit> captions;
    const auto controls = form->findChildren<const QWidget *>(Qt::FindDirectChildrenOnly);
    for (const QWidget *control : controls) {
        if (const std::optional<CaptionFit> caption = captionFit(control))
            captions.append(*caption);
    }
    return captions;
}

// Whether `label`'s text, drawn as QLabel draws it (centred between the top and the bottom),
// shows whole in a label of `size`: a font's line can be taller than the letters on it.
bool showsWhole(const QLabel *label, const QSize &size)
{
    if (label->sizeHint().width() > size.width())
        return false;
    const QFontMetrics metrics = label->fontMetrics();
    const QRect ink = metrics.tightBoundingRect(label->text());
    const int baseline = (size.height() - metrics.height()) / 2 + metrics.ascent();
    return baseline + ink.top() >= 0 && baseline + ink.bottom() < size.height();
}

// The form's own rule, before any scaling: labels take the size their text needs and combo
// boxes the height their font needs, each in place. Returns the new rectangles by control, or
// nothing when a button's caption does not fit or an autosized control would overlap another
// control or leave the form.
std::optional<QHash<QWidget *, QRect>> autosized(QWidget *form)
{
    QHash<QWidget *, QRect> rects;
    const auto controls = form->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *control : controls) {
        QRect rect = control->geometry();
        if (const auto *label = qobject_cast<const QLabel *>(control)) {
            if (!label->text().isEmpty() && !showsWhole(label, rect.size()))
                rect.setSize(rect.size().expandedTo(label->sizeHint()));
        } else if (const auto *combo = qobject_cast<const QComboBox *>(control)) {
            rect.setHeight(std::max(rect.height(), combo->sizeHint().height()));
        } else if (qobject_cast<const QPushButton *>(control)) {
            if (layoutScale({*captionFit(control)}) > 1.0)
                return std::nullopt;
        }
        rects.insert(control, rect);
    }
    for (auto it = rects.cbegin(); it != rects.cend(); ++it) {
        if (it.value() == it.key()->geometry())
            continue;
        if (!form->rect().contains(it.value()))
            return std::nullopt;
        for (auto other = rects.cbegin(); other != rects.cend(); ++other) {
            // Controls that overlap in the design (a wide label under the logo's address)
            // may go on doing so.
            if (other.key() != it.key() && other.value().intersects(it.value())
                && !other.key()->geometry().intersects(it.key()->geometry()))
                return std::nullopt;
        }
    }
    return rects;
}

} // namespace

QRect scaledRect(const QRect &rect, double factor)
{
    const auto scaled = [factor](int edge) { return qRound(edge * factor); };
    const QPoint topLeft(scaled(rect.left()), scaled(rect.top()));
    const QPoint end(scaled(rect.left() + rect.width()), scaled(rect.top() + rect.height()));
    return QRect(topLeft, QSize(end.x() - topLeft.x(), end.y() - topLeft.y()));
}

double layoutScale(const QList<CaptionFit> &captions)
{
    double factor = 1.0;
    for (const CaptionFit &caption : captions) {
        const QSize control = caption.control.size();
        if (control.width() > 0)
            factor = std::max(factor, double(caption.needed.width()) / control.width());
        if (control.height() > 0)
            factor = std::max(factor, double(caption.needed.height()) / control.height());
    }
    // A control of size w scaled by n / w spans round(a + n) - round(a) = n pixels between its
    // rounded edges, so the quotients above are enough; only the division's last bit may be
    // missing, and a step or two of one bit makes it up.
    for (int step = 0; step < 16; ++step) {
        if (std::all_of(captions.begin(), captions.end(),
                        [factor](const CaptionFit &caption) { return fits(caption, factor); }))
            break;
        factor = std::nextafter(factor, 2 * factor);
    }
    return factor;
}

double scaleToCaptions(QWidget *form)
{
    form->ensurePolished();
    if (const auto rects = autosized(form)) {
        for (auto it = rects->cbegin(); it != rects->cend(); ++it)
            it.key()->setGeometry(it.value());
        return 1.0;
    }
    const double factor = layoutScale(captionFits(form));
    if (factor == 1.0)
        return factor;

    const auto controls = form->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *control : controls)
        control->setGeometry(scaledRect(control->geometry(), factor));
    form->setMinimumSize(scaledLimit(form->minimumSize(), factor));
    form->setMaximumSize(scaledLimit(form->maximumSize(), factor));
    form->resize(scaledRect(form->rect(), factor).size());
    return factor;
}
