// Linux: the link the kernel keeps to the running executable.

#include "platform/files/ProgramFolder.h"

#include <filesystem>
#include <system_error>

namespace files {

std::string programFolder()
{
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || !program.has_parent_path())
        return {};
    std::string folder = program.parent_path().string();
    if (folder.back() != '/')
        folder += '/';
    return folder;
}

} // namespace files
