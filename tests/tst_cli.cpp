// Runs the built cistic-cli as a user's script would, and the window beside it.

#include "PlainTextArea.h"
#include "Unit1.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Run
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Run runCli(const QStringList &arguments, const QByteArray &input = {})
{
    QProcess process;
    process.start(QStringLiteral(CISTIC_CLI_PATH), arguments);
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(60000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput(), process.readAllStandardError()};
}

// Runs a shell command line with the tool's path in $CLI.
Run runShell(const QString &script)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("CLI"), QStringLiteral(CISTIC_CLI_PATH));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script});
    process.waitForFinished(120000);
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

} // namespace

class TestCli : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void sameAsWindow_data();
    void sameAsWindow();
    void emptyInput();
    void filesInOrderAndStandardInput();
    void unreadableFileNamedOthersProcessed();
    void usageErrors_data();
    void usageErrors();
    void helpAndVersion();
    void failedWriteReported();
    void closedPipeReported();
    void rawBytesPassThrough();
    void streamsInBoundedMemory();

private:
    QTemporaryDir m_dir;
    QString writeFile(const QString &name, const QByteArray &bytes);
};

void TestCli::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

QString TestCli::writeFile(const QString &name, const QByteArray &bytes)
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

void TestCli::sameAsWindow_data()
{
    QTest::addColumn<QByteArray>("input");

    QTest::newRow("pangram") << QByteArray("Příliš žluťoučký kůň úpěl ďábelské ódy\n");
    QTest::newRow("no final break") << QByteArray("Žluť\n\nKůň");
    QTest::newRow("CR LF and CR") << QByteArray("Čaj\r\nkáva\r\rmléko\r\n");
    QTest::newRow("separators") << QByteArray("a\xE2\x80\xA8" "b\xE2\x80\xA9" "c");
    QTest::newRow("two final breaks") << QByteArray("ŘEKA\n\n");
    QTest::newRow("spaces and tabs") << QByteArray(" a \t\n\t b \n");
    QTest::newRow("no-break space and emoji") << QByteArray("v\xC2\xA0lese \xF0\x9F\x98\x80\n");
    QTest::newRow("combining caron") << QByteArray("e\xCC\x8C ě\n");
    QTest::newRow("long text") << QByteArray("Žluťoučký kůň pěl ódy.\n").repeated(5000);
}

// The filter and the window must give byte-identical results on the same text.
void TestCli::sameAsWindow()
{
    QFETCH(QByteArray, input);

    TForm1 form;
    auto *memo1 = form.findChild<QPlainTextEdit *>(QStringLiteral("Memo1"));
    auto *memo2 = form.findChild<PlainTextArea *>(QStringLiteral("Memo2"));
    auto *combo = form.findChild<QComboBox *>(QStringLiteral("ComboBox1"));
    memo1->setPlainText(QString::fromUtf8(input));
    const auto windowResult = [&](const char *button) {
        QTest::mouseClick(form.findChild<QPushButton *>(button), Qt::LeftButton);
        // A long line is held in several blocks: read the text, not the blocks.
        return memo2->logicalText().toUtf8();
    };

    QCOMPARE(runCli({"strip"}, input).out, windowResult("Button2"));
    combo->setCurrentIndex(0);
    QCOMPARE(runCli({"join"}, input).out, windowResult("Button1"));
    combo->setCurrentIndex(1);
    QCOMPARE(runCli({"join", "--space"}, input).out, windowResult("Button1"));
}

void TestCli::emptyInput()
{
    QCOMPARE(runCli({"join"}).out, QByteArray("\n"));
    QCOMPARE(runCli({"join", "--space"}).out, QByteArray("\n"));
    const Run strip = runCli({"strip"});
    QCOMPARE(strip.out, QByteArray());
    QCOMPARE(strip.exitCode, 0);
}

// Named files are read in order as one stream (a line may run on from one file into the
// next, as with cat); "-" stands for standard input.
void TestCli::filesInOrderAndStandardInput()
{
    const QString first = writeFile("first.txt", "čaj\nká");
    const QString second = writeFile("second.txt", "va\n");
    const Run run = runCli({"join", "--space", first, "-", second}, "mléko\r\n");
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, QByteArray("čaj kámléko\r\nva \n").replace("\r\n", " "));
    QCOMPARE(runCli({"strip", "--", first}).out, QByteArray("caj\nka\n"));
}

void TestCli::unreadableFileNamedOthersProcessed()
{
    const QString good = writeFile("good.txt", "kůň\n");
    const QString missing = m_dir.filePath("chybí.txt");
    const Run run = runCli({"strip", missing, good, m_dir.path()});
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.out, QByteArray("kun\n"));
    QVERIFY2(run.err.contains(missing.toUtf8()), run.err.constData());
    QVERIFY2(run.err.contains(m_dir.path().toUtf8()), run.err.constData()); // a folder
}

void TestCli::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("no command") << QStringList{};
    QTest::newRow("unknown command") << QStringList{"split"};
    QTest::newRow("unknown option") << QStringList{"strip", "--space"};
    QTest::newRow("option before command") << QStringList{"--space", "join"};
    QTest::newRow("misspelt option") << QStringList{"join", "--spaces"};
}

void TestCli::usageErrors()
{
    QFETCH(QStringList, arguments);

    const Run run = runCli(arguments, "čaj\n");
    QCOMPARE(run.exitCode, 2);
    QCOMPARE(run.out, QByteArray());
    QVERIFY2(run.err.contains("Použití: cistic-cli"), run.err.constData());
}

void TestCli::helpAndVersion()
{
    const Run help = runCli({"--help"});
    QCOMPARE(help.exitCode, 0);
    QVERIFY(help.out.contains("Příkazy:"));
    QVERIFY(runCli({"strip", "--help"}).out.contains("Příkazy:"));
    const Run version = runCli({"--version"});
    QCOMPARE(version.exitCode, 0);
    QVERIFY(version.out.startsWith("cistic-cli " CISTIC_VERSION));
}

void TestCli::failedWriteReported()
{
    const Run run = runShell(QStringLiteral("printf 'kůň\\n' | \"$CLI\" strip > /dev/full"));
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains("zápis selhal"), run.err.constData());
}

// A reader that stops early (head) must not leave the tool reporting success.
void TestCli::closedPipeReported()
{
    const QString big =
        writeFile("big.txt", QByteArray("Žluťoučký kůň pěl ódy.\n").repeated(200000));
    const Run run = runShell(
        QStringLiteral("{ \"$CLI\" strip '%1'; echo $? > '%2'; } | head -c 10 > /dev/null")
            .arg(big, m_dir.filePath("status")));
    QFile status(m_dir.filePath("status"));
    QVERIFY(status.open(QIODevice::ReadOnly));
    QCOMPARE(status.readAll().trimmed(), QByteArray("1"));
    QVERIFY2(run.err.contains("zápis selhal"), run.err.constData());
}

void TestCli::rawBytesPassThrough()
{
    const QByteArray input("\x00\xC5\xFF\xC4\x8D\xE2\x80\n", 8);
    QCOMPARE(runCli({"strip"}, input).out, QByteArray("\x00\xC5\xFF" "c\xE2\x80\n", 7));
    QCOMPARE(runCli({"join"}, input).out, QByteArray("\x00\xC5\xFF\xC4\x8D\xE2\x80\n", 8));
}

// 310 MB through a process allowed 100 MB of address space: it must stream.
void TestCli::streamsInBoundedMemory()
{
#ifdef CISTIC_SANITIZE
    QSKIP("the sanitizers reserve more address space than the limit allows");
#endif
    const Run run = runShell(QStringLiteral(
        "yes 'Žluťoučký kůň pěl ódy.' | head -n 10000000 "
        "| (ulimit -v 100000; \"$CLI\" strip) | wc -c"));
    QCOMPARE(run.exitCode, 0);
    // Each line of 31 bytes loses one byte for each of its 7 table letters.
    QCOMPARE(run.out.trimmed().toLongLong(), 10000000LL * 24);
}

QTEST_MAIN(TestCli)
#include "tst_cli.moc"
