#include "PlainTextArea.h"

#include <QMimeData>

QMimeData *PlainTextArea::createMimeDataFromSelection() const
{
    // The selection separates blocks with U+2029 and keeps U+2028 inside a block; both are
    // line breaks to the user.
    QString text = textCursor().selectedText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));

    auto *data = new QMimeData;
    data->setText(text);
    return data;
}
