// SPDX-License-Identifier: MIT

#include "FormScaling.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>
#include <cmath>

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

// What the captions of `form`'s controls (push buttons, text labels, combo boxes) need under
// their current font and style.
QList<CaptionFit> captionFits(const QWidget *form)
{
    QList<CaptionFit> captions;
    const auto controls = form->findChildren<const QWidget *>(Qt::FindDirectChildrenOnly);
    for (const QWidget *control : controls) {
        if (const auto *button = qobject_cast<const QPushButton *>(control)) {
            // The caption is drawn, centred and clipped, inside the frame the style draws.
            QStyleOptionButton option;
            option.initFrom(button);
            const QRect inside = button->style()->subElementRect(QStyle::SE_PushButtonContents,
                                                                 &option, button);
            const QSize text = button->fontMetrics().size(Qt::TextShowMnemonic, button->text());
            captions.append({button->geometry(), text + button->size() - inside.size()});
        } else if (const auto *label = qobject_cast<const QLabel *>(control)) {
            if (!label->text().isEmpty())
                captions.append({label->geometry(), label->sizeHint()});
        } else if (const auto *combo = qobject_cast<const QComboBox *>(control)) {
            // The field scrolls sideways (and shows its beginning, see showTextStart()), so
            // only its height counts; the list, in most styles as wide as the combo box and
            // framed, shows every item whole.
            const QAbstractItemView *list = combo->view();
            int frame = 0;
            if (const auto *box = qobject_cast<const QFrame *>(list->parentWidget()))
                frame = 2 * box->frameWidth();
            const QSize needed(list->sizeHintForColumn(0) + frame, combo->sizeHint().height());
            captions.append({combo->geometry(), needed});
        }
    }
    return captions;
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
