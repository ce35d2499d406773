// SPDX-License-Identifier: MIT
// The seam's Windows side: the C runtime's descriptors over the system's handles, names in
// UTF-8 (the program's code page, from its manifest) and UTF-16 for the system's wide calls,
// error texts in the user's language, the Czech texts built in.

#include "system.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

// `cistic-cli strip *.txt` in cmd.exe or PowerShell: on Windows the shell hands the pattern
// over as it is, and each program expands it. With this the C runtime does so before main(),
// as for other console tools: a pattern that matches nothing stays as it is (and is then
// reported as a missing file). With the UTF-8 code page from the manifest, names with Czech
// letters come out whole. (An MSVC build links setargv.obj instead.)
extern "C" int _dowildcard;
int _dowildcard = -1;

namespace cistic::cli::os {
namespace {

// ---- Errors ----

// The one table from the system's errors to the tool's: what the logic tests, and what the
// C runtime would have said. The system's code stays with it for the text.
int errnoOf(DWORD code)
{
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_NOT_SAME_DEVICE:
        return EXDEV;
    case ERROR_INVALID_HANDLE:
        return EBADF;
    case ERROR_NO_DATA:
    case ERROR_BROKEN_PIPE:
    case ERROR_PIPE_NOT_CONNECTED: // what Wine says
        return EPIPE;
    default:
        return EIO;
    }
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

std::string toUtf8(const wchar_t *text, int length)
{
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, length, result.data(), size, nullptr, nullptr);
    return result;
}

std::wstring wide(const std::string &utf8)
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

// ---- Console and language ----

UINT originalConsoleOutputCodePage = 0;

void restoreConsoleOutputCodePage()
{
    ::SetConsoleOutputCP(originalConsoleOutputCodePage);
}

bool isConsole(DWORD standardHandle)
{
    DWORD mode;
    return ::GetConsoleMode(::GetStdHandle(standardHandle), &mode);
}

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

} // namespace

std::string errorText(Error error)
{
    // The C runtime knows only English texts for its errno values; the system's own code
    // has one in the user's language.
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
    // Our texts are UTF-8; a console shows its own code page (437, 852) unless told. The
    // console outlives us, so it gets its code page back for the programs after us.
    if (isConsole(STD_OUTPUT_HANDLE) || isConsole(STD_ERROR_HANDLE)) {
        originalConsoleOutputCodePage = ::GetConsoleOutputCP();
        if (originalConsoleOutputCodePage != CP_UTF8 && ::SetConsoleOutputCP(CP_UTF8))
            std::atexit(restoreConsoleOutputCodePage);
    }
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
    converted = utf8; // the program's code page is UTF-8
    return true;
}

bool namesAreUtf8()
{
    return true;
}

const char *const kPathSeparators = "/\\";

Error openForReading(const std::string &path, File &file)
{
    _doserrno = 0;
    file = ::_open(path.c_str(), _O_RDONLY | _O_BINARY);
    if (file >= 0)
        return {};
    // A wildcard pattern that matched nothing reaches us as it was typed; no file has such a
    // name, and "missing" says so better than the system's "invalid name".
    if (_doserrno == ERROR_INVALID_NAME && std::strpbrk(path.c_str(), "*?"))
        return Error{ENOENT, ERROR_FILE_NOT_FOUND};
    return runtimeError();
}

void close(File file)
{
    ::_close(file);
}

Error read(File file, char *buffer, std::size_t size, std::size_t &got)
{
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

// Symbolic links are not followed; the file is replaced with MoveFileExW, which keeps no
// owner or security of the original beyond its folder's.
Error followLinks(const std::string &path, std::string &target)
{
    target = path;
    return {};
}

Error openOriginal(const std::string &path, File &file, bool &regular)
{
    _doserrno = 0;
    file = ::_wopen(wide(path).c_str(), _O_RDONLY | _O_BINARY);
    regular = true;
    if (file < 0)
        return runtimeError();
    struct _stat64 status;
    regular = ::_fstat64(file, &status) == 0 && (status.st_mode & _S_IFREG);
    return {};
}

Error createNew(const std::string &path, File &file)
{
    _doserrno = 0;
    file = ::_wopen(wide(path).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY,
                    _S_IREAD | _S_IWRITE);
    return file < 0 ? runtimeError() : Error{};
}

Error copyAccess(File, File)
{
    return {};
}

Error syncAndClose(File file)
{
    _doserrno = 0;
    const Error synced = ::_commit(file) == 0 ? Error{} : runtimeError();
    _doserrno = 0;
    return ::_close(file) == 0 ? synced : runtimeError();
}

Error keepAs(const std::string &original, const std::string &, const std::string &backup)
{
    return ::CopyFileW(wide(original).c_str(), wide(backup).c_str(), FALSE) ? Error{}
                                                                            : lastError();
}

Error replace(const std::string &from, const std::string &to)
{
    return ::MoveFileExW(wide(from).c_str(), wide(to).c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
        ? Error{}
        : lastError();
}

void remove(const std::string &path)
{
    ::_wunlink(wide(path).c_str());
}

} // namespace cistic::cli::os
