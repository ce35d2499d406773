#include "Unit1.h"
#include "ui_Unit1.h"

#include "ComboBoxAccessibility.h"
#include "ControlBehaviour.h"
#include "FormScaling.h"
#include "ScreenFit.h"
#include "text_operations.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QTextDocument>

namespace {

// The source area's line list. The document's raw text is read, not toPlainText(), which
// would turn no-break spaces into plain ones; its block (U+2029) and line (U+2028)
// separators are line breaks to SplitLines, so a line wrapped on screen is still one line.
std::vector<std::string> lineList(const QPlainTextEdit *area)
{
    return cistic::SplitLines(area->document()->toRawText().toStdString());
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

} // namespace

TForm1::TForm1(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::TForm1>())
{
    installComboBoxAccessibility();
    ui->setupUi(this);

    // The layout is drawn in pixels for the platform's usual font; a larger one scales it.
    scaleToCaptions(this);

    // The generated code applies only the form's size; its designed position is kept in the
    // form as a property. setGeometry() places the client area, frame and title bar outside.
    setGeometry(QRect(property("designedPosition").toPoint(), size()));
    keepOnScreen(this);

    // The default completer would complete a typed mode text to an item (ignoring case);
    // what the user typed must stay exactly as typed.
    ui->ComboBox1->setCompleter(nullptr);
    showTextStart(ui->ComboBox1);
    // The field is the part a screen reader may read as focused; it answers to the same name.
    ui->ComboBox1->lineEdit()->setAccessibleName(ui->ComboBox1->accessibleName());

    pressOnEnter(ui->Button1);
    pressOnEnter(ui->Button2);
}

TForm1::~TForm1() = default;

void TForm1::Button1Click()
{
    const WaitCursor waitCursor;
    ui->Memo2->clear();
    const std::string mode = ui->ComboBox1->currentText().toStdString();
    std::string result = cistic::RemoveLineBreaks(lineList(ui->Memo1), mode);
    result += '\n';
    ui->Memo2->setPlainText(QString::fromStdString(result));
}

void TForm1::Button2Click()
{
    const WaitCursor waitCursor;
    ui->Memo2->clear();
    const std::vector<std::string> lines = lineList(ui->Memo1);
    std::size_t size = 0;
    for (const std::string &line : lines)
        size += line.size() + 1;
    std::string result;
    result.reserve(size);
    for (const std::string &line : lines) {
        cistic::RemoveCzechCharactersInto(line, result);
        result += '\n';
    }
    ui->Memo2->setPlainText(QString::fromStdString(result));
}
