#pragma once

#include <QPlainTextEdit>

// A plain text area whose copy, cut and drag carry exactly the selected characters, as plain
// text with LF line breaks.
//
// QPlainTextEdit's own copy turns no-break spaces into plain spaces (common in Czech, after
// one-letter prepositions) and also offers HTML, Markdown and ODF versions of plain text.
class PlainTextArea : public QPlainTextEdit
{
    Q_OBJECT

public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    QMimeData *createMimeDataFromSelection() const override;
};
