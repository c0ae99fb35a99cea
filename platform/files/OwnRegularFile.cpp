#include "platform/files/OwnRegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace files {

bool isOwnRegularFile(const std::string& path)
{
    // The entry itself first, never what a link points to: a FIFO or a device is not even opened (a
    // device may act on being opened).
    struct stat entry {};
    if (::lstat(path.c_str(), &entry) != 0 || !S_ISREG(entry.st_mode) || entry.st_uid != ::geteuid())
        return false;
    // The name may have been given to something else since; what is opened here is what counts.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat opened {};
    const bool own = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == ::geteuid() &&
                     opened.st_dev == entry.st_dev && opened.st_ino == entry.st_ino;
    ::close(fd);
    return own;
}

} // namespace files
