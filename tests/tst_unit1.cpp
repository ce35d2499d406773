// SPDX-License-Identifier: MIT
// Works the real window the way a user does: text in, a click on a real button, text out.

#include "CzechQtTexts.h"
#include "Unit1.h"
#include "text_operations.h"

#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>

namespace {

const QString deleteMode = QString::fromUtf8(cistic::kDeleteMode);
const QString spaceMode = QString::fromUtf8(cistic::kSpaceMode);
const QChar noBreakSpace(0x00A0);

// What a text area holds, every character as it is, line breaks as LF.
QString exactText(const QPlainTextEdit *area)
{
    QString text = area->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

// Types `text` as key presses; QTest::keyClicks() takes only ASCII.
void typeText(QWidget *widget, const QString &text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

} // namespace

class TestUnit1 : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void button1_data();
    void button1();
    void button2_data();
    void button2();
    void lineBreaksAsPasted_data();
    void lineBreaksAsPasted();
    void typedModeStaysAsTyped_data();
    void typedModeStaysAsTyped();
    void targetEmptiedAtEachClick();
    void clickRunsHandlerOnce();
    void noBreakSpaceSurvivesPasteClickAndCopy();
    void copyOffersOnlyPlainText();
    void tabMovesFocusEnterBreaksLine();
    void comboItemsAreTheModes();
    void windowAtDesignedPlaceAndFixed();
    void picturesLoad();
    void czechPlatformTexts();

private:
    void click(QPushButton *button) { QTest::mouseClick(button, Qt::LeftButton); }

    std::unique_ptr<TForm1> m_form;
    QPlainTextEdit *m_memo1 = nullptr;
    QPlainTextEdit *m_memo2 = nullptr;
    QPushButton *m_button1 = nullptr;
    QPushButton *m_button2 = nullptr;
    QComboBox *m_combo = nullptr;
};

void TestUnit1::init()
{
    // The click bindings are string-based connections made by the generated form code: a typo
    // would only warn at run time.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("QObject::connect")));

    m_form = std::make_unique<TForm1>();
    m_form->show();
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    m_memo1 = m_form->findChild<QPlainTextEdit *>(QStringLiteral("Memo1"));
    m_memo2 = m_form->findChild<QPlainTextEdit *>(QStringLiteral("Memo2"));
    m_button1 = m_form->findChild<QPushButton *>(QStringLiteral("Button1"));
    m_button2 = m_form->findChild<QPushButton *>(QStringLiteral("Button2"));
    m_combo = m_form->findChild<QComboBox *>(QStringLiteral("ComboBox1"));
    QVERIFY(m_memo1 && m_memo2 && m_button1 && m_button2 && m_combo);
}

void TestUnit1::cleanup()
{
    m_form.reset();
}

void TestUnit1::button1_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("target");

    QTest::newRow("empty source, delete") << "" << deleteMode << "\n";
    QTest::newRow("empty source, space") << "" << spaceMode << "\n";
    QTest::newRow("final break adds no line") << "a\nb\n" << spaceMode << "a b \n";
    QTest::newRow("delete joins directly") << "a\nb\nc" << deleteMode << "abc\n";
    QTest::newRow("empty line, space") << "a\n\nb" << spaceMode << "a  b \n";
    QTest::newRow("second final break is a line") << "a\n\n" << spaceMode << "a  \n";
    QTest::newRow("Czech letters kept") << "Žluť\nkůň" << spaceMode << "Žluť kůň \n";
    // Wider than the area: shown wrapped over several rows, but still one line.
    QTest::newRow("line wider than the area")
        << QString(400, QLatin1Char('w')) + "\n" + QString(300, QLatin1Char('x')) << spaceMode
        << QString(400, QLatin1Char('w')) + " " + QString(300, QLatin1Char('x')) + " \n";
    QTest::newRow("long words wrap, not split")
        << QString("slovo ").repeated(100) + "\nkonec" << deleteMode
        << QString("slovo ").repeated(100) + "konec\n";
}

void TestUnit1::button1()
{
    QFETCH(QString, source);
    QFETCH(QString, mode);
    QFETCH(QString, target);

    m_memo1->setPlainText(source);
    m_combo->setCurrentText(mode);
    click(m_button1);
    QCOMPARE(exactText(m_memo2), target);
    QCOMPARE(exactText(m_memo1), source); // the source is only read
}

void TestUnit1::button2_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("target");

    QTest::newRow("empty source") << "" << "";
    QTest::newRow("one line per line") << "Žluť\n\nKůň" << "Zlut\n\nKun\n";
    QTest::newRow("final break adds no line") << "čaj\n" << "caj\n";
    QTest::newRow("ó stays") << "Příliš žluťoučký kůň úpěl ďábelské ódy"
                             << "Prilis zlutoucky kun upel dabelske ódy\n";
    QTest::newRow("line wider than the area")
        << QString("ěšč").repeated(300) << QString("esc").repeated(300) + "\n";
    QTest::newRow("emoji and combining marks")
        << QString::fromUtf8("\xF0\x9F\x98\x80 e\xCC\x8C ř")
        << QString::fromUtf8("\xF0\x9F\x98\x80 e\xCC\x8C r\n");
}

void TestUnit1::button2()
{
    QFETCH(QString, source);
    QFETCH(QString, target);

    m_memo1->setPlainText(source);
    click(m_button2);
    QCOMPARE(exactText(m_memo2), target);
    QCOMPARE(exactText(m_memo1), source);
}

// Pasted text may end its lines with CR LF (Windows) or CR (old Mac) as well as LF.
void TestUnit1::lineBreaksAsPasted_data()
{
    QTest::addColumn<QString>("pasted");

    QTest::newRow("LF") << "Kůň\nčaj\n";
    QTest::newRow("CR LF") << "Kůň\r\nčaj\r\n";
    QTest::newRow("CR") << "Kůň\rčaj\r";
    QTest::newRow("line separator") << QString("Kůň") + QChar(QChar::LineSeparator) + "čaj\n";
}

void TestUnit1::lineBreaksAsPasted()
{
    QFETCH(QString, pasted);

    QGuiApplication::clipboard()->setText(pasted);
    m_memo1->paste();
    m_combo->setCurrentText(spaceMode);
    click(m_button1);
    QCOMPARE(exactText(m_memo2), QString("Kůň čaj \n"));
    click(m_button2);
    QCOMPARE(exactText(m_memo2), QString("Kun\ncaj\n"));
}

void TestUnit1::typedModeStaysAsTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("pressReturn");
    QTest::addColumn<QString>("expected");

    // No completion may add the rest of an item, or turn a near miss into one; Return must not
    // add an item either.
    QTest::newRow("start of an item") << QStringLiteral("Znaky") << false << QString("\n");
    QTest::newRow("small first letter")
        << QStringLiteral("znaky odřádkování smazat") << false << QString("\n");
    QTest::newRow("item and a space, Return") << spaceMode + ' ' << true << QString("\n");
    QTest::newRow("item typed exactly") << spaceMode << false << QString("a b \n");
}

void TestUnit1::typedModeStaysAsTyped()
{
    QFETCH(QString, typed);
    QFETCH(bool, pressReturn);
    QFETCH(QString, expected);

    m_memo1->setPlainText("a\nb");
    m_combo->setFocus();
    m_combo->lineEdit()->clear();
    typeText(m_combo->lineEdit(), typed);
    if (pressReturn)
        QTest::keyClick(m_combo->lineEdit(), Qt::Key_Return);
    click(m_button1); // the combo box loses focus, as when the user clicks
    QCOMPARE(m_combo->currentText(), typed);
    QCOMPARE(m_combo->count(), 2);
    QCOMPARE(exactText(m_memo2), expected);
}

void TestUnit1::targetEmptiedAtEachClick()
{
    m_memo1->setPlainText("čaj");
    for (QPushButton *button : {m_button1, m_button2}) {
        m_memo2->setPlainText("typed by the user\nsecond line");
        click(button);
        QVERIFY(!exactText(m_memo2).contains("typed"));
    }
    m_memo1->clear();
    m_memo2->setPlainText("typed by the user");
    click(m_button2);
    QCOMPARE(exactText(m_memo2), QString());
}

// A binding made twice (say, in the form and again by a slot's name) would run a handler
// twice per click: the target would change twice as often as one call of it makes it change.
void TestUnit1::clickRunsHandlerOnce()
{
    m_memo1->setPlainText("a\nb");
    QSignalSpy changes(m_memo2, &QPlainTextEdit::textChanged);
    for (const auto &[button, handler] : {std::pair{m_button1, "Button1Click"},
                                         std::pair{m_button2, "Button2Click"}}) {
        changes.clear();
        QVERIFY(QMetaObject::invokeMethod(m_form.get(), handler));
        const qsizetype perCall = changes.count();
        QVERIFY(perCall > 0);
        changes.clear();
        click(button);
        QCOMPARE(changes.count(), perCall);
    }
}

// No-break spaces bind one-letter prepositions to the next word in Czech: paste, both
// buttons and copy must keep them.
void TestUnit1::noBreakSpaceSurvivesPasteClickAndCopy()
{
    const QString source = QString("v") + noBreakSpace + "lese\nk" + noBreakSpace + "řece";
    QGuiApplication::clipboard()->setText(source);
    m_memo1->paste();
    QCOMPARE(exactText(m_memo1), source);

    m_combo->setCurrentText(spaceMode);
    click(m_button1);
    m_memo2->selectAll();
    m_memo2->copy();
    QCOMPARE(QGuiApplication::clipboard()->text(),
             QString("v") + noBreakSpace + "lese k" + noBreakSpace + "řece \n");

    click(m_button2);
    m_memo2->selectAll();
    m_memo2->copy();
    QCOMPARE(QGuiApplication::clipboard()->text(),
             QString("v") + noBreakSpace + "lese\nk" + noBreakSpace + "rece\n");
}

void TestUnit1::copyOffersOnlyPlainText()
{
    for (QPlainTextEdit *area : {m_memo1, m_memo2}) {
        area->setPlainText(QString("Kůň") + noBreakSpace + "\nčaj");
        area->selectAll();
        area->copy();
        const QMimeData *data = QGuiApplication::clipboard()->mimeData();
        QCOMPARE(data->formats(), QStringList{"text/plain"});
        QCOMPARE(data->text(), QString("Kůň") + noBreakSpace + "\nčaj");

        // A part of one line, too.
        QTextCursor cursor = area->textCursor();
        cursor.setPosition(1);
        cursor.setPosition(4, QTextCursor::KeepAnchor);
        area->setTextCursor(cursor);
        area->copy();
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("ůň") + noBreakSpace);
    }
}

void TestUnit1::tabMovesFocusEnterBreaksLine()
{
    m_memo1->setFocus();
    QTest::keyClicks(m_memo1, QStringLiteral("a"));
    QTest::keyClick(m_memo1, Qt::Key_Return);
    QTest::keyClicks(m_memo1, QStringLiteral("b"));
    QCOMPARE(exactText(m_memo1), QString("a\nb"));

    QTest::keyClick(m_memo1, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), m_memo2);
    QCOMPARE(exactText(m_memo1), QString("a\nb"));
    QTest::keyClick(m_memo2, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), m_button2);
    QTest::keyClick(m_button2, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), m_combo);
}

void TestUnit1::comboItemsAreTheModes()
{
    QCOMPARE(m_combo->count(), 2);
    QCOMPARE(m_combo->itemText(0), deleteMode);
    QCOMPARE(m_combo->itemText(1), spaceMode);
    QCOMPARE(m_combo->currentText(), deleteMode);
}

// The generated form code sets only the size; the designed position needs code to apply.
void TestUnit1::windowAtDesignedPlaceAndFixed()
{
    QCOMPARE(m_form->geometry(), QRect(265, 171, 1017, 567));
    QCOMPARE(m_form->minimumSize(), QSize(1017, 567));
    QCOMPARE(m_form->maximumSize(), QSize(1017, 567));
}

// A wrong resource path fails silently.
void TestUnit1::picturesLoad()
{
    const auto *logo = m_form->findChild<QLabel *>(QStringLiteral("Image10"));
    QVERIFY(logo);
    QCOMPARE(logo->pixmap().size(), QSize(200, 30));
    QVERIFY(!m_form->windowIcon().isNull());
    QCOMPARE(m_form->windowIcon().availableSizes(), QList<QSize>{QSize(32, 32)});
}

void TestUnit1::czechPlatformTexts()
{
    QVERIFY(installCzechQtTexts(*QCoreApplication::instance()));
    QCOMPARE(QCoreApplication::translate("QWidgetTextControl", "&Copy"),
             QStringLiteral("&Kopírovat"));
}

QTEST_MAIN(TestUnit1)
#include "tst_unit1.moc"
