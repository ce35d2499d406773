// SPDX-License-Identifier: MIT
// The window's frame as Windows draws it (the Windows platform, not offscreen): a fixed border
// with a working maximise button. Maximised, the client area fills the work area and every
// control stays where it was designed; restored, the window is as it was.

#include "Unit1.h"

#include <QScreen>
#include <QTest>

#include <windows.h>

class TestWindowFrame : public QObject
{
    Q_OBJECT

private slots:
    void fixedBorderWithMaximiseButton();
    void maximiseAndRestore_data();
    void maximiseAndRestore();
};

namespace {

HWND handleOf(QWidget *window)
{
    return reinterpret_cast<HWND>(window->winId());
}

QHash<QString, QRect> controlGeometries(const QWidget *form)
{
    QHash<QString, QRect> geometries;
    for (const QWidget *control : form->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        geometries.insert(control->objectName(), control->geometry());
    return geometries;
}

} // namespace

void TestWindowFrame::fixedBorderWithMaximiseButton()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("windows"));
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const LONG_PTR style = GetWindowLongPtrW(handleOf(&form), GWL_STYLE);
    QVERIFY2(style & WS_MAXIMIZEBOX, "no maximise button");
    QVERIFY2(style & WS_MINIMIZEBOX, "no minimise button");
    QVERIFY2(style & WS_SYSMENU, "no system menu");
    QVERIFY2(style & WS_CAPTION, "no title bar");
    QVERIFY2(!(style & WS_THICKFRAME), "a border that resizes");
    QCOMPARE(form.geometry(), QRect(QPoint(265, 171), form.minimumSize()));
}

// showMaximized() as a program asks, the title bar's button and double click as Windows sends
// them (WM_SYSCOMMAND).
void TestWindowFrame::maximiseAndRestore_data()
{
    QTest::addColumn<bool>("bySystemCommand");
    QTest::newRow("showMaximized, showNormal") << false;
    QTest::newRow("SC_MAXIMIZE, SC_RESTORE") << true;
}

void TestWindowFrame::maximiseAndRestore()
{
    QFETCH(bool, bySystemCommand);
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QRect normal = form.geometry();
    const QHash<QString, QRect> controls = controlGeometries(&form);

    if (bySystemCommand)
        SendMessageW(handleOf(&form), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    else
        form.showMaximized();
    QTRY_VERIFY(form.isMaximized());
    const QRect workArea = form.screen()->availableGeometry();
    // The client area spans the work area below the title bar; the frame's borders lie
    // outside it, as Windows places a maximised window.
    QTRY_COMPARE(form.geometry().width(), workArea.width());
    QCOMPARE(form.geometry().left(), workArea.left());
    QCOMPARE(form.geometry().bottom(), workArea.bottom());
    QVERIFY(form.frameGeometry().top() >= workArea.top() - 16);
    QVERIFY(form.geometry().top() > workArea.top());
    QCOMPARE(controlGeometries(&form), controls);

    if (bySystemCommand)
        SendMessageW(handleOf(&form), WM_SYSCOMMAND, SC_RESTORE, 0);
    else
        form.showNormal();
    QTRY_VERIFY(!form.isMaximized());
    QTRY_COMPARE(form.geometry(), normal);
    QCOMPARE(controlGeometries(&form), controls);
    const LONG_PTR style = GetWindowLongPtrW(handleOf(&form), GWL_STYLE);
    QVERIFY2(!(style & WS_THICKFRAME), "restored with a border that resizes");
}

QTEST_MAIN(TestWindowFrame)
#include "tst_window_frame.moc"
