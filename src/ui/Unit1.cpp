// SPDX-License-Identifier: MIT

#include "Unit1.h"
#include "ui_Unit1.h"

#include "Application.h"
#include "ComboBoxAccessibility.h"
#include "ControlBehaviour.h"
#include "FormScaling.h"
#include "ScreenFit.h"
#include "WindowFrame.h"
#include "text_operations.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QStringDecoder>

#include <new>

namespace {

// The area text for a UTF-8 result, with a line break after it when `finalBreak` says so. The
// buffer is sized once: UTF-16 never takes more units than UTF-8 takes bytes.
QString areaText(std::string_view utf8, bool finalBreak)
{
    QString text(qsizetype(utf8.size()) + 1, Qt::Uninitialized);
    // A byte-order mark at the start is part of the text, as QString::fromUtf8() keeps it.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless
                                                     | QStringConverter::Flag::ConvertInitialBom);
    QChar *end = decoder.appendToBuffer(text.data(), QByteArrayView(utf8.data(), utf8.size()));
    if (finalBreak)
        *end++ = u'\n';
    text.truncate(end - text.constData());
    return text;
}

// Shows the wait cursor while a click works on a large text.
class WaitCursor
{
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

// Empties the target, then fills it with what `result` computes from the source. The source is
// only read and the target filled last, so that running out of memory leaves the source as it
// was and the target empty; the user is told once the wait cursor is gone.
template<typename Result>
void fillTarget(QWidget *form, PlainTextArea *target, Result result)
{
    bool outOfMemory = false;
    {
        const WaitCursor waitCursor;
        target->clear();
        try {
            target->setTextInBlocks(result());
        } catch (const std::bad_alloc &) {
            target->clear();
            outOfMemory = true;
        }
    }
    if (outOfMemory)
        Application::reportOutOfMemory(form);
}

} // namespace

TForm1::TForm1(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::TForm1>())
{
    installComboBoxAccessibility();
    ui->setupUi(this);

    // The layout is drawn in pixels for the platform's usual font; a larger one scales it.
    scaleToCaptions(this);
    allowMaximising(this);

    // The generated code applies only the form's size; its designed position is kept in the
    // form as a property. setGeometry() places the client area, frame and title bar outside.
    setGeometry(QRect(property("designedPosition").toPoint(), size()));
    keepOnScreen(this);

    // The default completer would complete a typed mode text to an item (ignoring case);
    // what the user typed must stay exactly as typed.
    ui->ComboBox1->setCompleter(nullptr);
    showTextStart(ui->ComboBox1);
    showWholeText(ui->ComboBox1);
    // The field is the part a screen reader may read as focused; it answers to the same name.
    ui->ComboBox1->lineEdit()->setAccessibleName(ui->ComboBox1->accessibleName());

    pressOnEnter(ui->Button1);
    pressOnEnter(ui->Button2);
}

TForm1::~TForm1() = default;

void TForm1::Button1Click()
{
    fillTarget(this, ui->Memo2, [this] {
        const std::string mode = ui->ComboBox1->currentText().toStdString();
        // The line list goes at the end of this statement, before the result is converted.
        const std::string result = cistic::RemoveLineBreaks(ui->Memo1->lineList(), mode);
        return areaText(result, true);
    });
}

void TForm1::Button2Click()
{
    fillTarget(this, ui->Memo2, [this] {
        std::string result;
        {
            const std::vector<std::string> lines = ui->Memo1->lineList();
            std::size_t size = 0;
            for (const std::string &line : lines)
                size += line.size() + 1;
            // Room for every line at once: the string must not grow to twice the text.
            result.reserve(size);
            for (const std::string &line : lines) {
                cistic::RemoveCzechCharactersInto(line, result);
                result += '\n';
            }
        }
        return areaText(result, false);
    });
}
