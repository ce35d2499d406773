// SPDX-License-Identifier: MIT
// The seam's Windows side: the C runtime's descriptors over the system's handles, arguments
// and names in UTF-8 inside and UTF-16 for the system's wide calls (whatever the program's
// code page: its manifest's UTF-8 needs Windows 10 1903), a console read and written as text,
// error texts in the user's language, the Czech texts built in.

#include "system.h"

#include "utf8.h"

#include <windows.h>

#include <aclapi.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <fcntl.h>
#include <io.h>
#include <iterator>
#include <sys/stat.h>
#include <utility>

// `cistic-cli strip *.txt` in cmd.exe or PowerShell: on Windows the shell hands the pattern
// over as it is, and each program expands it. With this the C runtime does so, as for other
// console tools: a pattern that matches nothing stays as it is (and is then reported as a
// missing file). arguments() has it expand the wide command line, so that names with Czech
// letters come out whole in any code page.
extern "C" int _dowildcard;
int _dowildcard = -1;

#ifdef _MSC_VER
#include <corecrt_startup.h>
#else
// The C runtime's wide counterpart of the arguments main() gets (msvcrt.dll, mingw's UCRT).
struct CrtStartupInfo
{
    int newMode;
};
extern "C" int __wgetmainargs(int *argc, wchar_t ***argv, wchar_t ***environment,
                              int expandWildcards, CrtStartupInfo *info);
#endif

namespace cistic::cli::os {
namespace {

// ---- Errors ----

// The one table between the system's errors and the tool's: what the logic tests, and what
// the C runtime would have said. The system's code stays with it for the text; an error the
// tool names itself finds its text through the first row with its errno.
struct ErrorPair
{
    DWORD system;
    int code;
};
constexpr ErrorPair kErrors[] = {
    {ERROR_FILE_NOT_FOUND, ENOENT},
    {ERROR_PATH_NOT_FOUND, ENOENT},
    {ERROR_ACCESS_DENIED, EACCES},
    {ERROR_SHARING_VIOLATION, EACCES},
    {ERROR_FILE_EXISTS, EEXIST},
    {ERROR_ALREADY_EXISTS, EEXIST},
    {ERROR_DISK_FULL, ENOSPC},
    {ERROR_HANDLE_DISK_FULL, ENOSPC},
    {ERROR_NOT_SAME_DEVICE, EXDEV},
    {ERROR_INVALID_HANDLE, EBADF},
    {ERROR_NO_DATA, EPIPE},
    {ERROR_BROKEN_PIPE, EPIPE},
    {ERROR_PIPE_NOT_CONNECTED, EPIPE}, // what Wine says
    {ERROR_TOO_MANY_OPEN_FILES, EMFILE},
    {ERROR_NOT_ENOUGH_MEMORY, ENOMEM},
    {ERROR_INVALID_PARAMETER, EINVAL},
    {ERROR_WRITE_FAULT, EIO}, // and every code not above
};

int errnoOf(DWORD code)
{
    for (const ErrorPair &pair : kErrors) {
        if (pair.system == code)
            return pair.code;
    }
    return EIO;
}

DWORD systemCodeOf(int code)
{
    for (const ErrorPair &pair : kErrors) {
        if (pair.code == code)
            return pair.system;
    }
    return 0;
}

// After a Win32 call.
Error lastError()
{
    const DWORD code = ::GetLastError();
    return Error{errnoOf(code), code};
}

// After a C runtime call (with _doserrno cleared before it): the system's code where the
// failure was the system's, through the same table; else the runtime's own errno.
Error runtimeError()
{
    if (_doserrno != 0)
        return Error{errnoOf(_doserrno), _doserrno};
    return Error{errno != 0 ? errno : EIO, 0};
}

// After _wopen(path) failed. A wildcard pattern that matched nothing reaches us as it was
// typed; no file has such a name, and "missing" says so better than the system's "invalid name".
Error openError(const std::string &path)
{
    if (_doserrno == ERROR_INVALID_NAME && std::strpbrk(path.c_str(), "*?"))
        return Error{ENOENT, ERROR_FILE_NOT_FOUND};
    return runtimeError();
}

std::string toUtf8(const wchar_t *text, int length)
{
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, length, result.data(), size, nullptr, nullptr);
    return result;
}

std::wstring wide(std::string_view utf8)
{
    const int size = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(),
                                           static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring result(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                          result.data(), size);
    return result;
}

HANDLE handleOf(File file)
{
    return reinterpret_cast<HANDLE>(::_get_osfhandle(file));
}

// ---- Console ----

// A console holds text, not bytes: read as bytes it gives them in its own code page (852 in
// a Czech one), written as bytes it takes them so, and splits a letter written in two pieces
// into two wrong ones. Its wide calls know neither. A handle that `2>CON` opens for writing
// only is a console all the same, though GetConsoleMode fails on it: the wide write itself
// tells, and fails on what only looks alike (NUL, a serial port).
bool mayBeConsole(HANDLE handle)
{
    return ::GetFileType(handle) == FILE_TYPE_CHAR;
}

// What a console has typed, in UTF-8, not yet handed on.
struct ConsoleInput
{
    std::string pending;
    wchar_t highSurrogate = 0; // the first half of a character whose second is still to come
    bool ended = false;        // a Ctrl+Z was typed
    enum class Kind { Unknown, Console, Other } kind = Kind::Unknown;
};

// As the C runtime reads a console in text mode, a Ctrl+Z ends the input (typed at the start
// of a line, then Enter: the console's end of file).
Error readConsole(HANDLE handle, ConsoleInput &input, char *buffer, std::size_t size,
                  std::size_t &got)
{
    constexpr wchar_t kEndOfInput = 0x1A;
    while (input.pending.empty() && !input.ended) {
        wchar_t wide[4096];
        std::size_t length = 0;
        if (input.highSurrogate != 0)
            wide[length++] = std::exchange(input.highSurrogate, 0);
        DWORD read = 0;
        if (!::ReadConsoleW(handle, wide + length, static_cast<DWORD>(std::size(wide) - length),
                            &read, nullptr))
            return lastError();
        if (read == 0) // Ctrl+C, or Ctrl+Break
            input.ended = true;
        length += read;
        if (const wchar_t *end = std::find(wide, wide + length, kEndOfInput);
            end != wide + length) {
            length = static_cast<std::size_t>(end - wide);
            input.ended = true;
        } else if (length > 0 && IS_HIGH_SURROGATE(wide[length - 1])) {
            input.highSurrogate = wide[--length];
        }
        input.pending = toUtf8(wide, static_cast<int>(length));
    }
    if (input.pending.empty()) {
        // The end, once: a console can be read on, as for `strip - -`.
        input.ended = false;
        got = 0;
        return {};
    }
    got = std::min(size, input.pending.size());
    std::memcpy(buffer, input.pending.data(), got);
    input.pending.erase(0, got);
    return {};
}

// What a console is shown, per descriptor: whether it is a console at all (unknown until the
// first write), and an unfinished character kept for the next write.
struct ConsoleOutput
{
    enum class Kind { Unknown, Console, Other } kind = Kind::Unknown;
    std::string unfinished;
};

// Writes `bytes` as text to the console `handle`; false when the handle is no console after
// all, and nothing was written.
bool writeConsole(HANDLE handle, ConsoleOutput &output, std::string_view bytes, Error &error)
{
    std::string text = std::exchange(output.unfinished, std::string());
    text.append(bytes);
    const std::size_t whole =
        text.size()
        - utf8::incompleteTail(reinterpret_cast<const unsigned char *>(text.data()), text.size());
    output.unfinished = text.substr(whole);
    std::wstring_view rest;
    const std::wstring wideText = wide(std::string_view(text).substr(0, whole));
    for (rest = wideText; !rest.empty() || output.kind == ConsoleOutput::Kind::Unknown;) {
        // A piece of a size every console takes, never half a character.
        std::size_t piece = std::min<std::size_t>(rest.size(), 8192);
        if (piece < rest.size() && IS_HIGH_SURROGATE(rest[piece - 1]))
            --piece;
        DWORD written = 0;
        if (!::WriteConsoleW(handle, rest.data(), static_cast<DWORD>(piece), &written,
                             nullptr)) {
            if (output.kind == ConsoleOutput::Kind::Unknown) {
                output.kind = ConsoleOutput::Kind::Other;
                output.unfinished.clear();
                return false;
            }
            error = lastError();
            return true;
        }
        output.kind = ConsoleOutput::Kind::Console;
        if (written == 0 && piece != 0) {
            error = errnoError(EIO);
            return true;
        }
        rest.remove_prefix(written);
    }
    return true;
}

// ---- Language ----

struct Translation
{
    const char *english;
    const char *czech;
};

// Generated from po/cs.po by cmake/po-to-cpp.cmake.
constexpr Translation kCzech[] = {
#include "cs_messages.inc"
};

bool czech = false;

// Whether the first language of a list such as "de:cs_CZ" that we have is Czech. English needs
// no catalogue, so it counts as had, unlike with gettext.
bool firstKnownIsCzech(std::string_view languages)
{
    while (!languages.empty()) {
        const std::size_t end = std::min(languages.find(':'), languages.size());
        const std::string_view language = languages.substr(0, end);
        if (language.substr(0, 2) == "cs")
            return true;
        if (language.substr(0, 2) == "en")
            return false;
        languages.remove_prefix(std::min(end + 1, languages.size()));
    }
    return false;
}

// As GNU gettext decides on Windows: the locale variables first, as a user of a Unix-like
// shell sets them, then the user's interface language; LANGUAGE, a list, overrides all but
// the C locale.
bool userWantsCzech()
{
    const auto variable = [](const char *name) {
        const char *value = std::getenv(name);
        return std::string_view(value ? value : "");
    };
    std::string_view locale = variable("LC_ALL");
    if (locale.empty())
        locale = variable("LC_MESSAGES");
    if (locale.empty())
        locale = variable("LANG");
    if (locale == "C" || locale == "POSIX" || locale.substr(0, 2) == "C.")
        return false;
    if (!variable("LANGUAGE").empty())
        return firstKnownIsCzech(variable("LANGUAGE"));
    if (!locale.empty())
        return firstKnownIsCzech(locale);
    return PRIMARYLANGID(::GetUserDefaultUILanguage()) == LANG_CZECH;
}

// ---- Same file ----

// The path Windows resolves the handle to (\\?\C:\...), or empty.
std::wstring finalPath(HANDLE handle)
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetFinalPathNameByHandleW(handle, path.data(),
                                                         static_cast<DWORD>(path.size()),
                                                         FILE_NAME_NORMALIZED);
        if (length == 0)
            return {};
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(length); // too small: length is the size needed
    }
}

FileId identify(HANDLE handle)
{
    // The 128-bit identifier where the system has it (Windows 8 and later, Wine), else the
    // older 64-bit index. An identifier of 0 is none.
    FileId file;
    FILE_ID_INFO info;
    if (::GetFileInformationByHandleEx(handle, FileIdInfo, &info, sizeof info)) {
        file.volume = info.VolumeSerialNumber;
        std::memcpy(file.id.data(), &info.FileId, sizeof info.FileId);
        file.known = file.id != decltype(file.id){};
        return file;
    }
    BY_HANDLE_FILE_INFORMATION old;
    if (!::GetFileInformationByHandle(handle, &old)
        || (old.nFileIndexHigh | old.nFileIndexLow) == 0)
        return file;
    file.volume = old.dwVolumeSerialNumber;
    const unsigned long long index =
        (static_cast<unsigned long long>(old.nFileIndexHigh) << 32) | old.nFileIndexLow;
    std::memcpy(file.id.data(), &index, sizeof index);
    file.known = true;
    return file;
}

ConsoleInput consoleInput;
ConsoleOutput consoleOutputs[3]; // standard output and error; descriptor 0 is never written

} // namespace

std::vector<std::string> arguments(int, char *[])
{
    std::vector<std::string> result;
#ifdef _MSC_VER
    // The UCRT's own expansion, which setargv.obj would choose for the narrow arguments.
    if (::_configure_wide_argv(_crt_argv_expanded_arguments) != 0)
        return result;
    const int count = __argc;
    wchar_t **const wideArguments = __wargv;
#else
    int count = 0;
    wchar_t **wideArguments = nullptr;
    wchar_t **environment = nullptr;
    CrtStartupInfo info{0};
    if (::__wgetmainargs(&count, &wideArguments, &environment, _dowildcard, &info) < 0)
        return result;
#endif
    for (int i = 1; i < count; ++i)
        result.push_back(
            toUtf8(wideArguments[i], static_cast<int>(std::wcslen(wideArguments[i]))));
    return result;
}

std::string errorText(Error error)
{
    // The C runtime knows only English texts for its errno values; the system's own code
    // has one in the user's language.
    if (error.system == 0)
        error.system = systemCodeOf(error.code);
    if (error.system == 0)
        return std::strerror(error.code);
    wchar_t *text = nullptr;
    // Language 0: the user's language, else the system's, else English.
    const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER
                                              | FORMAT_MESSAGE_FROM_SYSTEM
                                              | FORMAT_MESSAGE_IGNORE_INSERTS,
                                          nullptr, error.system, 0,
                                          reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    if (length == 0)
        return "chyba systému " + std::to_string(error.system);
    std::wstring_view message(text, length);
    while (!message.empty() && std::wcschr(L"\r\n .", message.back()))
        message.remove_suffix(1);
    std::string result = toUtf8(message.data(), static_cast<int>(message.size()));
    ::LocalFree(text);
    return result;
}

void prepareStandardStreams()
{
    // Bytes as they are, LF without CR, into files and pipes too.
    ::_setmode(0, _O_BINARY);
    ::_setmode(1, _O_BINARY);
    ::_setmode(2, _O_BINARY);
}

void reportFileSizeLimitAsError()
{
    // Windows has no file size limit of this kind.
}

void setUpLanguage()
{
    std::setlocale(LC_ALL, "");
    czech = userWantsCzech();
}

const char *translate(const char *english)
{
    if (czech) {
        for (const Translation &translation : kCzech) {
            if (std::strcmp(translation.english, english) == 0)
                return translation.czech;
        }
    }
    return english;
}

bool toLocaleCharset(std::string_view utf8, std::string &converted)
{
    converted = utf8; // a console is written in UTF-16, anything else in UTF-8
    return true;
}

bool namesAreUtf8()
{
    return true;
}

const char *const kPathSeparators = "/\\";

// cmd.exe's separators, redirections, escape, variables (%, and ! where delayed), its quote;
// and the wildcards that the tool itself expands. A backslash is a folder's separator.
const Shell kShell{" \"%!&(),;<=>^|*?", "", "", '"'};

Error openForReading(const std::string &path, File &file)
{
    _doserrno = 0;
    file = ::_wopen(wide(path).c_str(), _O_RDONLY | _O_BINARY);
    return file >= 0 ? Error{} : openError(path);
}

void close(File file)
{
    ::_close(file);
}

Error read(File file, char *buffer, std::size_t size, std::size_t &got)
{
    if (file == kStandardInput) {
        const HANDLE handle = handleOf(file);
        if (consoleInput.kind == ConsoleInput::Kind::Unknown) {
            DWORD mode;
            consoleInput.kind = ::GetConsoleMode(handle, &mode) ? ConsoleInput::Kind::Console
                                                                : ConsoleInput::Kind::Other;
        }
        if (consoleInput.kind == ConsoleInput::Kind::Console)
            return readConsole(handle, consoleInput, buffer, size, got);
    }
    _doserrno = 0;
    const int read =
        ::_read(file, buffer, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
    if (read < 0)
        return runtimeError();
    got = static_cast<std::size_t>(read);
    return {};
}

// WriteFile rather than _write: the C runtime turns a closed pipe into "Invalid argument"
// and does not keep the system's error.
Error writeAll(File file, std::string_view bytes)
{
    const HANDLE handle = handleOf(file);
    if (file == kStandardOutput || file == kStandardError) {
        ConsoleOutput &console = consoleOutputs[file];
        if (console.kind == ConsoleOutput::Kind::Unknown && !mayBeConsole(handle))
            console.kind = ConsoleOutput::Kind::Other;
        Error error;
        if (console.kind != ConsoleOutput::Kind::Other
            && writeConsole(handle, console, bytes, error))
            return error;
    }
    while (!bytes.empty()) {
        DWORD written = 0;
        if (!::WriteFile(handle, bytes.data(),
                         static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30)),
                         &written, nullptr)) {
            const Error error = lastError();
            // A Unix filter dies of SIGPIPE here, quietly; Windows has no such signal.
            if (error.code == EPIPE && file == kStandardOutput)
                std::exit(1);
            return error;
        }
        if (written == 0)
            return errnoError(EIO);
        bytes.remove_prefix(written);
    }
    return {};
}

bool isOpen(File file)
{
    // The C runtime gives -2 for a descriptor that a program started without handles has.
    const HANDLE handle = handleOf(file);
    return handle != INVALID_HANDLE_VALUE && handle != reinterpret_cast<HANDLE>(-2)
        && handle != nullptr;
}

FileId identify(File file)
{
    return identify(handleOf(file));
}

bool mayReadBack(File inputFile, File outputFile)
{
    const HANDLE input = handleOf(inputFile);
    const HANDLE output = handleOf(outputFile);
    // Pipes, consoles and NUL cannot be read back; only a file on disk can.
    if (::GetFileType(input) != FILE_TYPE_DISK || ::GetFileType(output) != FILE_TYPE_DISK)
        return false;
    const FileId in = identify(input);
    const FileId out = identify(output);
    if (in.known && out.known) {
        // A volume serial of 0 says nothing: under Wine a file that a Unix shell opened (`>>
        // g.txt`) has one, while the same file opened here has the real one. The identifier
        // alone then decides, erring towards "the same file".
        return (in.volume == out.volume || in.volume == 0 || out.volume == 0) && in.id == out.id;
    }
    // Not every file system gives identifiers; the resolved paths may still tell.
    const std::wstring inPath = finalPath(input);
    const std::wstring outPath = finalPath(output);
    if (!inPath.empty() && !outPath.empty()) {
        return ::CompareStringOrdinal(inPath.data(), static_cast<int>(inPath.size()),
                                      outPath.data(), static_cast<int>(outPath.size()), TRUE)
            == CSTR_EQUAL;
    }
    // A disk file that cannot be identified may be the input: reading it could read back our
    // own output, without end for an appending one.
    return true;
}

// Symbolic links are not followed (making one needs a privilege on Windows).
Error followLinks(const std::string &path, std::string &target)
{
    target = path;
    return {};
}

// A folder is refused before it is opened, as the C runtime would open none ("Permission
// denied"); a device (CON, NUL) once open.
Error openOriginal(const std::string &path, File &file, bool &regular)
{
    file = -1;
    const std::wstring name = wide(path);
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    regular = attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY);
    if (!regular)
        return {};
    _doserrno = 0;
    file = ::_wopen(name.c_str(), _O_RDONLY | _O_BINARY);
    if (file < 0)
        return openError(path);
    struct _stat64 status;
    regular = ::GetFileType(handleOf(file)) == FILE_TYPE_DISK && ::_fstat64(file, &status) == 0
        && (status.st_mode & _S_IFREG);
    return {};
}

// Hidden from Explorer until copyAccess() gives it the original's attributes; with the
// right to be given the original's access list.
Error createNew(const std::string &path, File &file)
{
    const std::wstring name = wide(path);
    const auto create = [&](DWORD access) {
        return ::CreateFileW(name.c_str(), access, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN,
                             nullptr);
    };
    HANDLE handle = create(GENERIC_WRITE | WRITE_DAC);
    // A share may grant no right to the access list; copyAccess() then says so, if it matters.
    if (handle == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_ACCESS_DENIED)
        handle = create(GENERIC_WRITE);
    if (handle == INVALID_HANDLE_VALUE)
        return lastError();
    file = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (file >= 0)
        return {};
    ::CloseHandle(handle);
    return errnoError(EMFILE);
}

// What Windows keeps when it replaces a file itself (ReplaceFileW): the security descriptor's
// access list, the attributes, the creation time. The archive attribute says "changed since
// the last backup", and the file is about to change: it is set whatever it was. The owner
// stays ours: giving another needs a privilege, as chown does.
Error copyAccess(File from, File to)
{
    const HANDLE original = handleOf(from);
    const HANDLE copy = handleOf(to);
    PACL accessList = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // FAT and exFAT (a USB stick) keep no access lists.
    DWORD volumeFlags = 0;
    const bool accessLists =
        !::GetVolumeInformationByHandleW(original, nullptr, 0, nullptr, nullptr, &volumeFlags,
                                         nullptr, 0)
        || (volumeFlags & FILE_PERSISTENT_ACLS);
    DWORD code = accessLists ? ::GetSecurityInfo(original, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                                 nullptr, nullptr, &accessList, nullptr, &descriptor)
                             : ERROR_SUCCESS;
    if (code == ERROR_SUCCESS && descriptor) {
        SECURITY_DESCRIPTOR_CONTROL control = 0;
        DWORD revision;
        ::GetSecurityDescriptorControl(descriptor, &control, &revision);
        // Unprotected, the inherited entries come from the folder, which is the original's.
        code = ::SetSecurityInfo(copy, SE_FILE_OBJECT,
                                 DACL_SECURITY_INFORMATION
                                     | (control & SE_DACL_PROTECTED
                                            ? PROTECTED_DACL_SECURITY_INFORMATION
                                            : UNPROTECTED_DACL_SECURITY_INFORMATION),
                                 nullptr, nullptr, accessList, nullptr);
        ::LocalFree(descriptor);
    }
    if (code != ERROR_SUCCESS)
        return Error{errnoOf(code), code};
    FILE_BASIC_INFO originalInfo;
    if (!::GetFileInformationByHandleEx(original, FileBasicInfo, &originalInfo,
                                        sizeof originalInfo))
        return lastError();
    constexpr DWORD kKept = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN
        | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    FILE_BASIC_INFO info{}; // times of 0 stay as they are
    info.CreationTime = originalInfo.CreationTime;
    info.FileAttributes = (originalInfo.FileAttributes & kKept) | FILE_ATTRIBUTE_ARCHIVE;
    // A read-only attribute binds only handles opened after it: ours still writes.
    return ::SetFileInformationByHandle(copy, FileBasicInfo, &info, sizeof info) ? Error{}
                                                                                  : lastError();
}

Error syncAndClose(File file)
{
    _doserrno = 0;
    const Error synced = ::_commit(file) == 0 ? Error{} : runtimeError();
    _doserrno = 0;
    return ::_close(file) == 0 ? synced : runtimeError();
}

namespace {

// Windows replaces or deletes no read-only file, where a Unix folder's rights alone decide:
// `path` without that attribute while `change` runs, and with it again if that failed.
template<typename Change>
Error evenIfReadOnly(const std::wstring &path, Change change)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    const bool readOnly =
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
    if (readOnly && !::SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY))
        return lastError();
    if (change())
        return {};
    const Error error = lastError();
    if (readOnly)
        ::SetFileAttributesW(path.c_str(), attributes);
    return error;
}

} // namespace

// A copy under the unused name `scratch`, renamed over `backup`: an older backup is replaced
// at once, and only by a whole copy.
Error keepAs(const std::string &original, const std::string &scratch, const std::string &backup)
{
    if (!::CopyFileW(wide(original).c_str(), wide(scratch).c_str(), TRUE))
        return lastError();
    const Error error = replace(scratch, backup);
    if (error)
        remove(scratch);
    return error;
}

Error replace(const std::string &from, const std::string &to)
{
    const std::wstring source = wide(from);
    const std::wstring target = wide(to);
    return evenIfReadOnly(target, [&] {
        return ::MoveFileExW(source.c_str(), target.c_str(),
                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    });
}

void remove(const std::string &path)
{
    const std::wstring name = wide(path);
    evenIfReadOnly(name, [&] { return ::DeleteFileW(name.c_str()); });
}

} // namespace cistic::cli::os
