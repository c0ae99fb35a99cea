// Windows: the module's own file name, in a buffer that grows until it holds a path of any length.

#include "platform/files/ProgramFolder.h"

#include "platform/text/win32/WideText.h"

#include <windows.h>

#include <vector>

namespace files {

std::string programFolder()
{
    // The longest path the system takes, with its \\?\ prefix.
    constexpr DWORD kLongest = 32768;
    std::vector<wchar_t> name(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (length == 0)
            return {};
        if (length < name.size()) {
            std::wstring path(name.data(), length);
            const size_t separator = path.find_last_of(L"\\/");
            if (separator == std::wstring::npos)
                return {};
            return text::fromWide(path.substr(0, separator + 1));
        }
        if (name.size() >= kLongest)
            return {};
        name.resize(std::min<size_t>(name.size() * 2, kLongest));
    }
}

} // namespace files
