// SPDX-License-Identifier: MIT

#include "windows_console.h"

#include <windows.h>

#include <cstring>
#include <cwchar>

// `cistic-cli strip *.txt` in cmd.exe or PowerShell: on Windows the shell hands the pattern
// over as it is, and each program expands it. With this the C runtime does so before main(),
// as for other console tools: a pattern that matches nothing stays as it is (and is then
// reported as a missing file). With the UTF-8 code page from the manifest, names with Czech
// letters come out whole. (An MSVC build links setargv.obj instead.)
extern "C" int _dowildcard;
int _dowildcard = -1;

namespace cistic::cli::windows {
namespace {

std::string toUtf8(const wchar_t *text, int length)
{
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, length, result.data(), size, nullptr, nullptr);
    return result;
}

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

// One file is one identifier on one volume.
struct FileIdentity
{
    unsigned long long volume = 0;
    FILE_ID_128 id{};
};

bool identify(HANDLE handle, FileIdentity &identity)
{
    // The 128-bit identifier where the system has it (Windows 8 and later, Wine), else the
    // older 64-bit index. An identifier of 0 is none.
    const FILE_ID_128 none{};
    FILE_ID_INFO info;
    if (::GetFileInformationByHandleEx(handle, FileIdInfo, &info, sizeof info)) {
        identity.volume = info.VolumeSerialNumber;
        identity.id = info.FileId;
        return std::memcmp(&identity.id, &none, sizeof none) != 0;
    }
    BY_HANDLE_FILE_INFORMATION old;
    if (!::GetFileInformationByHandle(handle, &old)
        || (old.nFileIndexHigh | old.nFileIndexLow) == 0)
        return false;
    identity.volume = old.dwVolumeSerialNumber;
    const unsigned long long index =
        (static_cast<unsigned long long>(old.nFileIndexHigh) << 32) | old.nFileIndexLow;
    std::memcpy(identity.id.Identifier, &index, sizeof index);
    return true;
}

} // namespace

bool identify(void *handle, unsigned long long &volume, unsigned char *id)
{
    FileIdentity identity;
    if (!identify(static_cast<HANDLE>(handle), identity))
        return false;
    volume = identity.volume;
    std::memcpy(id, &identity.id, sizeof identity.id);
    return true;
}

std::string errorText(unsigned long code)
{
    wchar_t *text = nullptr;
    // Language 0: the user's language, else the system's, else English.
    const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER
                                              | FORMAT_MESSAGE_FROM_SYSTEM
                                              | FORMAT_MESSAGE_IGNORE_INSERTS,
                                          nullptr, code, 0, reinterpret_cast<LPWSTR>(&text), 0,
                                          nullptr);
    if (length == 0)
        return "chyba systému " + std::to_string(code);
    std::wstring_view message(text, length);
    while (!message.empty() && std::wcschr(L"\r\n .", message.back()))
        message.remove_suffix(1);
    std::string result = toUtf8(message.data(), static_cast<int>(message.size()));
    ::LocalFree(text);
    return result;
}

bool maySameFile(void *input, void *output)
{
    // Pipes, consoles and NUL cannot be read back; only a file on disk can.
    if (::GetFileType(input) != FILE_TYPE_DISK || ::GetFileType(output) != FILE_TYPE_DISK)
        return false;
    FileIdentity in;
    FileIdentity out;
    if (identify(input, in) && identify(output, out)) {
        // A volume serial of 0 says nothing: under Wine a file that a Unix shell opened (`>>
        // g.txt`) has one, while the same file opened here has the real one. The identifier
        // alone then decides, erring towards "the same file".
        return (in.volume == out.volume || in.volume == 0 || out.volume == 0)
            && std::memcmp(&in.id, &out.id, sizeof in.id) == 0;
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

} // namespace cistic::cli::windows
