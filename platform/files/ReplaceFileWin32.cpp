// Windows: a new file written beside the name, then moved over it in one step. A reparse point under
// the name (a symbolic link or junction someone put into the shared temporary folder) is refused.

#include "platform/files/ReplaceFile.h"

#include "platform/text/win32/WideText.h"

#include <windows.h>

#include <string>

namespace files {
namespace {

bool writeAll(HANDLE file, std::span<const std::uint8_t> bytes)
{
    while (!bytes.empty()) {
        const DWORD chunk = bytes.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(bytes.size());
        DWORD written = 0;
        if (!WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0)
            return false;
        bytes = bytes.subspan(written);
    }
    return true;
}

} // namespace

ReplaceResult replaceFile(const std::string& path, std::span<const std::uint8_t> bytes)
{
    const std::wstring target = text::toWide(path);
    // The folder listing tells of the entry itself, a link included, never of what it points to.
    WIN32_FIND_DATAW existing = {};
    if (HANDLE found = FindFirstFileW(target.c_str(), &existing); found != INVALID_HANDLE_VALUE) {
        FindClose(found);
        if (existing.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY))
            return ReplaceResult::Refused;
    }

    const size_t separator = target.find_last_of(L"\\/");
    const std::wstring folder = separator == std::wstring::npos ? std::wstring() : target.substr(0, separator + 1);
    const std::wstring name = separator == std::wstring::npos ? target : target.substr(separator + 1);
    // CREATE_NEW never opens what already stands under a name; a clash just tries the next name.
    std::wstring temporary;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (unsigned attempt = 0; attempt < 16 && file == INVALID_HANDLE_VALUE; ++attempt) {
        temporary = folder + L"." + name + L"." + std::to_wstring(GetCurrentProcessId()) + L"." +
                    std::to_wstring(GetTickCount() + attempt);
        file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            return ReplaceResult::Failed;
    }
    if (file == INVALID_HANDLE_VALUE)
        return ReplaceResult::Failed;
    const bool written = writeAll(file, bytes);
    const bool closed = CloseHandle(file) != 0;
    // The move replaces the entry itself, never what a link there would point to.
    if (!written || !closed || !MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        DeleteFileW(temporary.c_str());
        return ReplaceResult::Failed;
    }
    return ReplaceResult::Written;
}

} // namespace files
