// SPDX-License-Identifier: MIT
// Runs the built cistic-cli as a user's script would, and the window beside it.

#include "PlainTextArea.h"
#include "Unit1.h"
#include "option_reference.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>

#ifdef Q_OS_WIN
// The pseudo console's calls, of Windows 10 1809.
#undef NTDDI_VERSION
#define NTDDI_VERSION 0x0A000006
#include <qt_windows.h>

#include <sddl.h>

#include <thread>

#else
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#endif
#ifdef Q_OS_LINUX
#include <sys/xattr.h>
#endif

namespace {

struct Run
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Run runCli(const QStringList &arguments, const QByteArray &input = {},
           const QString &workingDirectory = {})
{
    QProcess process;
    process.setWorkingDirectory(workingDirectory);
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

// Runs the tool with its input written in `pieces`, each given time to be read on its own, as
// from a terminal or a slow pipe: whatever a piece ends inside must wait for the next.
QByteArray runCliInPieces(const QStringList &arguments, const QByteArrayList &pieces)
{
    QProcess process;
    process.start(QStringLiteral(CISTIC_CLI_PATH), arguments);
    process.waitForStarted();
    for (const QByteArray &piece : pieces) {
        process.write(piece);
        process.waitForBytesWritten(30000);
        QThread::msleep(50);
    }
    process.closeWriteChannel();
    process.waitForFinished(60000);
    return process.readAllStandardOutput();
}

// Every file and folder under `folder` with its bytes ("<folder>" and "<other>" for what has
// none, "<unreadable>"), to tell that nothing was changed, added or left behind.
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        QByteArray &bytes = files[QDir(folder).relativeFilePath(info.filePath())];
        if (info.isSymLink())
            bytes = "<link to " + info.symLinkTarget().toUtf8() + '>';
        else if (info.isDir())
            bytes = "<folder>";
        else if (!info.isFile())
            bytes = "<other>";
        else if (QFile file(info.filePath()); file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
        else
            bytes = "<unreadable>";
    }
    return files;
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

// Runs `command` with cmd.exe in `folder`, in a console of its own (a pseudo console, as
// Windows Terminal gives one), with `typed` typed into it (UTF-8, as a terminal sends it);
// returns what the console shows, its cursor movements taken out.
QByteArray runInConsole(const QString &command, const QByteArray &typed, const QString &folder)
{
    HANDLE inputRead;
    HANDLE inputWrite;
    HANDLE outputRead;
    HANDLE outputWrite;
    if (!CreatePipe(&inputRead, &inputWrite, nullptr, 0)
        || !CreatePipe(&outputRead, &outputWrite, nullptr, 0))
        qFatal("no pipes");
    HPCON console;
    // Wide enough that no message wraps.
    if (FAILED(CreatePseudoConsole({400, 50}, inputRead, outputWrite, 0, &console)))
        qFatal("no pseudo console");
    CloseHandle(inputRead);
    CloseHandle(outputWrite);
    QByteArray shown;
    std::thread reader([&] {
        char buffer[4096];
        DWORD got;
        while (ReadFile(outputRead, buffer, sizeof buffer, &got, nullptr) && got > 0)
            shown.append(buffer, int(got));
    });

    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    QByteArray attributes(int(size), '\0');
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.lpAttributeList = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes.data());
    InitializeProcThreadAttributeList(startup.lpAttributeList, 1, 0, &size);
    UpdateProcThreadAttribute(startup.lpAttributeList, 0, PROC_THREAD_ATTRIBUTE_PSEUDOCONSOLE,
                              console, sizeof console, nullptr, nullptr);
    std::wstring commandLine = L"cmd.exe /d /s /c \"" + command.toStdWString() + L"\"";
    PROCESS_INFORMATION process;
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE,
                        EXTENDED_STARTUPINFO_PRESENT, nullptr,
                        reinterpret_cast<const wchar_t *>(folder.utf16()),
                        &startup.StartupInfo, &process))
        qFatal("cannot start cmd.exe");
    DWORD written;
    WriteFile(inputWrite, typed.constData(), DWORD(typed.size()), &written, nullptr);
    WaitForSingleObject(process.hProcess, 60000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    ClosePseudoConsole(console);
    reader.join();
    CloseHandle(outputRead);
    CloseHandle(inputWrite);
    DeleteProcThreadAttributeList(startup.lpAttributeList);

    // A run of spaces may come as a cursor movement.
    static const QRegularExpression forward(QStringLiteral("\x1B\\[(\\d*)C"));
    QString text = QString::fromUtf8(shown);
    for (QRegularExpressionMatch match; (match = forward.match(text)).hasMatch();)
        text.replace(match.capturedStart(), match.capturedLength(),
                     QString(qMax(1, match.captured(1).toInt()), u' '));
    static const QRegularExpression control(
        QStringLiteral("\x1B\\[[0-9;?]*[A-Za-z]|\x1B\\][^\x07]*\x07|\r"));
    return text.remove(control).toUtf8();
}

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
// A command line of cmd.exe that starts the tool.
QString cliInCmd()
{
    return '"' + QDir::toNativeSeparators(QFileInfo(QStringLiteral(CISTIC_CLI_PATH)).absoluteFilePath())
        + '"';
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
    void closedPipeIgnoredIsWriteError();
    void closedOutputIsWriteError();
    void inputThatIsOutputSkipped_data();
    void inputThatIsOutputSkipped();
    void joinWithNothingReadWritesNothing_data();
    void joinWithNothingReadWritesNothing();
    void liveStreamFlowsLineByLine_data();
    void liveStreamFlowsLineByLine();
    void messagesInUsersLanguage_data();
    void messagesInUsersLanguage();
    void helpInBothLanguages_data();
    void helpInBothLanguages();
    void namesQuotedForShell_data();
    void namesQuotedForShell();
    void optionsAsModel_data();
    void optionsAsModel();
    void keepLineEnds_data();
    void keepLineEnds();
    void inPlace_data();
    void inPlace();
    void inPlaceFollowsLinks();
    void inPlaceBackupAlreadyLinked();
    void inPlaceUnchangedFileUntouched_data();
    void inPlaceUnchangedFileUntouched();
    void inPlaceFileNamedTwice_data();
    void inPlaceFileNamedTwice();
    void inPlaceNamesTheFileNamedBefore();
    void inPlaceRefusesSocket();
    void inPlaceKeepsAccessRules_data();
    void inPlaceKeepsAccessRules();
    void inPlaceRefusals_data();
    void inPlaceRefusals();
    void rawBytesPassThrough();
    void streamsInBoundedMemory();
    void czechFileName();
    void bareLineFeedsInTexts();
    void lineEndedByCrFlowsAtOnce();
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
    void typedInConsole_data();
    void typedInConsole();
    void czechMessageInConsole();
    void czechNamesWithoutUtf8CodePage();
    void inPlaceKeepsAttributesOnWindows_data();
    void inPlaceKeepsAttributesOnWindows();
    void inPlaceKeepsSecurityOnWindows();
    void inPlaceRefusalsOnWindows_data();
    void inPlaceRefusalsOnWindows();
#endif

private:
    QTemporaryDir m_dir;
    QString writeFile(const QString &name, const QByteArray &bytes);
    QString installedCli();
    QString czechLocales();
};

void TestCli::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The tool speaks the user's language; the texts below are its English ones, in UTF-8,
    // whatever the developer's locale. Tests of other locales set their own.
    qputenv("LC_ALL", "C.UTF-8");
    qunsetenv("LANGUAGE");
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
    QTest::addColumn<QByteArray>("message");

    QTest::newRow("no command") << QStringList{} << QByteArray("missing command");
    QTest::newRow("only --") << QStringList{"--"} << QByteArray("missing command");
    QTest::newRow("unknown command") << QStringList{"split"} << QByteArray("unknown command: split");
    QTest::newRow("unknown option") << QStringList{"strip", "--space"}
                                    << QByteArray("unknown option: --space");
    QTest::newRow("option before command") << QStringList{"--space", "join"}
                                           << QByteArray("unknown option: --space");
    QTest::newRow("unknown option before command") << QStringList{"--frob"}
                                                   << QByteArray("unknown option: --frob");
    QTest::newRow("misspelt option") << QStringList{"join", "--spaces"}
                                     << QByteArray("unknown option: --spaces");
    QTest::newRow("join's option for strip") << QStringList{"strip", "--paragraphs"}
                                             << QByteArray("unknown option: --paragraphs");
    QTest::newRow("strip's option for join") << QStringList{"join", "--decomposed"}
                                             << QByteArray("unknown option: --decomposed");
    QTest::newRow("strip's line ends for join") << QStringList{"join", "--keep-line-ends"}
                                                << QByteArray("unknown option: --keep-line-ends");
    QTest::newRow("in place without a file") << QStringList{"strip", "-i"}
                                             << QByteArray("no file to edit in place");
    QTest::newRow("standard input in place") << QStringList{"join", "--in-place=.bak", "-"}
                                             << QByteArray("standard input cannot be edited");
}

void TestCli::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, message);

    const Run run = runCli(arguments, "čaj\n");
    QCOMPARE(run.exitCode, 2);
    QCOMPARE(run.out, QByteArray());
    QVERIFY2(run.err.startsWith("cistic-cli: " + message), run.err.constData());
    QVERIFY2(run.err.contains("Usage: cistic-cli"), run.err.constData());
}

void TestCli::helpAndVersion()
{
    const Run help = runCli({"--help"});
    QCOMPARE(help.exitCode, 0);
    QVERIFY(help.out.contains("Commands:"));
    QVERIFY(runCli({"strip", "--help"}).out.contains("Commands:"));
    // Before the command, where any other option is an error, --help and --version still are.
    QCOMPARE(runCli({"--space", "--help"}).exitCode, 0);
    QCOMPARE(runCli({"--version", "join"}).exitCode, 0);
    // As GNU tools have it: program, package and version, then copyright and licence.
    const Run version = runCli({"--version"});
    QCOMPARE(version.exitCode, 0);
    const QList<QByteArray> lines = version.out.split('\n');
    QCOMPARE(lines.value(0), QByteArray("cistic-cli (Čistič textu) " CISTIC_VERSION));
    QVERIFY2(lines.value(1).startsWith("Copyright (C) "), version.out.constData());
    QVERIFY2(version.out.contains("MIT") && version.out.contains("NO WARRANTY"),
             version.out.constData());
}

void TestCli::failedWriteReported()
{
#ifdef Q_OS_WIN
    QSKIP("needs /bin/sh and /dev/full; failedWriteReportedOnWindows is the Windows version");
#endif
    const Run run = runShell(QStringLiteral("printf 'kůň\\n' | \"$CLI\" strip > /dev/full"));
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains("write error: "), run.err.constData());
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

// A parent that ignores SIGPIPE (`trap '' PIPE`) is told about the closed pipe, once, with
// status 1, as cat tells it.
void TestCli::closedPipeIgnoredIsWriteError()
{
#ifdef Q_OS_WIN
    QSKIP("needs /bin/sh, trap and head; Windows has no SIGPIPE");
#endif
    const QString big =
        writeFile("big.txt", QByteArray("Žluťoučký kůň pěl ódy.\n").repeated(200000));
    const Run run = runShell(QStringLiteral("trap '' PIPE; { \"$CLI\" strip '%1'; echo $? > '%2'; "
                                            "} | head -c 10 > /dev/null")
                                 .arg(big, m_dir.filePath("status")));
    QFile status(m_dir.filePath("status"));
    QVERIFY(status.open(QIODevice::ReadOnly));
    QCOMPARE(status.readAll().trimmed(), QByteArray("1"));
    QCOMPARE(run.err, QByteArray("cistic-cli: write error: Broken pipe\n"));
}

// Started with its output closed, the tool would open the first file as descriptor 1 and take
// it for the output; the closed output is the one fault, reported before any input is touched.
void TestCli::closedOutputIsWriteError()
{
    const QString good = writeFile(QStringLiteral("good.txt"), "kůň\n");
    const QString missing = m_dir.filePath(QStringLiteral("chybí.txt"));
#ifdef Q_OS_WIN
    const Run run = runCliWritingTo(INVALID_HANDLE_VALUE, {"strip", missing, good}, {});
    // The system's own text, in the user's language, as for its other errors.
    const QByteArray reason = windowsErrorText(ERROR_INVALID_HANDLE);
#else
    const Run run = runShell(QStringLiteral("\"$CLI\" strip '%1' '%2' >&-").arg(missing, good));
    const QByteArray reason = "Bad file descriptor";
#endif
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.err, "cistic-cli: standard output: " + reason + '\n');
}

void TestCli::inputThatIsOutputSkipped_data()
{
    QTest::addColumn<QString>("redirection");
    QTest::addColumn<QByteArray>("named");

    QTest::newRow("named file") << QStringLiteral("'%1' '%2' >> '%1'") << QByteArray("same.txt");
    QTest::newRow("standard input")
        << QStringLiteral("- '%2' < '%1' >> '%1'") << QByteArray("standard input");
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
    QVERIFY2(run.err.contains(named + ": input file is output file"), run.err);
    QFile file(same);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("kůň\ncaj\n"));
}

void TestCli::joinWithNothingReadWritesNothing_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QByteArray>("left");

    QTest::newRow("refused, output opened read-write")
        << QStringLiteral("printf 'a\\nb\\n' > j; \"$CLI\" join j 1<>j") << QByteArray("a\nb\n");
    QTest::newRow("refused, output appended")
        << QStringLiteral("printf 'a\\nb\\n' > j; \"$CLI\" join --space j >> j")
        << QByteArray("a\nb\n");
    QTest::newRow("missing") << QStringLiteral("\"$CLI\" join chybí > j") << QByteArray();
    QTest::newRow("missing and a folder")
        << QStringLiteral("\"$CLI\" join chybí . > j") << QByteArray();
    QTest::newRow("missing and empty standard input")
        << QStringLiteral("\"$CLI\" join chybí - < /dev/null > j") << QByteArray("\n");
}

// join's closing LF ends a line that was read; with none read it is written by no one, least
// of all into the file that was refused as the output.
void TestCli::joinWithNothingReadWritesNothing()
{
#ifdef Q_OS_WIN
    QSKIP("needs /bin/sh for the redirections; the code that decides is the same everywhere");
#endif
    QFETCH(QString, script);
    QFETCH(QByteArray, left);

    QDir(m_dir.path()).remove(QStringLiteral("j"));
    const Run run = runShell(QStringLiteral("cd '%1' && ").arg(m_dir.path()) + script);
    QCOMPARE(run.exitCode, 1);
    QFile file(m_dir.filePath(QStringLiteral("j")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), left);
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
        << QByteArrayList{"kun\n", "caj\n"};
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

// The tool as an installation has it, in a folder of its own with its catalogue in
// ../share/locale: a copy under any prefix must find its Czech texts. Windows builds carry
// them inside.
QString TestCli::installedCli()
{
#ifdef CISTIC_CLI_CATALOGUE
    const QString prefix = m_dir.filePath(QStringLiteral("prefix"));
    const QString program = prefix + QStringLiteral("/bin/cistic-cli");
    const QString catalogue =
        prefix + QStringLiteral("/share/locale/cs/LC_MESSAGES/cistic-cli.mo");
    if (!QFile::exists(program)) {
        if (!QDir().mkpath(prefix + QStringLiteral("/bin"))
            || !QDir().mkpath(QFileInfo(catalogue).path())
            || !QFile::copy(QStringLiteral(CISTIC_CLI_PATH), program)
            || !QFile::copy(QStringLiteral(CISTIC_CLI_CATALOGUE), catalogue))
            qFatal("cannot copy the tool into %s", qPrintable(prefix));
    }
    return program;
#else
    return QStringLiteral(CISTIC_CLI_PATH);
#endif
}

// Czech locales built here, so that the machine need not have them (package locales); empty
// if localedef failed.
QString TestCli::czechLocales()
{
    const QString locales = m_dir.filePath(QStringLiteral("locales"));
    if (QFile::exists(locales + QStringLiteral("/cs_CZ.ISO-8859-2")))
        return locales;
    QDir().mkpath(locales);
    const Run run = runShell(QStringLiteral("localedef -i cs_CZ -f UTF-8 '%1/cs_CZ.UTF-8' && "
                                            "localedef -i cs_CZ -f ISO-8859-2 "
                                            "'%1/cs_CZ.ISO-8859-2'")
                                 .arg(locales));
    return run.exitCode == 0 ? locales : QString();
}

void TestCli::messagesInUsersLanguage_data()
{
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray czech("cistic-cli: neznámá volba: --x\n"
                           "cistic-cli: chybí: Adresář nebo soubor neexistuje\n");
    const QByteArray english("cistic-cli: unknown option: --x\n"
                             "cistic-cli: $'chyb\\303\\255': No such file or directory\n");
    QTest::newRow("LC_ALL Czech") << QStringLiteral("LC_ALL=cs_CZ.UTF-8") << czech;
    QTest::newRow("LANG Czech") << QStringLiteral("LANG=cs_CZ.UTF-8") << czech;
    QTest::newRow("LC_MESSAGES Czech")
        << QStringLiteral("LANG=C.UTF-8 LC_MESSAGES=cs_CZ.UTF-8") << czech;
    // Both texts in Latin-2, the file name as the bytes it is.
    QTest::newRow("Czech in Latin-2")
        << QStringLiteral("LC_ALL=cs_CZ.ISO-8859-2")
        << QByteArray("cistic-cli: nezn\xE1m\xE1 volba: --x\n"
                      "cistic-cli: chyb\xC3\xAD: Adres\xE1\xF8 nebo soubor neexistuje\n");
    QTest::newRow("C") << QStringLiteral("LC_ALL=C") << english;
    QTest::newRow("LC_MESSAGES C")
        << QStringLiteral("LANG=cs_CZ.UTF-8 LC_MESSAGES=C")
        << QByteArray(english).replace("$'chyb\\303\\255'", "chybí");
}

// The tool's own texts and the system's speak one language in one character set.
void TestCli::messagesInUsersLanguage()
{
#ifdef Q_OS_WIN
    QSKIP("needs localedef and the C library's Czech messages; helpInBothLanguages covers the "
          "choice of language on Windows");
#endif
    QFETCH(QString, settings);
    QFETCH(QByteArray, expected);

    const QString locales = czechLocales();
    QVERIFY2(!locales.isEmpty(), "localedef failed; needs the locales package");
    const QString run = QStringLiteral("env -u LC_ALL -u LANGUAGE LOCPATH='%1' %2 '%3' strip ")
                            .arg(locales, settings, installedCli());
    const Run both = runShell(QStringLiteral("cd '%1' && { %2--x 2>&1 | head -n 1; %2chybí; }")
                                  .arg(m_dir.path(), run));
    QCOMPARE(both.out + both.err, expected); // needs libc-l10n for the system's Czech
}

void TestCli::helpInBothLanguages_data()
{
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<QByteArray>("commands");
    QTest::addColumn<QByteArray>("usage");

    QTest::newRow("English") << QByteArray("C.UTF-8") << QByteArray("Commands:")
                             << QByteArray("Usage: cistic-cli");
    QTest::newRow("Czech") << QByteArray("cs_CZ.UTF-8") << QByteArray("Příkazy:")
                           << QByteArray("Použití: cistic-cli");
}

// Every line fits an 80-column console, in each language.
void TestCli::helpInBothLanguages()
{
    QFETCH(QByteArray, locale);
    QFETCH(QByteArray, commands);
    QFETCH(QByteArray, usage);

#ifndef Q_OS_WIN
    const QString locales = czechLocales();
    QVERIFY2(!locales.isEmpty(), "localedef failed; needs the locales package");
    qputenv("LOCPATH", locales.toLocal8Bit());
#endif
    qputenv("LC_ALL", locale);
    QProcess process;
    process.start(installedCli(), {QStringLiteral("--help")});
    QVERIFY(process.waitForFinished(30000));
    const QByteArray help = process.readAllStandardOutput();
    process.start(installedCli(), {QStringLiteral("join"), QStringLiteral("--spaces")});
    QVERIFY(process.waitForFinished(30000));
    const QByteArray usageError = process.readAllStandardError();
    qputenv("LC_ALL", "C.UTF-8");
    qunsetenv("LOCPATH");

    QVERIFY2(help.contains(commands), help.constData());
    QVERIFY2(usageError.contains(usage), usageError.constData());
    for (const QByteArray &line : help.split('\n'))
        QVERIFY2(QString::fromUtf8(line).size() <= 80, line.constData());
}

void TestCli::namesQuotedForShell_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("shown");

    // As sh reads names, and on Windows as cmd.exe does; the escapes are the same.
#ifdef Q_OS_WIN
    const auto shell = [](const char *, const char *cmd) { return QByteArray(cmd); };
#else
    const auto shell = [](const char *sh, const char *) { return QByteArray(sh); };
#endif
    QTest::newRow("plain, Czech") << QByteArray("kůň.txt") << QByteArray("kůň.txt");
    QTest::newRow("empty") << QByteArray() << shell("''", "\"\"");
    QTest::newRow("space") << QByteArray("a b") << shell("'a b'", "\"a b\"");
    QTest::newRow("apostrophe") << QByteArray("it's") << shell("\"it's\"", "it's");
    QTest::newRow("apostrophe and dollar") << QByteArray("$x's") << shell("'$x'\\''s'", "$x's");
    QTest::newRow("tilde first, tilde later")
        << QByteArray("~x~") << shell("'~x~'", "~x~");
    QTest::newRow("backslash") << QByteArray("sub\\f") << shell("'sub\\f'", "sub\\f");
    QTest::newRow("ampersand, percent") << QByteArray("a&b 100%") << shell("'a&b 100%'", "\"a&b 100%\"");
    QTest::newRow("parentheses, comma, equals")
        << QByteArray("(1),x=y") << shell("'(1),x=y'", "\"(1),x=y\"");
    QTest::newRow("caret, exclamation mark") << QByteArray("^!") << shell("'^!'", "\"^!\"");
    QTest::newRow("line break, escape, apostrophe")
        << QByteArray("a\nb\x1B[31m'") << QByteArray("$'a\\nb\\033[31m\\''");
    QTest::newRow("tab and DEL") << QByteArray("a\tb\x7F") << QByteArray("$'a\\tb\\177'");
    QTest::newRow("8-bit CSI") << QByteArray("\xC2\x9B" "2J") << QByteArray("$'\\u009B2J'");
    QTest::newRow("NEL") << QByteArray("x\xC2\x85y") << QByteArray("$'x\\u0085y'");
    QTest::newRow("line separator") << QByteArray("ž\xE2\x80\xA8") << QByteArray("$'ž\\u2028'");
    QTest::newRow("right-to-left override")
        << QByteArray("\xE2\x80\xAEtxt.exe") << QByteArray("$'\\u202Etxt.exe'");
    QTest::newRow("left-to-right isolate")
        << QByteArray("\xE2\x81\xA6x") << QByteArray("$'\\u2066x'");
    QTest::newRow("invalid UTF-8")
        << QByteArray("bad\xFF\xC5 č") << QByteArray("$'bad\\377\\305 č'");
}

// A name cannot fake a line or drive the terminal, and pasted back into a shell it is the same
// name again, in the form `ls --quoting-style=shell-escape` writes.
void TestCli::namesQuotedForShell()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, shown);

    Run run;
    if (QString::fromUtf8(name).toUtf8() == name) {
        run = runCli({QStringLiteral("strip"), QString::fromUtf8(name)}, {}, m_dir.path());
    } else {
#ifdef Q_OS_WIN
        QSKIP("arguments reach a Windows program as UTF-16, which holds no invalid bytes");
#endif
        QByteArray octal;
        for (const char c : name)
            octal += '\\' + QByteArray::number(static_cast<unsigned char>(c), 8);
        run = runShell(QStringLiteral("cd '%1' && \"$CLI\" strip \"$(printf '%2')\"")
                           .arg(m_dir.path(), QString::fromLatin1(octal)));
    }
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.err.left(run.err.lastIndexOf(':')), "cistic-cli: " + shown);
    QCOMPARE(run.err.count('\n'), 1);
}

void TestCli::optionsAsModel_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArrayList>("pieces");
    QTest::addColumn<QByteArray>("expected");

    const QStringList paragraphs{"join", "--paragraphs"};
    const QStringList dehyphenate{"join", "--dehyphenate"};
    QTest::newRow("paragraphs, break cut")
        << paragraphs << QByteArrayList{"a\nb\n\n", "\nc\n"} << QByteArray("ab\n\nc\n");
    QTest::newRow("paragraphs, space")
        << QStringList{"join", "--space", "--paragraphs"} << QByteArrayList{"a\nb\n", "\n\nc\n"}
        << QByteArray("a b\n\nc\n");
    QTest::newRow("paragraphs, blank lines of spaces and tabs at both ends")
        << paragraphs << QByteArrayList{" \t\n\nŘeka\r\n \r", "\nteče\n\t\n"}
        << QByteArray("Řeka\n\nteče\n");
    QTest::newRow("paragraphs, a line that only begins blank")
        << paragraphs << QByteArrayList{"a\n  ", "  b\n"} << QByteArray("a    b\n");
    QTest::newRow("paragraphs, none") << paragraphs << QByteArrayList{" \n", "\n"}
                                      << QByteArray("\n");
    QTest::newRow("dehyphenate, hyphen cut from its line")
        << dehyphenate << QByteArrayList{"slo-", "\nvo\n"} << QByteArray("slovo\n");
    QTest::newRow("dehyphenate, repeated hyphen")
        << dehyphenate << QByteArrayList{"Brno-\n", "-Líšeň\n"} << QByteArray("Brno-Líšeň\n");
    QTest::newRow("dehyphenate, soft hyphen cut in two")
        << QStringList{"join", "--space", "--dehyphenate"}
        << QByteArrayList{"roz\xC2", "\xAD\nděl\n"} << QByteArray("rozděl \n");
    QTest::newRow("dehyphenate, Czech, Polish, German small letters")
        << dehyphenate << QByteArrayList{"ří-\nčka zna-\nłem Stra-\n", "ße\n"}
        << QByteArray("říčka znałem Straße\n");
    QTest::newRow("dehyphenate, space, capital or digit: hyphen kept, no space")
        << QStringList{"join", "--dehyphenate", "--space"}
        << QByteArrayList{"Brno-\nPraha 1-\n2 -\nx\n"} << QByteArray("Brno-Praha 1-2 - x \n");
    QTest::newRow("dehyphenate and paragraphs: not across a paragraph")
        << QStringList{"join", "--paragraphs", "--dehyphenate", "--space"}
        << QByteArrayList{"slo-\nvo\n\n", "slo-\n\nvo\n"} << QByteArray("slovo\n\nslo-\n\nvo\n");
    QTest::newRow("decomposed, mark cut in two")
        << QStringList{"strip", "--decomposed"}
        << QByteArrayList{"Z\xCC", "\x8C u\xCC\x8A o\xCC\x81 ě\n"}
        << QByteArray("Z u o\xCC\x81 e\n");
    QTest::newRow("decomposed, mark in a piece of its own")
        << QStringList{"strip", "--decomposed"}
        << QByteArrayList{"Kr", "a", "\xCC\x81", "l\r\nE\xCC\x8C"} << QByteArray("Kral\nE\n");
}

// Each option through the real tool, whole and in pieces, against the expected text and the
// whole-text model of the tests of the operations.
void TestCli::optionsAsModel()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArrayList, pieces);
    QFETCH(QByteArray, expected);

    const QByteArray whole = pieces.join();
    const std::string text = whole.toStdString();
    const std::string model = arguments.front() == u"strip"
        ? reference::stripDecomposed(text)
        : reference::join(text, arguments.contains(u"--space"),
                          arguments.contains(u"--paragraphs"),
                          arguments.contains(u"--dehyphenate"));
    QCOMPARE(QByteArray::fromStdString(model), expected);
    const Run run = runCli(arguments, whole);
    QCOMPARE(run.out, expected);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(runCliInPieces(arguments, pieces), expected);
}

void TestCli::keepLineEnds_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArrayList>("pieces");
    QTest::addColumn<QByteArray>("expected");

    const QStringList plain;
    const QStringList decomposed{"--decomposed"};
    const QByteArrayList everyEnd{"Kůň\r\nčaj\rěš\xE2\x80\xA8žluť\xE2\x80\xA9\n\nó"};
    const QByteArray everyEndStripped("Kun\r\ncaj\res\xE2\x80\xA8zlut\xE2\x80\xA9\n\nó");
    QTest::newRow("every line end, no final one") << plain << everyEnd << everyEndStripped;
    QTest::newRow("decomposed, every line end, no final one")
        << decomposed << everyEnd << everyEndStripped;
    QTest::newRow("decomposed, separator cut, mark after it kept")
        << decomposed << QByteArrayList{"U\xCC\x8A\xE2", "\x80", "\xA8\xCC\x8C" "e\xCC\x8C"}
        << QByteArray("U\xE2\x80\xA8\xCC\x8C" "e");
    QTest::newRow("decomposed, a lead byte that starts no separator")
        << decomposed << QByteArrayList{"a\xE2\x80", "z\xCC\x8C\xE2", "\xE2\x80\xA9\xE2"}
        << QByteArray("a\xE2\x80z\xE2\xE2\x80\xA9\xE2");
    QTest::newRow("decomposed, CR LF cut, base letter before it")
        << decomposed << QByteArrayList{"s\r", "\ns\xCC", "\x8C\r\n"} << QByteArray("s\r\ns\r\n");
    QTest::newRow("JSON with a raw line separator in a string")
        << plain << QByteArrayList{"{\"t\":\"a\xE2\x80\xA8" "č\"}"}
        << QByteArray("{\"t\":\"a\xE2\x80\xA8" "c\"}");
}

// strip --keep-line-ends changes the letters alone, whole and in pieces, as the model of the
// operations' tests does with the line ends left in the text; it is what -i writes.
void TestCli::keepLineEnds()
{
    QFETCH(QStringList, options);
    QFETCH(QByteArrayList, pieces);
    QFETCH(QByteArray, expected);

    const std::string text = pieces.join().toStdString();
    const std::string model = options.contains(u"--decomposed")
        ? reference::stripDecomposed(text, cistic::LineBreaks::Keep)
        : reference::removeCzechCharacters(text);
    QCOMPARE(QByteArray::fromStdString(model), expected);

    const QStringList arguments = QStringList{"strip", "--keep-line-ends"} + options;
    const Run run = runCli(arguments, pieces.join());
    QCOMPARE(run.out, expected);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(runCliInPieces(arguments, pieces), expected);
    const QString file = writeFile(QStringLiteral("keep.txt"), pieces.join());
    QCOMPARE(runCli(QStringList{"strip", "-i"} + options + QStringList{file}).exitCode, 0);
    QFile edited(file);
    QVERIFY(edited.open(QIODevice::ReadOnly));
    QCOMPARE(edited.readAll(), expected);
}

void TestCli::inPlace_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("original");
    QTest::addColumn<QByteArray>("result");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("backup");

    const QByteArray text("Kůň\r\nslo-\nvo\n\nU\xCC\x8Akol\n");
    QTest::newRow("strip -i") << QStringList{"strip", "-i"} << text
                              << QByteArray("Kun\r\nslo-\nvo\n\nU\xCC\x8Akol\n") << 0640
                              << QString();
    QTest::newRow("strip --decomposed --in-place")
        << QStringList{"strip", "--decomposed", "--in-place"} << text
        << QByteArray("Kun\r\nslo-\nvo\n\nUkol\n") << 0600 << QString();
    QTest::newRow("join -i.bak, read-only file")
        << QStringList{"join", "-i.bak"} << text << QByteArray("Kůňslo-voU\xCC\x8Akol\n") << 0444
        << QStringLiteral(".bak");
    QTest::newRow("join --paragraphs --dehyphenate --space --in-place=~")
        << QStringList{"join", "--paragraphs", "--dehyphenate", "--space", "--in-place=~"}
        << text << QByteArray("Kůň slovo\n\nU\xCC\x8Akol\n") << 0755 << QStringLiteral("~");
    QTest::newRow("join --in-place=, empty: no backup")
        << QStringList{"join", "--in-place="} << QByteArray() << QByteArray("\n") << 0664
        << QString();
}

// Each file gets its own result in its own place, with its mode, and nothing is written to
// standard output or left behind; an older backup is replaced.
void TestCli::inPlace()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, original);
    QFETCH(QByteArray, result);
    QFETCH(int, mode);
    QFETCH(QString, backup);
#ifdef Q_OS_WIN
    Q_UNUSED(mode); // Windows has no mode bits to keep
#endif

    QTemporaryDir folder(m_dir.filePath(QStringLiteral("edit-XXXXXX")));
    QVERIFY(folder.isValid());
    const QString first = folder.filePath(QStringLiteral("dopis_ěščř.txt"));
    const QString second = folder.filePath(QStringLiteral("druhý.txt"));
    const QByteArray secondOriginal("a\nb\n");
    for (const auto &[path, bytes] :
         {std::pair(first, original), std::pair(second, secondOriginal)}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    }
    if (!backup.isEmpty()) {
        QFile old(first + backup);
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("older backup") > 0);
    }
#ifndef Q_OS_WIN
    QCOMPARE(::chmod(QFile::encodeName(first).constData(), mode_t(mode)), 0);
#endif
    QMap<QString, QByteArray> expected = snapshot(folder.path());

    const Run run = runCli(arguments + QStringList{first, second});
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(run.exitCode, 0);
    expected[QStringLiteral("dopis_ěščř.txt")] = result;
    expected[QStringLiteral("druhý.txt")] =
        runCli(arguments.filter(QRegularExpression("^(?!-i|--in-place)")), secondOriginal).out;
    if (!backup.isEmpty()) {
        expected[QStringLiteral("dopis_ěščř.txt") + backup] = original;
        expected[QStringLiteral("druhý.txt") + backup] = secondOriginal;
    }
    QCOMPARE(snapshot(folder.path()), expected);
#ifndef Q_OS_WIN
    struct stat status;
    QCOMPARE(::stat(QFile::encodeName(first).constData(), &status), 0);
    QCOMPARE(int(status.st_mode & 07777), mode);
#endif
}

// A link is followed, through another link and into another folder; the file it leads to is
// edited, the backup lies beside that file, and the links stay links.
void TestCli::inPlaceFollowsLinks()
{
#ifdef Q_OS_WIN
    QSKIP("symbolic links need a privilege on Windows, and the tool does not follow them there");
#endif
    QTemporaryDir folder(m_dir.filePath(QStringLiteral("links-XXXXXX")));
    QVERIFY(folder.isValid());
    const QDir dir(folder.path());
    QVERIFY(dir.mkdir(QStringLiteral("texts")) && dir.mkdir(QStringLiteral("links")));
    QFile file(dir.filePath(QStringLiteral("texts/kůň.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("kůň\n") == 6);
    file.close();
    QVERIFY(QFile::link(QStringLiteral("../texts/kůň.txt"), dir.filePath("links/first")));
    QVERIFY(QFile::link(QStringLiteral("first"), dir.filePath("links/second")));

    const Run run = runCli({"strip", "-i.bak", dir.filePath("links/second")});
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.exitCode, 0);
    QMap<QString, QByteArray> expected{
        {"links", "<folder>"},
        {"links/first", "<link to " + dir.filePath("texts/kůň.txt").toUtf8() + '>'},
        {"links/second", "<link to " + dir.filePath("links/first").toUtf8() + '>'},
        {"texts", "<folder>"},
        {"texts/kůň.txt", "kun\n"},
        {"texts/kůň.txt.bak", "kůň\n"},
    };
    QCOMPARE(snapshot(folder.path()), expected);
}

// A backup name that already is a second name of the file (`ln f f.bak`): rename() over it
// does nothing, so the unique name the backup was made under must not stay behind.
void TestCli::inPlaceBackupAlreadyLinked()
{
#ifdef Q_OS_WIN
    QSKIP("the tool makes a Windows backup by copying, with no name of its own");
#else
    QTemporaryDir folder(m_dir.filePath(QStringLiteral("linked-XXXXXX")));
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("kůň.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("kůň\n") == 6);
    file.close();
    QCOMPARE(::link(QFile::encodeName(path).constData(),
                    QFile::encodeName(path + ".bak").constData()),
             0);

    const Run run = runCli({"strip", "-i.bak", path});
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.exitCode, 0);
    const QMap<QString, QByteArray> expected{{"kůň.txt", "kun\n"}, {"kůň.txt.bak", "kůň\n"}};
    QCOMPARE(snapshot(folder.path()), expected);
#endif
}

void TestCli::inPlaceUnchangedFileUntouched_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("strip, no letter, CR LF and no final line end")
        << QStringList{"strip", "-i"} << QByteArray("plain\r\nlast");
    QTest::newRow("strip --decomposed, o with acute and a separator")
        << QStringList{"strip", "--decomposed", "-i"} << QByteArray("ó o\xCC\x81\xE2\x80\xA8x");
    QTest::newRow("strip -i.bak: the backup is a copy")
        << QStringList{"strip", "-i.bak"} << QByteArray("a\rb\n");
    QTest::newRow("join, its own result") << QStringList{"join", "-i"} << QByteArray("kůň\n");
    QTest::newRow("join --paragraphs, its own result")
        << QStringList{"join", "--paragraphs", "--in-place"} << QByteArray("ab\n\ncd\n");
}

// A file the command does not change keeps its inode, its times and its other names; with a
// backup suffix the backup is a copy, and nothing else is left behind.
void TestCli::inPlaceUnchangedFileUntouched()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, text);

    QTemporaryDir folder(m_dir.filePath(QStringLiteral("unchanged-XXXXXX")));
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("kůň.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite) && file.write(text) == text.size() && file.flush());
    const QDateTime old(QDate(2001, 2, 3), QTime(4, 5, 6), Qt::UTC);
    QVERIFY(file.setFileTime(old, QFileDevice::FileModificationTime));
    file.close();
#ifndef Q_OS_WIN
    QVERIFY(QFile::link(path, folder.filePath(QStringLiteral("link")))); // a symbolic one
    QCOMPARE(::link(QFile::encodeName(path).constData(),
                    QFile::encodeName(folder.filePath(QStringLiteral("second name"))).constData()),
             0);
    struct stat before;
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &before), 0);
#endif
    QMap<QString, QByteArray> expected = snapshot(folder.path());

    const Run run = runCli(arguments + QStringList{path});
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.exitCode, 0);
    const QString backup = arguments.last().startsWith(u"-i") ? arguments.last().mid(2) : QString();
    if (!backup.isEmpty())
        expected[QStringLiteral("kůň.txt") + backup] = text;
    QCOMPARE(snapshot(folder.path()), expected);
    QCOMPARE(QFileInfo(path).lastModified().toUTC(), old);
#ifndef Q_OS_WIN
    struct stat after;
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &after), 0);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_nlink, before.st_nlink);
    QCOMPARE(after.st_ctim.tv_sec, before.st_ctim.tv_sec);
    QCOMPARE(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec);
#endif
}

void TestCli::inPlaceFileNamedTwice_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("second"); // how the file is named again: "t", or a link's name
    QTest::addColumn<QByteArray>("message");

    QTest::newRow("same name, with a backup")
        << QStringList{"join", "--space", "-i.bak"} << "t"
        << QByteArray("cistic-cli: t: the same file as t, not edited again\n");
    QTest::newRow("a second hard link") << QStringList{"join", "--space", "-i"} << "hard"
                                        << QByteArray("cistic-cli: hard: the same file as t, "
                                                      "not edited again\n");
    QTest::newRow("a symbolic link") << QStringList{"join", "--space", "--in-place"} << "soft"
                                     << QByteArray("cistic-cli: soft: the same file as t, "
                                                   "not edited again\n");
    QTest::newRow("the backup just made")
        << QStringList{"join", "--space", "-i.bak"} << "t.bak"
        << QByteArray("cistic-cli: t.bak: the same file as t, not edited again\n");
}

// One file named twice in one run is edited once: the second naming is reported and skipped,
// and a backup holds the original, not a once-edited text.
void TestCli::inPlaceFileNamedTwice()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, second);
    QFETCH(QByteArray, message);
#ifdef Q_OS_WIN
    if (second != u"t")
        QSKIP("links need a privilege on Windows, and a backup there is a copy, a file of its own");
#endif

    QTemporaryDir folder(m_dir.filePath(QStringLiteral("twice-XXXXXX")));
    QVERIFY(folder.isValid());
    const QDir dir(folder.path());
    QFile file(dir.filePath(QStringLiteral("t")));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("a\nb\n") == 4);
    file.close();
    QMap<QString, QByteArray> expected{{"t", "a b \n"}};
#ifndef Q_OS_WIN
    if (second == u"hard") {
        QCOMPARE(::link(QFile::encodeName(dir.filePath("t")).constData(),
                        QFile::encodeName(dir.filePath("hard")).constData()),
                 0);
        expected[QStringLiteral("hard")] = "a\nb\n"; // the old file, under its other name
    }
#endif
    if (second == u"soft") {
        QVERIFY(QFile::link(QStringLiteral("t"), dir.filePath(QStringLiteral("soft"))));
        expected[QStringLiteral("soft")] = "<link to " + dir.filePath("t").toUtf8() + '>';
    }
    if (arguments.contains(QStringLiteral("-i.bak")))
        expected[QStringLiteral("t.bak")] = "a\nb\n";

    const Run run = runCli(arguments + QStringList{"t", second}, {}, folder.path());
    QCOMPARE(run.err, message);
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(snapshot(folder.path()), expected);
}

// An unchanged file's new copy is removed again, and the system may give its number to the
// next new file: a file named twice must then be told the same as itself, not as the
// unchanged one.
void TestCli::inPlaceNamesTheFileNamedBefore()
{
    QTemporaryDir folder(m_dir.filePath(QStringLiteral("before-XXXXXX")));
    QVERIFY(folder.isValid());
    const QDir dir(folder.path());
    for (const auto &[name, text] : {std::pair{"a", QByteArray("plain\n")},
                                     std::pair{"b", QByteArray("kůň\n")}}) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(text) == text.size());
    }
    const Run run = runCli({"strip", "-i", "a", "b", "b"}, {}, folder.path());
    QCOMPARE(run.err, QByteArray("cistic-cli: b: the same file as b, not edited again\n"));
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(snapshot(folder.path()),
             (QMap<QString, QByteArray>{{"a", "plain\n"}, {"b", "kun\n"}}));
}

// A socket, as a FIFO, is not a file to replace; opening it would fail with another error.
void TestCli::inPlaceRefusesSocket()
{
#ifndef Q_OS_UNIX
    QSKIP("Unix-domain sockets with a name in the file system");
#else
    QTemporaryDir folder(m_dir.filePath(QStringLiteral("socket-XXXXXX")));
    QVERIFY(folder.isValid());
    const QByteArray path = QFile::encodeName(folder.filePath(QStringLiteral("sock")));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    QVERIFY(std::size_t(path.size()) < sizeof address.sun_path);
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    QVERIFY(socket >= 0);
    QCOMPARE(::bind(socket, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);

    const Run run = runCli({"strip", "-i", "sock"}, {}, folder.path());
    ::close(socket);
    QCOMPARE(run.err, QByteArray("cistic-cli: sock: not a regular file, not edited\n"));
    QCOMPARE(run.exitCode, 1);
#endif
}

void TestCli::inPlaceKeepsAccessRules_data()
{
    QTest::addColumn<bool>("unprivileged"); // as nobody, where the tests run as root
    QTest::newRow("as the user running the tests") << false;
    QTest::newRow("as an ordinary user") << true;
}

// In a folder whose default ACL would give a new file other rights, each edited file keeps its
// own: an ACL with a named user (whose mask must not become the group's bits), no ACL at all,
// its owner and group, its mode, and a user attribute.
void TestCli::inPlaceKeepsAccessRules()
{
#ifndef Q_OS_LINUX
    QSKIP("ACLs and extended attributes as Linux has them");
#else
    QFETCH(bool, unprivileged);
    if (runShell(QStringLiteral("command -v setfacl && command -v getfacl")).exitCode != 0)
        QSKIP("needs setfacl and getfacl (package acl)");
    QString prefix;
    if (unprivileged && ::geteuid() == 0) {
        if (runShell(QStringLiteral("command -v setpriv")).exitCode != 0)
            QSKIP("running as root, and setpriv (util-linux) is missing to drop the rights");
        prefix = QStringLiteral("setpriv --reuid=65534 --regid=65534 --clear-groups ");
    } else if (unprivileged) {
        QSKIP("not root: the other row runs as this ordinary user");
    }
    QTemporaryDir folder(m_dir.filePath(QStringLiteral("access-XXXXXX")));
    QVERIFY(folder.isValid());
    if (!prefix.isEmpty())
        QCOMPARE(::chown(QFile::encodeName(folder.path()).constData(), 65534, 65534), 0);
    // As root the ACL's file belongs to someone else, as in a shared folder.
    const QString owner = ::geteuid() == 0 && prefix.isEmpty()
        ? QStringLiteral(" && chown 1234:5678 acl")
        : QString();
    const Run setup = runShell(
        QStringLiteral("cd '%1' && %2sh -c 'printf \"k\\305\\257\\305\\210\\r\\n\" > acl "
                       "&& cp acl plain && chmod 600 acl && chmod 640 plain "
                       "&& setfacl -m u:4321:rw acl && setfacl -d -m u:4321:rwx,g:4322:r-x .'%3")
            .arg(folder.path(), prefix, owner));
    if (setup.exitCode != 0)
        QSKIP(qPrintable("no ACLs here, or nobody cannot reach the test's folder: " + setup.err));
    const QByteArray aclFile = QFile::encodeName(folder.filePath(QStringLiteral("acl")));
    const bool userAttribute = ::setxattr(aclFile.constData(), "user.cistic", "kept", 4, 0) == 0;
    const QString rules = QStringLiteral("cd '%1' && getfacl -cn acl plain && stat -c '%a %u %g' "
                                         "acl plain")
                              .arg(folder.path());
    const QByteArray before = runShell(rules).out;
    QVERIFY2(before.contains("user:4321:rw-\ngroup::---\nmask::rw-"), before.constData());

    const Run run = runShell(
        QStringLiteral("cd '%1' && %2\"$CLI\" strip -i acl plain").arg(folder.path(), prefix));
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.exitCode, 0);
    const QMap<QString, QByteArray> edited{{"acl", "kun\r\n"}, {"plain", "kun\r\n"}};
    QCOMPARE(snapshot(folder.path()), edited);
    QCOMPARE(runShell(rules).out, before);
    if (userAttribute) {
        char value[8] = {};
        QCOMPARE(::getxattr(aclFile.constData(), "user.cistic", value, sizeof value), 4);
        QCOMPARE(QByteArray(value), QByteArray("kept"));
    }
#endif
}

void TestCli::inPlaceRefusals_data()
{
    QTest::addColumn<QString>("setup"); // a shell script run in a new folder
    QTest::addColumn<QString>("limit"); // shell commands before the tool's run
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("unprivileged"); // as nobody, where the tests run as root
    QTest::addColumn<QByteArray>("message");

    const QStringList strip{"strip", "-i"};
    QTest::newRow("FIFO") << "mkfifo f" << "" << strip << "f" << false
                          << QByteArray("f: not a regular file, not edited");
    QTest::newRow("folder") << "mkdir f && echo kůň > f/g" << "" << strip << "f" << false
                            << QByteArray("f: not a regular file, not edited");
    QTest::newRow("missing") << "" << "" << strip << "f" << false
                             << QByteArray("f: No such file or directory");
    QTest::newRow("link to nowhere") << "ln -s nowhere f" << "" << strip << "f" << false
                                     << QByteArray("f: No such file or directory");
    QTest::newRow("unreadable") << "echo kůň > f && chmod 0 f" << "" << strip << "f" << true
                                << QByteArray("f: Permission denied");
    QTest::newRow("folder not writable")
        << "mkdir d && echo kůň > d/f && chmod 555 d" << "" << strip << "d/f" << true
        << QByteArray("d/f: cannot create a new file in its folder: Permission denied");
    // A full disk as the file size limit has it: the result is over the limit (20 blocks of
    // 512 or 1024 bytes), the good file under it.
    QTest::newRow("write fails: file size limit")
        << "yes 'ahoj kůň' | head -n 10000 > f" << "ulimit -f 20;" << QStringList{"join", "-i"}
        << "f" << false << QByteArray("f: write error, not edited: File too large");
    QTest::newRow("backup impossible")
        << "echo kůň > f && mkdir ok/good.d" << "" << QStringList{"strip", "--in-place=.d/bak"}
        << "f" << false
        << QByteArray("f: cannot keep the original as f.d/bak, not edited: No such");
}

// A file that cannot be edited is reported and left as it was, byte for byte, with no new file
// left behind; the next file is edited all the same.
void TestCli::inPlaceRefusals()
{
#ifdef Q_OS_WIN
    QSKIP("needs /bin/sh, mkfifo, ulimit and POSIX permissions; the steps that are the same "
          "everywhere are tested by inPlace");
#endif
    QFETCH(QString, setup);
    QFETCH(QString, limit);
    QFETCH(QStringList, arguments);
    QFETCH(QString, file);
    QFETCH(QByteArray, message);

    QString prefix;
#ifndef Q_OS_WIN
    QFETCH(bool, unprivileged);
    if (unprivileged && ::geteuid() == 0) {
        // Permissions do not bind root: run the tool as nobody, in the test's folder.
        if (runShell(QStringLiteral("command -v setpriv")).exitCode != 0)
            QSKIP("running as root, and setpriv (util-linux) is missing to drop the rights");
        prefix = QStringLiteral("setpriv --reuid=65534 --regid=65534 --clear-groups ");
    }
#endif
    QTemporaryDir folder(m_dir.filePath(QStringLiteral("refused-XXXXXX")));
    QVERIFY(folder.isValid());
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("ok")));
    QFile good(folder.filePath(QStringLiteral("ok/good")));
    QVERIFY(good.open(QIODevice::WriteOnly) && good.write("kůň\n") == 6);
    good.close();
    runShell(QStringLiteral("chmod 755 '%1' && chmod 777 '%1/ok' && chmod 666 '%1/ok/good'")
                 .arg(folder.path()));
    const QString probe = QStringLiteral("cd '%1' && %2\"$CLI\" --version && %2test -w ok")
                              .arg(folder.path(), prefix);
    if (!prefix.isEmpty() && runShell(probe).exitCode != 0)
        QSKIP("running as root, and nobody cannot run the tool or reach the test's folder "
              "(a build or TMPDIR under /root, say)");
    QString tool = QStringLiteral("cd '%1' && %2 %3\"$CLI\"").arg(folder.path(), limit, prefix);
    for (const QString &argument : arguments)
        tool += QStringLiteral(" '%1'").arg(argument);
    tool += QStringLiteral(" '%1' ok/good").arg(file);
    if (!setup.isEmpty())
        QCOMPARE(runShell(QStringLiteral("cd '%1' && %2").arg(folder.path(), setup)).exitCode, 0);
    QMap<QString, QByteArray> before = snapshot(folder.path());

    const Run run = runShell(tool);
    runShell(QStringLiteral("chmod -R u+rwX '%1'").arg(folder.path()));
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.startsWith("cistic-cli: " + message), run.err.constData());
    QCOMPARE(run.err.count('\n'), 1);
    before[QStringLiteral("ok/good")] = arguments.front() == u"join" ? "kůň\n" : "kun\n";
    if (arguments.contains(QStringLiteral("--in-place=.d/bak")))
        before[QStringLiteral("ok/good.d/bak")] = "kůň\n";
    QCOMPARE(snapshot(folder.path()), before);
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
    QVERIFY(help.out.contains("Commands:\n"));
    QVERIFY(!help.out.contains('\r'));
    const Run usage = runCli({"split"});
    QVERIFY2(usage.err.contains("Usage: cistic-cli"), usage.err.constData());
    QVERIFY(!usage.err.contains('\r'));
    const Run missing = runCli({"strip", m_dir.filePath(QStringLiteral("chybí.txt"))});
    QVERIFY(missing.err.endsWith('\n'));
    QVERIFY(!missing.err.contains('\r'));
}

// Progress output ends its lines with CR alone: each such line must come out as soon as its
// CR arrives, in every mode, and an LF that follows in the next piece adds no line.
void TestCli::lineEndedByCrFlowsAtOnce()
{
    struct Mode
    {
        QStringList arguments;
        QByteArray first;  // what "progress 50%\r" gives before anything else is written
        QByteArray second; // what "\nprogress 100%\r\n" then gives
        QByteArray last;   // what closing the input gives
    };
    const Mode modes[] = {
        {{"strip"}, "progress 50%\n", "progress 100%\n", ""},
        {{"join"}, "progress 50%", "progress 100%", "\n"},
        {{"join", "--space"}, "progress 50% ", "progress 100% ", "\n"},
    };
    for (const Mode &mode : modes) {
        QProcess process;
        process.start(QStringLiteral(CISTIC_CLI_PATH), mode.arguments);
        QVERIFY(process.waitForStarted());
        // Waits (generously; nothing is timed as a result) until `expected` has come, or more.
        const auto outputOf = [&process](const QByteArray &expected) {
            QByteArray out;
            QDeadlineTimer deadline(30000);
            while (out.size() < expected.size() && !deadline.hasExpired()) {
                process.waitForReadyRead(100);
                out += process.readAllStandardOutput();
            }
            return out;
        };
        process.write("progress 50%\r");
        QCOMPARE(outputOf(mode.first), mode.first);
        process.write("\nprogress 100%\r\n");
        QCOMPARE(outputOf(mode.second), mode.second);
        process.closeWriteChannel();
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.readAllStandardOutput(), mode.last);
        QCOMPARE(process.exitCode(), 0);
    }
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
    QVERIFY2(run.err.contains("write error: "), run.err.constData());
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
        // The name is quoted as cmd.exe would need it: it holds a star.
        const QByteArray missing = ": " + windowsErrorText(ERROR_FILE_NOT_FOUND);
        QVERIFY2(run.err.contains('"' + argument.toUtf8() + '"' + missing), run.err);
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

void TestCli::typedInConsole_data()
{
    QTest::addColumn<int>("codePage");
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<QByteArray>("typed");
    QTest::addColumn<QByteArray>("stored");

    const QByteArray typed("Žluťoučký kůň\rúpěl ódy\r\x1A\r");
    const QByteArray stripped("Zlutoucky kun\nupel ódy\n");
    QTest::newRow("852, a Czech console's") << 852 << "strip" << typed << stripped;
    QTest::newRow("1250, Windows' Central European") << 1250 << "strip" << typed << stripped;
    QTest::newRow("65001, UTF-8") << 65001 << "strip" << typed << stripped;
    QTest::newRow("Ctrl+Z in a line, then read on")
        << 852 << "join --space - -" << QByteArray("čaj\r\x1A\rmléko\x1A\r")
        << QByteArray("čaj mléko \n");
}

// What is typed into a console reaches the tool as the text it is, whatever the console's code
// page; a Ctrl+Z ends the input there, as for other console tools, and standard input named
// again reads on.
void TestCli::typedInConsole()
{
    QFETCH(int, codePage);
    QFETCH(QString, arguments);
    QFETCH(QByteArray, typed);
    QFETCH(QByteArray, stored);

    QTemporaryDir folder(m_dir.filePath(QStringLiteral("console-XXXXXX")));
    QVERIFY(folder.isValid());
    const QString command = QStringLiteral("chcp %1 >nul & %2 %3 <CONIN$ >typed.txt")
                                .arg(codePage)
                                .arg(cliInCmd(), arguments);
    runInConsole(command, typed, folder.path());
    QFile file(folder.filePath(QStringLiteral("typed.txt")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), stored);
}

// A message on standard error is shown whole in a console of any code page: each letter as
// itself, not as the two halves of its UTF-8; and so is standard output.
void TestCli::czechMessageInConsole()
{
    const QString command = QStringLiteral("chcp 852 >nul & set LC_ALL=cs_CZ.UTF-8& %1 žluť "
                                           "2>CONOUT$ & %1 --version >CONOUT$")
                                .arg(cliInCmd());
    const QByteArray shown = runInConsole(command, {}, m_dir.path());
    QVERIFY2(shown.contains("cistic-cli: neznámý příkaz: žluť\n"), shown.constData());
    QVERIFY2(shown.contains("cistic-cli (Čistič textu) " CISTIC_VERSION "\n"), shown.constData());
    QVERIFY2(shown.contains("Licence MIT"), shown.constData());
}

// Windows before 10 1903 ignores the manifest's UTF-8 code page, and a program's narrow
// arguments come in the ANSI one, which has no ď or ř under Wine's English Windows (1252).
// A copy of the tool without that line in its manifest must still open, expand and name such
// files.
void TestCli::czechNamesWithoutUtf8CodePage()
{
    QTemporaryDir folder(m_dir.filePath(QStringLiteral("ansi-XXXXXX")));
    QVERIFY(folder.isValid());
    const QString copy = folder.filePath(QStringLiteral("cistic-cli.exe"));
    QVERIFY(QFile::copy(QStringLiteral(CISTIC_CLI_PATH), copy));
    const auto wide = [](const QString &path) {
        return reinterpret_cast<const wchar_t *>(path.utf16());
    };
    // The manifest as built, without its code page.
    QByteArray manifest;
    WORD language = 0;
    {
        const HMODULE program = LoadLibraryExW(wide(copy), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        QVERIFY(program);
        const HRSRC resource = FindResourceW(program, MAKEINTRESOURCEW(1), RT_MANIFEST);
        QVERIFY(resource);
        manifest = QByteArray(static_cast<const char *>(LockResource(LoadResource(program, resource))),
                              int(SizeofResource(program, resource)));
        EnumResourceLanguagesW(
            program, RT_MANIFEST, MAKEINTRESOURCEW(1),
            [](HMODULE, LPCWSTR, LPCWSTR, WORD found, LONG_PTR into) -> BOOL {
                *reinterpret_cast<WORD *>(into) = found;
                return FALSE;
            },
            reinterpret_cast<LONG_PTR>(&language));
        FreeLibrary(program);
    }
    const qsizetype before = manifest.size();
    manifest.replace(QRegularExpression("<activeCodePage[^<]*</activeCodePage>")
                         .match(QString::fromUtf8(manifest))
                         .captured()
                         .toUtf8(),
                     "");
    QVERIFY2(manifest.size() < before, manifest.constData());
    const HANDLE update = BeginUpdateResourceW(wide(copy), FALSE);
    QVERIFY(update);
    QVERIFY(UpdateResourceW(update, RT_MANIFEST, MAKEINTRESOURCEW(1), language,
                            manifest.data(), DWORD(manifest.size())));
    QVERIFY(EndUpdateResourceW(update, FALSE));

    QFile text(folder.filePath(QStringLiteral("ďábel_ř.txt")));
    QVERIFY(text.open(QIODevice::WriteOnly) && text.write("Ďábel ř\n") > 0);
    text.close();
    const auto run = [&](const QStringList &arguments) {
        QProcess process;
        process.setWorkingDirectory(folder.path());
        process.start(copy, arguments);
        process.waitForFinished(60000);
        return Run{process.exitCode(), process.readAllStandardOutput(),
                   process.readAllStandardError()};
    };
    Run strip = run({QStringLiteral("strip"), QStringLiteral("ďábel_ř.txt")});
    QCOMPARE(strip.err, QByteArray());
    QCOMPARE(strip.out, QByteArray("Dabel r\n"));
    strip = run({QStringLiteral("strip"), QStringLiteral("ď*")});
    QCOMPARE(strip.out, QByteArray("Dabel r\n"));
    strip = run({QStringLiteral("strip"), QStringLiteral("ř.txt")});
    QCOMPARE(strip.exitCode, 1);
    QVERIFY2(strip.err.startsWith("cistic-cli: ř.txt: "), strip.err.constData());
    strip = run({QStringLiteral("strip"), QStringLiteral("-i"), QStringLiteral("ďábel_ř.txt")});
    QCOMPARE(strip.err, QByteArray());
    QVERIFY(text.open(QIODevice::ReadOnly));
    QCOMPARE(text.readAll(), QByteArray("Dabel r\n"));
}

void TestCli::inPlaceKeepsAttributesOnWindows_data()
{
    QTest::addColumn<QString>("backup");
    QTest::addColumn<int>("attributes");
    QTest::addColumn<int>("kept");

    const int readOnly = FILE_ATTRIBUTE_READONLY;
    const int hidden = FILE_ATTRIBUTE_HIDDEN;
    const int archive = FILE_ATTRIBUTE_ARCHIVE;
    QTest::newRow("read-only, hidden, archive")
        << QString() << readOnly + hidden + archive << readOnly + hidden + archive;
    QTest::newRow("hidden, backed up: archive again") << QString() << hidden << hidden + archive;
    QTest::newRow("plain") << QString() << archive << archive;
    QTest::newRow("read-only with a read-only backup to replace")
        << QStringLiteral(".bak") << readOnly + archive << readOnly + archive;
}

// The edited file keeps its read-only and hidden attributes, as it keeps its mode on Linux;
// its backup is the original's copy, attributes and all, and replaces an older read-only one.
void TestCli::inPlaceKeepsAttributesOnWindows()
{
    QFETCH(QString, backup);
    QFETCH(int, attributes);
    QFETCH(int, kept);

    QTemporaryDir folder(m_dir.filePath(QStringLiteral("attributes-XXXXXX")));
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("kůň.txt"));
    const auto wide = [](const QString &name) {
        return reinterpret_cast<const wchar_t *>(name.utf16());
    };
    const auto attributesOf = [&](const QString &name) {
        return int(GetFileAttributesW(wide(name))
                   & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    };
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("kůň\n") == 6);
    file.close();
    if (!backup.isEmpty()) {
        QFile old(path + backup);
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("older backup") > 0);
        old.close();
        QVERIFY(SetFileAttributesW(wide(path + backup), FILE_ATTRIBUTE_READONLY));
    }
    QVERIFY(SetFileAttributesW(wide(path), DWORD(attributes)));
    if (attributesOf(path) != attributes)
        QSKIP("this file system sets the archive attribute of every file (Wine)");

    const Run run = runCli({QStringLiteral("strip"), "-i" + backup, path});
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(attributesOf(path), kept);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("kun\n"));
    file.close();
    QStringList expected{QStringLiteral("kůň.txt")};
    if (!backup.isEmpty()) {
        expected << "kůň.txt" + backup;
        QCOMPARE(attributesOf(path + backup), attributes);
        QFile copy(path + backup);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), QByteArray("kůň\n"));
    }
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), expected);
    for (const QString &name : expected)
        SetFileAttributesW(wide(folder.filePath(name)), FILE_ATTRIBUTE_NORMAL);
}

// The access list of the original comes over whole, an explicit one not widened by the
// folder's inherited entries.
void TestCli::inPlaceKeepsSecurityOnWindows()
{
    QTemporaryDir folder(m_dir.filePath(QStringLiteral("security-XXXXXX")));
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("kůň.txt"));
    const auto wide = [](const QString &name) {
        return reinterpret_cast<const wchar_t *>(name.utf16());
    };
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("kůň\n") == 6);
    file.close();
    // Protected: the owner and the administrators may do all, everyone else only read.
    PSECURITY_DESCRIPTOR wanted = nullptr;
    QVERIFY(ConvertStringSecurityDescriptorToSecurityDescriptorW(
        L"D:P(A;;FA;;;OW)(A;;FA;;;BA)(A;;FR;;;WD)", SDDL_REVISION_1, &wanted, nullptr));
    QVERIFY(SetFileSecurityW(wide(path), DACL_SECURITY_INFORMATION, wanted));
    LocalFree(wanted);
    const auto accessList = [&] {
        DWORD size = 0;
        GetFileSecurityW(wide(path), DACL_SECURITY_INFORMATION, nullptr, 0, &size);
        QByteArray descriptor(int(size), '\0');
        wchar_t *text = nullptr;
        if (!GetFileSecurityW(wide(path), DACL_SECURITY_INFORMATION, descriptor.data(), size,
                              &size)
            || !ConvertSecurityDescriptorToStringSecurityDescriptorW(
                descriptor.data(), SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr))
            return QString();
        const QString result = QString::fromWCharArray(text);
        LocalFree(text);
        return result;
    };
    const QString before = accessList();
    if (!before.startsWith(u"D:P(A;;FA;;;"))
        QSKIP(qPrintable("this file system keeps no access list of its own (Wine): " + before));

    const Run run = runCli({QStringLiteral("strip"), QStringLiteral("-i"), path});
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.exitCode, 0);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("kun\n"));
    QCOMPARE(accessList(), before);
}

void TestCli::inPlaceRefusalsOnWindows_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("message");

    QTest::newRow("folder") << QStringList{"strip", "-i", "f"}
                            << QByteArray("f: not a regular file, not edited");
    QTest::newRow("missing") << QStringList{"strip", "-i", "chybí.txt"}
                             << "chybí.txt: " + windowsErrorText(ERROR_FILE_NOT_FOUND);
    QTest::newRow("backup into a missing folder")
        << QStringList{"strip", "--in-place=.d/bak", "g"}
        << "g: cannot keep the original as g.d/bak, not edited: "
            + windowsErrorText(ERROR_PATH_NOT_FOUND);
}

// A file that cannot be edited is reported, with Linux's words or the system's own text, and
// left as it was, with nothing left behind.
void TestCli::inPlaceRefusalsOnWindows()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, message);

    QTemporaryDir folder(m_dir.filePath(QStringLiteral("refusals-XXXXXX")));
    QVERIFY(folder.isValid());
    QVERIFY(QDir(folder.path()).mkpath(QStringLiteral("f")));
    QFile file(folder.filePath(QStringLiteral("g")));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("kůň\n") == 6);
    file.close();
    const QMap<QString, QByteArray> before = snapshot(folder.path());

    const Run run = runCli(arguments, {}, folder.path());
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.err, "cistic-cli: " + message + '\n');
    QCOMPARE(snapshot(folder.path()), before);
}
#endif

QTEST_MAIN(TestCli)
#include "tst_cli.moc"
