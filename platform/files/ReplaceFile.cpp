#include "platform/files/ReplaceFile.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace files {

namespace {

bool writeAll(int fd, std::span<const std::uint8_t> bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes = bytes.subspan(static_cast<size_t>(written));
    }
    return true;
}

} // namespace

ReplaceResult replaceFile(const std::string& path, std::span<const std::uint8_t> bytes)
{
    // lstat looks at the entry itself, never at what a link points to.
    struct stat existing {};
    if (::lstat(path.c_str(), &existing) == 0 && existing.st_uid != ::geteuid())
        return ReplaceResult::Refused;

    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // mkstemp creates the file exclusively: it never opens anything that already stands there.
    std::string temporary = folder + "." + name + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return ReplaceResult::Failed;
    const bool written = writeAll(fd, bytes);
    // On file systems that allocate late, a full disk may first show when the file is closed.
    const bool closed = ::close(fd) == 0;
    // rename replaces the entry (a link included) as one step; in a folder with the sticky bit, as
    // shared temporary folders have, the system refuses it when someone else owns the entry by now.
    if (!written || !closed || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return ReplaceResult::Failed;
    }
    return ReplaceResult::Written;
}

} // namespace files
