// SPDX-License-Identifier: MIT
// The window on desktops other than the one its layout was drawn on: other screens and
// scalings, other fonts, keyboard-only and screen-reader users.

#include "FormScaling.h"
#include "ScreenFit.h"
#include "Unit1.h"
#include "text_operations.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFontInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

const QString deleteMode = QString::fromUtf8(cistic::kDeleteMode);
const QString spaceMode = QString::fromUtf8(cistic::kSpaceMode);
const char placementOption[] = "--report-placement";
// In place of a frame position: the frame's bottom-right corner is the screen's.
const QPoint againstBottomRight(-1, -1);

// The controls of `form`, by name, with their geometry.
QMap<QString, QRect> controlRects(const QWidget *form)
{
    QMap<QString, QRect> rects;
    const auto controls = form->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (const QWidget *control : controls)
        rects.insert(control->objectName(), control->geometry());
    return rects;
}

// The box around the pixels of `image` that show the colour kCaptionInk, blended with any
// background: the caption's letters, drawn in that colour.
const QColor kCaptionInk(255, 0, 0);
QRect inkBox(const QImage &image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() - std::max(c.green(), c.blue()) > 80)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// Where a control's caption shows, as drawn: the box of its letters in the control, and the
// box the same text takes drawn alone, unclipped, in the control's font.
struct DrawnCaption
{
    QRect shown;
    QSize whole;
};
DrawnCaption drawnCaption(QWidget *control, const QString &text)
{
    const QPalette palette = control->palette();
    QPalette red = palette;
    for (const QPalette::ColorRole role : {QPalette::ButtonText, QPalette::WindowText})
        red.setColor(role, kCaptionInk);
    control->setPalette(red);
    const QImage shown = control->grab().toImage();
    control->setPalette(palette);

    const QFontMetrics metrics = control->fontMetrics();
    QImage alone(metrics.horizontalAdvance(text) + 4 * metrics.height(), 3 * metrics.height(),
                 QImage::Format_RGB32);
    alone.setDevicePixelRatio(shown.devicePixelRatio());
    alone.fill(Qt::white);
    QPainter painter(&alone);
    painter.setFont(control->font());
    painter.setPen(kCaptionInk);
    painter.drawText(2 * metrics.height(), metrics.height() + metrics.ascent(), text);
    painter.end();
    return {inkBox(shown), inkBox(alone).size()};
}

// Whether the caption shows whole: all of its letters drawn, inside `inside` (in the control's
// pixels).
bool captionShowsWhole(QWidget *control, const QString &text, const QRect &inside)
{
    const DrawnCaption caption = drawnCaption(control, text);
    return !caption.whole.isEmpty() && caption.shown.size() == caption.whole
           && inside.contains(caption.shown);
}

// Where a push button shows its caption: inside the frame the style draws around it.
QRect buttonInside(const QPushButton *button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    return button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
}

// Shows the window as the program does, on the screens and scaling this process was started
// with, and writes where it went: client area, frame, the screen's available area.
int reportPlacement(int argc, char *argv[])
{
    QApplication application(argc, argv);
    if (argc > 2 && *argv[2])
        QApplication::setFont(QFont(QStringLiteral("Sans Serif"), QString(argv[2]).toInt()));
    TForm1 form;
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        return 1;
    QApplication::processEvents();
    QJsonObject report;
    const auto rect = [](const QRect &r) {
        return QJsonArray{r.x(), r.y(), r.width(), r.height()};
    };
    report.insert(QStringLiteral("client"), rect(form.geometry()));
    report.insert(QStringLiteral("frame"), rect(form.frameGeometry()));
    report.insert(QStringLiteral("available"), rect(form.screen()->availableGeometry()));
    std::fputs(QJsonDocument(report).toJson(QJsonDocument::Compact).constData(), stdout);
    return 0;
}

QRect rectFrom(const QJsonValue &value)
{
    const QJsonArray a = value.toArray();
    return QRect(a.at(0).toInt(), a.at(1).toInt(), a.at(2).toInt(), a.at(3).toInt());
}

} // namespace

class TestDesktop : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void fittedPosition_data();
    void fittedPosition();
    void windowOpensOnScreen_data();
    void windowOpensOnScreen();

    void scaledRectKeepsEdgesTogether();
    void layoutScale_data();
    void layoutScale();
    void captionsFitAnyFont_data();
    void captionsFitAnyFont();

    void comboShowsTextStart_data();
    void comboShowsTextStart();
    void typingNotDisturbed();

    void enterPressesButton_data();
    void enterPressesButton();
    void enterHeldClicksOnce();

    void controlsHaveCzechNames();
    void comboSpeaksNameAndMode();
    void focusAnnouncesNamedControls();

private:
    std::unique_ptr<TForm1> showForm();

    std::unique_ptr<TForm1> m_form;
    QComboBox *m_combo = nullptr;
    QFont m_font;
};

void TestDesktop::init()
{
    m_font = QApplication::font();
}

void TestDesktop::cleanup()
{
    m_form.reset();
    QApplication::setFont(m_font);
}

std::unique_ptr<TForm1> TestDesktop::showForm()
{
    auto form = std::make_unique<TForm1>();
    form->show();
    form->activateWindow();
    if (!QTest::qWaitForWindowActive(form.get()))
        return nullptr;
    m_combo = form->findChild<QComboBox *>(QStringLiteral("ComboBox1"));
    return form;
}

void TestDesktop::fittedPosition_data()
{
    QTest::addColumn<QRect>("client");
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QPoint>("position");

    const QRect designed(265, 171, 1017, 567);
    const QMargins titleBar(1, 30, 1, 1);
    QTest::newRow("fits as designed")
        << designed << titleBar << QRect(0, 0, 1920, 1040) << QPoint(265, 171);
    QTest::newRow("frame exactly at the edges")
        << QRect(1, 30, 1017, 567) << titleBar << QRect(0, 0, 1019, 598) << QPoint(1, 30);
    QTest::newRow("past the right edge")
        << designed << titleBar << QRect(0, 0, 1280, 1024) << QPoint(262, 171);
    QTest::newRow("past the bottom, task bar below")
        << designed << titleBar << QRect(0, 0, 1920, 720) << QPoint(265, 152);
    QTest::newRow("past both, as at 150 % of 1920x1080")
        << designed << titleBar << QRect(0, 0, 1280, 720) << QPoint(262, 152);
    QTest::newRow("only the frame is past the edge")
        << QRect(265, 171, 1017, 567) << QMargins(4, 30, 4, 4) << QRect(0, 0, 1284, 772)
        << QPoint(263, 171);
    QTest::newRow("panel on the left and on top")
        << QRect(10, 5, 400, 300) << titleBar << QRect(48, 32, 1872, 1048) << QPoint(49, 62);
    QTest::newRow("wider than the area: to its left edge only")
        << designed << titleBar << QRect(0, 0, 1000, 1000) << QPoint(1, 171);
    QTest::newRow("larger than the area: to its top left")
        << designed << titleBar << QRect(0, 0, 800, 500) << QPoint(1, 30);
    QTest::newRow("larger than a panelled area")
        << designed << titleBar << QRect(60, 24, 800, 576) << QPoint(61, 54);
    QTest::newRow("second screen to the right")
        << QRect(2500, 900, 1017, 567) << titleBar << QRect(1920, 0, 1920, 1040)
        << QPoint(2500, 472);
    QTest::newRow("before the area's start")
        << QRect(-50, -20, 400, 300) << titleBar << QRect(0, 0, 1920, 1040) << QPoint(1, 30);
    QTest::newRow("no frame known yet")
        << designed << QMargins() << QRect(0, 0, 1280, 720) << QPoint(263, 153);
}

void TestDesktop::fittedPosition()
{
    QFETCH(QRect, client);
    QFETCH(QMargins, frame);
    QFETCH(QRect, available);
    QFETCH(QPoint, position);

    QCOMPARE(::fittedPosition(client, frame, available), position);
}

// The program started on one screen of the given size (in device pixels) and scaling, by the
// given font; it reports where its window went.
void TestDesktop::windowOpensOnScreen_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<int>("percent");
    QTest::addColumn<int>("fontSize");
    QTest::addColumn<QPoint>("frameAt");

    // The offscreen platform draws a 2 device pixel frame: at 100 % the designed client area
    // at (265, 171) has its frame at (263, 169).
    QTest::newRow("1920x1080 at 100 %: as designed")
        << QSize(1920, 1080) << 100 << 0 << QPoint(263, 169);
    QTest::newRow("1366x768 at 100 %: as designed")
        << QSize(1366, 768) << 100 << 0 << QPoint(263, 169);
    QTest::newRow("3840x2160 at 200 %: as designed")
        << QSize(3840, 2160) << 200 << 0 << QPoint(264, 170);
    QTest::newRow("1920x1080 at 125 %: as designed")
        << QSize(1920, 1080) << 125 << 0 << QPoint(263, 169);
    QTest::newRow("1280x1024 at 100 %: moved left")
        << QSize(1280, 1024) << 100 << 0 << QPoint(1280 - 1021, 169);
    QTest::newRow("1920x1080 at 150 %: moved left and up")
        << QSize(1920, 1080) << 150 << 0 << QPoint(1280 - 1019, 720 - 569);
    QTest::newRow("2560x1440 at 200 %: moved left and up")
        << QSize(2560, 1440) << 200 << 0 << QPoint(1280 - 1019, 720 - 569);
    QTest::newRow("1024x768 at 100 %: just fits")
        << QSize(1024, 768) << 100 << 0 << QPoint(3, 169);
    QTest::newRow("1920x1080 at 175 %: moved left and up")
        << QSize(1920, 1080) << 175 << 0 << QPoint(1097 - 1019, 617 - 569);
    QTest::newRow("800x600 at 100 %: wider, to the left edge")
        << QSize(800, 600) << 100 << 0 << QPoint(0, 600 - 571);
    QTest::newRow("1920x1080 at 200 %: larger, top left")
        << QSize(1920, 1080) << 200 << 0 << QPoint(0, 0);
    // Scaled for the font first (1271x709 at 11 pt in Noto Sans, 1238x690 in DejaVu Sans), then
    // placed against the screen's bottom-right corner.
    QTest::newRow("1366x768 at 100 %, 11 pt: moved left and up")
        << QSize(1366, 768) << 100 << 11 << againstBottomRight;
    QTest::newRow("1920x1080 at 100 %, 12 pt: as designed")
        << QSize(1920, 1080) << 100 << 12 << QPoint(263, 169);
}

void TestDesktop::windowOpensOnScreen()
{
    QFETCH(QSize, screen);
    QFETCH(int, percent);
    QFETCH(int, fontSize);
    QFETCH(QPoint, frameAt);

    // A desktop scaling is the screen's logical DPI over 96, as on X11 (Xft.dpi).
    const QJsonObject screenConfig{{"name", "screen"},
                                   {"width", screen.width()},
                                   {"height", screen.height()},
                                   {"logicalDpi", 96 * percent / 100}};
    // In the working folder, named relatively: the platform's arguments are separated by
    // colons, so a Windows path with its drive letter would be cut in two.
    QTemporaryDir dir(QDir::current().filePath(QStringLiteral("screens-XXXXXX")));
    QVERIFY(dir.isValid());
    QFile config(QDir::current().relativeFilePath(dir.filePath(QStringLiteral("screens.json"))));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write(QJsonDocument(QJsonObject{{"screens", QJsonArray{screenConfig}}}).toJson());
    config.close();

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"),
                       QStringLiteral("offscreen:configfile=") + config.fileName());
    program.setProcessEnvironment(environment);
    program.start(QCoreApplication::applicationFilePath(),
                  {placementOption, fontSize ? QString::number(fontSize) : QString()});
    QVERIFY(program.waitForFinished(30000));
    const QByteArray errors = program.readAllStandardError();
    QVERIFY2(program.exitCode() == 0, errors.constData());
    const QJsonObject report = QJsonDocument::fromJson(program.readAllStandardOutput()).object();
    const QRect client = rectFrom(report.value("client"));
    const QRect frame = rectFrom(report.value("frame"));
    const QRect available = rectFrom(report.value("available"));

    QCOMPARE(available.size(), screen * 100 / percent);
    if (frameAt == againstBottomRight)
        QCOMPARE(frame.bottomRight(), available.bottomRight());
    else
        QCOMPARE(frame.topLeft(), frameAt);
    if (frame.width() <= available.width() && frame.height() <= available.height())
        QVERIFY(available.contains(frame));
    // The window keeps its size wherever it goes.
    if (fontSize == 0)
        QCOMPARE(client.size(), QSize(1017, 567));
}

void TestDesktop::scaledRectKeepsEdgesTogether()
{
    // Label1 ends where Memo1 begins, Memo1 and Memo2 share their top and bottom: at any
    // factor they still do, where scaling each size on its own would leave a pixel's gap.
    for (double factor : {1.0, 1.05, 1.13, 1.2889, 1.5, 2.0}) {
        const QRect label = scaledRect(QRect(8, 40, 496, 16), factor);
        const QRect memo1 = scaledRect(QRect(8, 56, 496, 502), factor);
        const QRect memo2 = scaledRect(QRect(512, 56, 496, 502), factor);
        QCOMPARE(label.bottom() + 1, memo1.top());
        QCOMPARE(memo1.top(), memo2.top());
        QCOMPARE(memo1.bottom(), memo2.bottom());
        QCOMPARE(label.left(), memo1.left());
    }
    QCOMPARE(scaledRect(QRect(8, 40, 496, 16), 1.5), QRect(12, 60, 744, 24));
    QCOMPARE(scaledRect(QRect(8, 8, 180, 25), 1.0), QRect(8, 8, 180, 25));
}

void TestDesktop::layoutScale_data()
{
    QTest::addColumn<QList<CaptionFit>>("captions");
    QTest::addColumn<double>("factor");

    const QRect button(8, 8, 180, 25);
    const QRect label(864, 32, 145, 16);
    QTest::newRow("no captions") << QList<CaptionFit>{} << 1.0;
    QTest::newRow("all fit")
        << QList<CaptionFit>{{button, QSize(178, 17)}, {label, QSize(119, 14)}} << 1.0;
    QTest::newRow("exactly as wide") << QList<CaptionFit>{{button, QSize(180, 25)}} << 1.0;
    QTest::newRow("one too wide") << QList<CaptionFit>{{button, QSize(189, 17)}} << 1.05;
    QTest::newRow("too high") << QList<CaptionFit>{{label, QSize(100, 19)}} << 19.0 / 16;
    QTest::newRow("the largest need wins")
        << QList<CaptionFit>{{button, QSize(189, 17)}, {label, QSize(158, 19)}} << 19.0 / 16;
    // Edges at 953.38 and 1113.38 round to a width of exactly 160.
    QTest::newRow("edges round to whole pixels")
        << QList<CaptionFit>{{label, QSize(160, 14)}} << 160.0 / 145;
    QTest::newRow("empty control ignored")
        << QList<CaptionFit>{{QRect(0, 0, 0, 0), QSize(10, 10)}} << 1.0;
}

void TestDesktop::layoutScale()
{
    QFETCH(QList<CaptionFit>, captions);
    QFETCH(double, factor);

    const double scale = ::layoutScale(captions);
    QVERIFY2(qAbs(scale - factor) < 1e-9, QByteArray::number(scale, 'g', 17).constData());
    // Scaled edges round to whole pixels; no control comes out smaller than its caption.
    for (const CaptionFit &caption : captions) {
        const QSize size = scaledRect(caption.control, scale).size();
        QVERIFY(caption.control.isEmpty()
                || (size.width() >= caption.needed.width()
                    && size.height() >= caption.needed.height()));
    }
}

// The window under a font: every caption shows whole. Labels and the combo box first take the
// size their text needs in place, as the form's own rule has it; only when a button's caption
// does not fit, or that would make controls run into each other, does the whole design scale,
// by the smallest one factor that makes every caption fit.
void TestDesktop::captionsFitAnyFont_data()
{
    QTest::addColumn<QFont>("font");
    QTest::addColumn<double>("atLeast");
    QTest::addColumn<double>("atMost");

    const QString sans = QStringLiteral("Sans Serif");
    QTest::newRow("the usual 9 pt: as designed") << QFont(sans, 9) << 1.0 << 1.0;
    QTest::newRow("Noto Sans 9 pt: as designed") << QFont("Noto Sans", 9) << 1.0 << 1.0;
    QTest::newRow("DejaVu Sans 9 pt: as designed") << QFont("DejaVu Sans", 9) << 1.0 << 1.0;
    QTest::newRow("Liberation Sans 9 pt: as designed")
        << QFont("Liberation Sans", 9) << 1.0 << 1.0;
    // Noto Sans 10 fits in place; DejaVu Sans 10 widens the buttons' captions past the design.
    QTest::newRow("GTK's Sans 10") << QFont(QStringLiteral("Sans"), 10) << 1.0 << 1.1;
    QTest::newRow("11 pt") << QFont(sans, 11) << 1.1 << 1.35;
    QTest::newRow("12 pt") << QFont(sans, 12) << 1.2 << 1.45;
    QTest::newRow("20 pt") << QFont(sans, 20) << 1.8 << 2.6;
    QTest::newRow("serif 10 pt") << QFont(QStringLiteral("DejaVu Serif"), 10) << 1.0 << 1.2;
    QFont bold(sans, 9);
    bold.setBold(true);
    QTest::newRow("bold 9 pt") << bold << 1.0 << 1.2;
    QTest::newRow("smaller 8 pt: as designed") << QFont(sans, 8) << 1.0 << 1.0;
}

void TestDesktop::captionsFitAnyFont()
{
    QFETCH(QFont, font);
    QFETCH(double, atLeast);
    QFETCH(double, atMost);

    const QString family = font.family();
    if (family != QStringLiteral("Sans Serif") && family != QStringLiteral("Sans")
        && QFontInfo(font).family() != family) {
#ifdef Q_OS_WIN
        QSKIP("the font is not among the fonts Wine is given here (DejaVu only)");
#else
        QFAIL(qPrintable(family + " is not installed (./dev.sh deps installs it)"));
#endif
    }
    // The design, as drawn: at a font this small nothing needs to grow.
    const QMap<QString, QRect> designed = [] {
        const QFont usual = QApplication::font();
        QApplication::setFont(QFont(QStringLiteral("Sans Serif"), 6));
        const TForm1 form;
        QApplication::setFont(usual);
        return controlRects(&form);
    }();
    QApplication::setFont(font);
    m_form = showForm();
    QVERIFY(m_form);

    // Every caption shows whole, as drawn: a button's inside its frame, a label's letters, the
    // combo box's text in a field of the height its font needs, every item in the open list.
    for (QPushButton *button : m_form->findChildren<QPushButton *>()) {
        QVERIFY2(captionShowsWhole(button, button->text(), buttonInside(button)),
                 qPrintable(button->objectName()));
    }
    for (QLabel *label : m_form->findChildren<QLabel *>()) {
        if (label->text().isEmpty())
            continue;
        QVERIFY2(captionShowsWhole(label, label->text(), label->rect()),
                 qPrintable(label->objectName()));
    }
    QVERIFY(m_combo->height() >= m_combo->sizeHint().height());
    m_combo->showPopup();
    QAbstractItemView *list = m_combo->view();
    QVERIFY(QTest::qWaitForWindowExposed(list->window()));
    QVERIFY(list->viewport()->width() >= list->sizeHintForColumn(0));
    m_combo->hidePopup();
    // No control runs into one it is clear of in the design.
    const auto controls = m_form->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (const QWidget *a : controls) {
        for (const QWidget *b : controls) {
            const QRect designA = designed.value(a->objectName());
            if (a != b && !designA.intersects(designed.value(b->objectName())))
                QVERIFY2(!a->geometry().intersects(b->geometry()),
                         qPrintable(a->objectName() + " runs into " + b->objectName()));
        }
    }

    QCOMPARE(m_form->minimumSize(), m_form->size());
    QCOMPARE(m_form->maximumSize(), m_form->size());
    if (m_form->size() == QSize(1017, 567)) {
        // In place: only the labels and the combo box's height may have grown.
        QCOMPARE(atLeast, 1.0);
        for (auto it = designed.begin(); it != designed.end(); ++it) {
            const auto *control = m_form->findChild<QWidget *>(it.key());
            QVERIFY(control);
            QCOMPARE(control->pos(), it.value().topLeft());
            if (qobject_cast<const QLabel *>(control) && !it.key().startsWith("Image"))
                continue;
            if (control == m_combo)
                QCOMPARE(control->width(), it.value().width());
            else
                QCOMPARE(control->size(), it.value().size());
        }
        return;
    }
    // Scaled: the whole design by one factor, as the window's size shows it, every edge within
    // a pixel of where that factor puts it.
    const double factor = m_form->width() / 1017.0;
    QVERIFY2(factor >= atLeast && factor <= atMost, QByteArray::number(factor).constData());
    QVERIFY(qAbs(m_form->height() - 567 * factor) <= 1);
    for (auto it = designed.begin(); it != designed.end(); ++it) {
        const auto *control = m_form->findChild<QWidget *>(it.key());
        QVERIFY(control);
        const QRect design = it.value();
        const QRect now = control->geometry();
        for (const auto &[edge, designedEdge] :
             {std::pair(now.left(), design.left()), std::pair(now.top(), design.top()),
              std::pair(now.left() + now.width(), design.left() + design.width()),
              std::pair(now.top() + now.height(), design.top() + design.height())}) {
            QVERIFY2(qAbs(edge - designedEdge * factor) <= 1, qPrintable(it.key()));
        }
    }
}

void TestDesktop::comboShowsTextStart_data()
{
    QTest::addColumn<QString>("how");

    QTest::newRow("picked with the Down key") << "key";
    QTest::newRow("picked in the list") << "list";
    QTest::newRow("set by code") << "code";
    QTest::newRow("typed, then Tab") << "tab";
    QTest::newRow("typed, then a click elsewhere") << "click";
}

void TestDesktop::comboShowsTextStart()
{
    QFETCH(QString, how);

    // A font at which the space mode is wider than the field (in Noto Sans it fits).
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    m_form = showForm();
    QVERIFY(m_form);
    QLineEdit *field = m_combo->lineEdit();
    QVERIFY(field->fontMetrics().horizontalAdvance(spaceMode) > field->width() - 4);
    m_combo->setFocus(Qt::TabFocusReason);

    if (how == "key") {
        QTest::keyClick(m_combo, Qt::Key_Down);
    } else if (how == "list") {
        m_combo->showPopup();
        QAbstractItemView *list = m_combo->view();
        QVERIFY(QTest::qWaitForWindowExposed(list->window()));
        const QRect item = list->visualRect(list->model()->index(1, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
        QTRY_VERIFY(!list->isVisible());
    } else if (how == "code") {
        m_combo->setCurrentIndex(1);
    } else {
        field->end(false);
        QTest::keyClicks(field, QStringLiteral(" nahradit mezerou, prosim"));
        QCOMPARE(field->cursorPosition(), field->text().size());
        if (how == "tab")
            QTest::keyClick(m_combo, Qt::Key_Tab);
        else
            QTest::mouseClick(m_form->findChild<QPlainTextEdit *>(QStringLiteral("Memo1"))
                                  ->viewport(), Qt::LeftButton);
        QVERIFY(!m_combo->hasFocus());
    }
    QVERIFY(field->text().startsWith(QStringLiteral("Znaky odřádkování")));
    QVERIFY(field->text().size() > deleteMode.size());
    QCOMPARE(field->cursorPosition(), 0);
    // Shown from its first letter: the cursor, at the start, is at the field's left.
    const QRect cursor = field->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    QVERIFY(cursor.left() < field->fontMetrics().averageCharWidth() + 4);
    // The rest is in the field's tooltip, while the field keeps its designed width; a text
    // that fits has none.
    QCOMPARE(field->toolTip(), field->text());
    QCOMPARE(m_combo->width(), 240);
    m_combo->setCurrentIndex(0);
    QCOMPARE(field->toolTip(), QString());
}

// The field only moves back to its start when the user is done with it.
void TestDesktop::typingNotDisturbed()
{
    m_form = showForm();
    QVERIFY(m_form);
    QLineEdit *field = m_combo->lineEdit();
    m_combo->setFocus(Qt::TabFocusReason);
    field->end(false);
    QTest::keyClicks(field, QStringLiteral(" a"));
    QCOMPARE(field->cursorPosition(), field->text().size());
    QCOMPARE(m_combo->currentText(), deleteMode + " a");
    // A picked item is selected whole, so that typing replaces it, as Qt does.
    QTest::keyClick(m_combo, Qt::Key_Down);
    QCOMPARE(m_combo->currentText(), spaceMode);
    QCOMPARE(field->selectedText(), spaceMode);
    QTest::keyClicks(field, QStringLiteral("x"));
    QCOMPARE(m_combo->currentText(), QStringLiteral("x"));
}

void TestDesktop::enterPressesButton_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("clicks");

    QTest::newRow("Return on Button1") << "Button1" << int(Qt::Key_Return)
                                       << Qt::KeyboardModifiers() << 1;
    QTest::newRow("Enter on Button2") << "Button2" << int(Qt::Key_Enter)
                                      << Qt::KeyboardModifiers(Qt::KeypadModifier) << 1;
    QTest::newRow("Space on Button1, as before") << "Button1" << int(Qt::Key_Space)
                                                 << Qt::KeyboardModifiers() << 1;
    QTest::newRow("Ctrl+Return is no press") << "Button2" << int(Qt::Key_Return)
                                             << Qt::KeyboardModifiers(Qt::ControlModifier) << 0;
}

void TestDesktop::enterPressesButton()
{
    QFETCH(QString, button);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, clicks);

    m_form = showForm();
    QVERIFY(m_form);
    auto *target = m_form->findChild<QPushButton *>(button);
    auto *memo1 = m_form->findChild<QPlainTextEdit *>(QStringLiteral("Memo1"));
    auto *memo2 = m_form->findChild<QPlainTextEdit *>(QStringLiteral("Memo2"));
    memo1->setPlainText(QStringLiteral("Kůň\nčaj"));
    target->setFocus(Qt::TabFocusReason);
    QSignalSpy clicked(target, &QPushButton::clicked);

    QTest::keyPress(target, Qt::Key(key), modifiers);
    QCOMPARE(target->isDown(), clicks == 1);
    QCOMPARE(clicked.count(), 0); // on release, as with Space
    QTest::keyRelease(target, Qt::Key(key), modifiers);
    QCOMPARE(clicked.count(), clicks);
    if (clicks)
        QVERIFY(!memo2->toPlainText().isEmpty());
    // Neither button is a default button, focused or not, so Enter elsewhere stays Enter.
    for (const QPushButton *each : m_form->findChildren<QPushButton *>())
        QVERIFY(!each->isDefault() && !each->autoDefault());
    memo1->setFocus();
    QTest::keyClick(memo1, Qt::Key_Return);
    QCOMPARE(memo1->blockCount(), 3);
}

void TestDesktop::enterHeldClicksOnce()
{
    m_form = showForm();
    QVERIFY(m_form);
    auto *button = m_form->findChild<QPushButton *>(QStringLiteral("Button2"));
    button->setFocus(Qt::TabFocusReason);
    QSignalSpy clicked(button, &QPushButton::clicked);
    QTest::keyPress(button, Qt::Key_Return);
    for (int i = 0; i < 5; ++i) {
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"),
                         true);
        QApplication::sendEvent(button, &repeat);
    }
    QTest::keyRelease(button, Qt::Key_Return);
    QCOMPARE(clicked.count(), 1);
}

void TestDesktop::controlsHaveCzechNames()
{
    m_form = showForm();
    QVERIFY(m_form);
    const QList<std::pair<const char *, QString>> names{
        {"Button1", QStringLiteral("Odstranit znaky odřádkování")},
        {"Button2", QStringLiteral("Odstranění českých znaků")},
        {"ComboBox1", QStringLiteral("Způsob odstranění znaků odřádkování")},
        {"Memo1", QStringLiteral("Zdroj")},
        {"Memo2", QStringLiteral("Cíl")},
        {"Image10", QStringLiteral("Logo Čistič textu")},
        {"Label1", QStringLiteral("Zdroj - zde vložte kopírováním text k úpravě.")},
        {"Label2", QStringLiteral("Cíl - výsledek.")},
        {"Label3", QStringLiteral("www.cistic.example")},
    };
    QCOMPARE(names.size(), m_form->findChildren<QWidget *>(Qt::FindDirectChildrenOnly).size());
    for (const auto &[control, name] : names) {
        QAccessibleInterface *accessible
            = QAccessible::queryAccessibleInterface(m_form->findChild<QWidget *>(control));
        QVERIFY(accessible);
        QCOMPARE(accessible->text(QAccessible::Name), name);
    }
    auto *logo = m_form->findChild<QWidget *>(QStringLiteral("Image10"));
    QCOMPARE(QAccessible::queryAccessibleInterface(logo)->role(), QAccessible::Graphic);
}

void TestDesktop::comboSpeaksNameAndMode()
{
    m_form = showForm();
    QVERIFY(m_form);
    QAccessibleInterface *combo = QAccessible::queryAccessibleInterface(m_combo);
    const QString name = QStringLiteral("Způsob odstranění znaků odřádkování");
    QCOMPARE(combo->role(), QAccessible::ComboBox);
    QCOMPARE(combo->text(QAccessible::Name), name);
    QCOMPARE(combo->text(QAccessible::Value), deleteMode);

    m_combo->setFocus(Qt::TabFocusReason);
    QTest::keyClick(m_combo, Qt::Key_Down);
    QCOMPARE(combo->text(QAccessible::Name), name);
    QCOMPARE(combo->text(QAccessible::Value), spaceMode);
    QTest::keyClicks(m_combo->lineEdit(), QStringLiteral("x"));
    QCOMPARE(combo->text(QAccessible::Value), QStringLiteral("x"));

    // Its parts stay reachable: the list, and the field, focused, under the same name.
    QCOMPARE(combo->childCount(), 2);
    QCOMPARE(combo->child(0)->role(), QAccessible::List);
    QAccessibleInterface *field = combo->child(1);
    QCOMPARE(field->role(), QAccessible::EditableText);
    QCOMPARE(field->text(QAccessible::Name), name);
    QCOMPARE(combo->focusChild(), field);
    QCOMPARE(combo->indexOfChild(field), 1);
    QCOMPARE(field->parent(), combo);

    // Its action opens the list, as Alt+Down does.
    QAccessibleActionInterface *actions = combo->actionInterface();
    QVERIFY(actions);
    QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::showMenuAction()));
    actions->doAction(QAccessibleActionInterface::showMenuAction());
    QTRY_VERIFY(m_combo->view()->isVisible());
    m_combo->hidePopup();
}

// What a screen reader is told as the user tabs round the window: the focused control, by
// name. (Qt sends its focus events only to a running accessibility bridge, which the
// offscreen platform has not; the focused control's interface is what the bridge reads.)
void TestDesktop::focusAnnouncesNamedControls()
{
    m_form = showForm();
    QVERIFY(m_form);
    m_form->findChild<QWidget *>(QStringLiteral("Button1"))->setFocus(Qt::TabFocusReason);
    QStringList spoken;
    for (int i = 0; i < 5; ++i) {
        QWidget *focused = QApplication::focusWidget();
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(focused);
        QVERIFY(accessible);
        QVERIFY(accessible->state().focused);
        spoken.append(accessible->text(QAccessible::Name));
        QTest::keyClick(focused, Qt::Key_Tab);
    }
    QCOMPARE(spoken, (QStringList{QStringLiteral("Odstranit znaky odřádkování"),
                                  QStringLiteral("Zdroj"), QStringLiteral("Cíl"),
                                  QStringLiteral("Odstranění českých znaků"),
                                  QStringLiteral("Způsob odstranění znaků odřádkování")}));
}

int main(int argc, char *argv[])
{
    if (argc > 1 && qstrcmp(argv[1], placementOption) == 0)
        return reportPlacement(argc, argv);
    QApplication application(argc, argv);
    TestDesktop test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_desktop.moc"
