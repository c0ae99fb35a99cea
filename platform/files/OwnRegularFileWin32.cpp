// Windows: the temporary folder lies in the user's profile, where no other ordinary user may put
// anything, so what is checked is the kind of what the name leads to.

#include "platform/files/OwnRegularFile.h"

#include "platform/text/win32/WideText.h"

#include <windows.h>

namespace files {

bool isOwnRegularFile(const std::string& path)
{
    // A reparse point (a symbolic link or junction) is opened as itself, not followed; a folder does
    // not open without backup semantics.
    HANDLE file = CreateFileW(text::toWide(path).c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info = {};
    const bool regular = GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info) &&
                         !(info.dwFileAttributes &
                           (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE));
    CloseHandle(file);
    return regular;
}

} // namespace files
