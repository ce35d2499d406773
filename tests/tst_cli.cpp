// SPDX-License-Identifier: MIT
// Runs the built cistic-cli as a user's script would, and the window beside it.

#include "PlainTextArea.h"
#include "Unit1.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_WIN
#include <qt_windows.h>

#include <algorithm>
#endif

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

#ifdef Q_OS_WIN
// Runs the tool with `output` (an inheritable handle) as its standard output: QProcess offers
// only files opened for writing, and Windows has no /dev/full.
Run runCliWritingTo(HANDLE output, const QStringList &arguments, const QByteArray &input)
{
    QProcess process;
    process.setCreateProcessArgumentsModifier([output](QProcess::CreateProcessArguments *args) {
        args->startupInfo->hStdOutput = output;
    });
    process.start(QStringLiteral(CISTIC_CLI_PATH), arguments);
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(60000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, {},
            process.readAllStandardError()};
}
#endif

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
    void closedPipeEndsQuietly();
    void inputThatIsOutputSkipped_data();
    void inputThatIsOutputSkipped();
    void liveStreamFlowsLineByLine_data();
    void liveStreamFlowsLineByLine();
    void systemErrorsInUsersLanguage();
    void controlCharactersInNamesQuoted();
    void rawBytesPassThrough();
    void streamsInBoundedMemory();
    void czechFileName();
    void bareLineFeedsInTexts();
#ifdef Q_OS_WIN
    void failedWriteReportedOnWindows();
    void closedPipeQuietOnWindows();
#endif
#ifdef Q_OS_WIN
    // Windows manners: the tool expands wildcards itself and reports errors in the system's
    // own words.
    void wildcardsExpandedOnWindows_data();
    void wildcardsExpandedOnWindows();
    void systemErrorTextsFromWindows();
#endif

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
#ifdef Q_OS_WIN
    QSKIP("needs /bin/sh and /dev/full; failedWriteReportedOnWindows is the Windows version");
#endif
    const Run run = runShell(QStringLiteral("printf 'kůň\\n' | \"$CLI\" strip > /dev/full"));
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains("zápis selhal"), run.err.constData());
}

// A reader that stops early (head) ends the tool as it ends cat: by SIGPIPE, which the shell
// reports as 128 + 13, without a message.
void TestCli::closedPipeEndsQuietly()
{
#ifdef Q_OS_WIN
    QSKIP("needs /bin/sh and head; closedPipeQuietOnWindows is the Windows version");
#endif
    const QString big =
        writeFile("big.txt", QByteArray("Žluťoučký kůň pěl ódy.\n").repeated(200000));
    const Run run = runShell(
        QStringLiteral("{ \"$CLI\" strip '%1'; echo $? > '%2'; } | head -c 10 > /dev/null")
            .arg(big, m_dir.filePath("status")));
    QFile status(m_dir.filePath("status"));
    QVERIFY(status.open(QIODevice::ReadOnly));
    QCOMPARE(status.readAll().trimmed(), QByteArray("141"));
    QCOMPARE(run.err, QByteArray());
}

void TestCli::inputThatIsOutputSkipped_data()
{
    QTest::addColumn<QString>("redirection");
    QTest::addColumn<QByteArray>("named");

    QTest::newRow("named file") << QStringLiteral("'%1' '%2' >> '%1'") << QByteArray("same.txt");
    QTest::newRow("standard input")
        << QStringLiteral("- '%2' < '%1' >> '%1'") << QByteArray("standardní vstup");
}

// As with cat: reading the file the output goes to would read back what the tool appends,
// without end. The file limit stops a tool that does so.
void TestCli::inputThatIsOutputSkipped()
{
    QFETCH(QString, redirection);
    QFETCH(QByteArray, named);

    const QString same = writeFile("same.txt", "kůň\n");
    const QString other = writeFile("other.txt", "čaj\n");
#ifdef Q_OS_WIN
    // No shell: the same redirections by hand, with a time limit in place of the file limit.
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    const HANDLE output = CreateFileW(reinterpret_cast<LPCWSTR>(same.utf16()), FILE_APPEND_DATA,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    QVERIFY(output != INVALID_HANDLE_VALUE);
    const bool asArgument = redirection.startsWith(u'\'');
    QProcess process;
    process.setWorkingDirectory(m_dir.path());
    process.setCreateProcessArgumentsModifier([output](QProcess::CreateProcessArguments *args) {
        args->startupInfo->hStdOutput = output;
    });
    if (!asArgument)
        process.setStandardInputFile(same);
    const QString input = asArgument ? QStringLiteral("same.txt") : QStringLiteral("-");
    process.start(QStringLiteral(CISTIC_CLI_PATH), {QStringLiteral("strip"), input, other});
    if (!process.waitForFinished(10000))
        process.kill();
    process.waitForFinished();
    CloseHandle(output);
    const Run run{process.exitCode(), {}, process.readAllStandardError()};
#else
    const Run run = runShell(QStringLiteral("cd '%1' && ulimit -f 100 && \"$CLI\" strip ")
                                 .arg(m_dir.path())
                             + redirection.arg(QStringLiteral("same.txt"), other));
#endif
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(named + ": vstupní soubor je zároveň výstupní"), run.err);
    QFile file(same);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("kůň\ncaj\n"));
}

void TestCli::liveStreamFlowsLineByLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArrayList>("pieces");
    QTest::addColumn<QByteArrayList>("expected");

    QTest::newRow("strip, LF") << QStringList{"strip"} << QByteArrayList{"kůň\n", "čaj\n"}
                               << QByteArrayList{"kun\n", "caj\n"};
    QTest::newRow("strip, CR LF cut after the CR")
        << QStringList{"strip"} << QByteArrayList{"kůň\r", "\nčaj\r\n"}
        << QByteArrayList{"kun", "\ncaj\n"};
    QTest::newRow("strip, letter cut in two")
        << QStringList{"strip"} << QByteArrayList{"ků\xC5", "\x88\n"}
        << QByteArrayList{"ku", "n\n"};
    QTest::newRow("join --space") << QStringList{"join", "--space"}
                                  << QByteArrayList{"a\n", "b\r\n"}
                                  << QByteArrayList{"a ", "b "};
}

// A stream fed piece by piece, as `tail -f` or a terminal feeds it: each piece's output must
// come before the next piece is written. Timed generously; nothing is timed as a result.
void TestCli::liveStreamFlowsLineByLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArrayList, pieces);
    QFETCH(QByteArrayList, expected);

    QProcess process;
    process.start(QStringLiteral(CISTIC_CLI_PATH), arguments);
    QVERIFY(process.waitForStarted());
    QByteArray out;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        process.write(pieces[i]);
        QDeadlineTimer deadline(30000);
        while (out.size() < expected[i].size() && !deadline.hasExpired()) {
            process.waitForReadyRead(100);
            out += process.readAllStandardOutput();
        }
        QCOMPARE(out, expected[i]);
        out.clear();
    }
    process.closeWriteChannel();
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 0);
}

// Under a Czech locale, built here so that the machine need not have it, the system's own
// error texts come in Czech too.
void TestCli::systemErrorsInUsersLanguage()
{
#ifdef Q_OS_WIN
    QSKIP("needs localedef and the C library's Czech messages; Windows' C runtime has its own");
#endif
    const QString locales = m_dir.filePath(QStringLiteral("locales"));
    QVERIFY(QDir().mkpath(locales));
    const Run localedef = runShell(
        QStringLiteral("localedef -i cs_CZ -f UTF-8 '%1/cs_CZ.UTF-8'").arg(locales));
    QVERIFY2(localedef.exitCode == 0, localedef.err); // needs the locales package

    const Run run = runShell(QStringLiteral("LOCPATH='%1' LC_ALL=cs_CZ.UTF-8 \"$CLI\" strip "
                                            "'%2'")
                                 .arg(locales, m_dir.filePath(QStringLiteral("chybí.txt"))));
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains("Adresář nebo soubor neexistuje"), run.err); // needs libc-l10n
}

void TestCli::controlCharactersInNamesQuoted()
{
    const QByteArray name = m_dir.filePath(QStringLiteral("a\nb\x1B[31m'")).toUtf8();
    QProcess process;
    process.start(QStringLiteral(CISTIC_CLI_PATH), {QStringLiteral("strip"),
                                                     QString::fromUtf8(name)});
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 1);
    const QByteArray err = process.readAllStandardError();
    QVERIFY2(err.contains("a\\nb\\x1B[31m\\''"), err);
    QCOMPARE(err.count('\n'), 1);
    QVERIFY(!err.contains('\x1B'));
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
#ifdef Q_OS_WIN
    QSKIP("needs ulimit, which Windows lacks (Wine enforces no job memory limit); the "
          "streaming code is the same on every platform");
#endif
    const Run run = runShell(QStringLiteral(
        "yes 'Žluťoučký kůň pěl ódy.' | head -n 10000000 "
        "| (ulimit -v 100000; \"$CLI\" strip; echo $? > '%1') | wc -c")
                                 .arg(m_dir.filePath("status")));
    QFile status(m_dir.filePath("status"));
    QVERIFY(status.open(QIODevice::ReadOnly));
    QCOMPARE(status.readAll().trimmed(), QByteArray("0"));
    // Each line of 31 bytes loses one byte for each of its 7 table letters.
    QCOMPARE(run.out.trimmed().toLongLong(), 10000000LL * 24);
}

// Windows hands main() its arguments in the ANSI code page unless the program's manifest
// makes it UTF-8; then a Czech name could not be opened.
void TestCli::czechFileName()
{
    const QString path = writeFile(QStringLiteral("dopis_ěščř.txt"), "Dopis ěščř\n");
    const Run run = runCli({"strip", path});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, QByteArray("Dopis escr\n"));
    QVERIFY2(run.err.isEmpty(), run.err.constData());
}

// Windows' C runtime writes CR LF for LF unless told otherwise, on both streams.
void TestCli::bareLineFeedsInTexts()
{
    const Run help = runCli({"--help"});
    QVERIFY(help.out.contains("Příkazy:\n"));
    QVERIFY(!help.out.contains('\r'));
    const Run usage = runCli({"split"});
    QVERIFY2(usage.err.contains("Použití: cistic-cli"), usage.err.constData());
    QVERIFY(!usage.err.contains('\r'));
    const Run missing = runCli({"strip", m_dir.filePath(QStringLiteral("chybí.txt"))});
    QVERIFY(missing.err.endsWith('\n'));
    QVERIFY(!missing.err.contains('\r'));
}

#ifdef Q_OS_WIN
// A target that refuses writes: a file opened for reading only.
void TestCli::failedWriteReportedOnWindows()
{
    const QString target = writeFile(QStringLiteral("read-only.txt"), {});
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const HANDLE readOnly =
        CreateFileW(reinterpret_cast<const wchar_t *>(target.utf16()), GENERIC_READ,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
    QVERIFY(readOnly != INVALID_HANDLE_VALUE);
    const Run run = runCliWritingTo(readOnly, {"strip"}, "kůň\n");
    CloseHandle(readOnly);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains("zápis selhal"), run.err.constData());
}

// A pipe whose reader is gone: quiet and non-zero, as a Unix filter ends on SIGPIPE.
void TestCli::closedPipeQuietOnWindows()
{
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE reader;
    HANDLE writer;
    QVERIFY(CreatePipe(&reader, &writer, &inherit, 0));
    CloseHandle(reader);
    const Run run = runCliWritingTo(writer, {"strip"}, "kůň\n");
    CloseHandle(writer);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.isEmpty(), run.err.constData());
}
#endif

#ifdef Q_OS_WIN
namespace {
// What the system says for `code` in the user's language, as the tool should print it.
QByteArray windowsErrorText(DWORD code)
{
    wchar_t text[512];
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, code, 0, text, 512, nullptr);
    QString message = QString::fromWCharArray(text, int(length)).trimmed();
    if (message.endsWith(u'.'))
        message.chop(1);
    return message.toUtf8();
}
} // namespace

void TestCli::wildcardsExpandedOnWindows_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QByteArrayList>("lines");
    QTest::addColumn<int>("exitCode");

    QTest::newRow("star") << "*.txt" << QByteArrayList{"caj", "kun", "zluty"} << 0;
    QTest::newRow("Czech letters in the pattern") << "ž*" << QByteArrayList{"zluty"} << 0;
    QTest::newRow("question marks") << "k??.txt" << QByteArrayList{"kun"} << 0;
    QTest::newRow("no match stays as typed") << "nic*.txt" << QByteArrayList{} << 1;
}

// cmd.exe and PowerShell hand `*.txt` over unexpanded. Names with Czech letters must come
// out whole; a pattern that matches nothing is a missing file, named as typed.
void TestCli::wildcardsExpandedOnWindows()
{
    QFETCH(QString, pattern);
    QFETCH(QByteArrayList, lines);
    QFETCH(int, exitCode);

    QDir dir(m_dir.path());
    QVERIFY(dir.mkpath(QStringLiteral("wild")));
    writeFile(QStringLiteral("wild/čaj.txt"), "čaj\n");
    writeFile(QStringLiteral("wild/kůň.txt"), "kůň\n");
    writeFile(QStringLiteral("wild/žlutý.txt"), "žlutý\n");
    writeFile(QStringLiteral("wild/čaj.md"), "md\n");
    const QString argument = QDir::toNativeSeparators(m_dir.filePath("wild/" + pattern));
    const Run run = runCli({QStringLiteral("strip"), argument});
    QCOMPARE(run.exitCode, exitCode);
    QByteArrayList got = run.out.split('\n');
    got.removeLast();
    std::sort(got.begin(), got.end()); // in the file system's order
    QCOMPARE(got, lines);
    if (exitCode != 0) {
        const QByteArray missing = ": " + windowsErrorText(ERROR_FILE_NOT_FOUND);
        QVERIFY2(run.err.contains(argument.toUtf8() + missing), run.err);
    }
}

// Windows' C runtime has only English texts for errno; the system has the user's language.
void TestCli::systemErrorTextsFromWindows()
{
    const QString missing = m_dir.filePath(QStringLiteral("chybí.txt"));
    const Run run = runCli({QStringLiteral("strip"), missing});
    QCOMPARE(run.exitCode, 1);
    const QByteArray expected = missing.toUtf8() + ": " + windowsErrorText(ERROR_FILE_NOT_FOUND);
    QVERIFY2(run.err == "cistic-cli: " + expected + "\n", run.err);
}
#endif

QTEST_MAIN(TestCli)
#include "tst_cli.moc"
