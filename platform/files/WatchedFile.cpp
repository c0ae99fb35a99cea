/*
 * Holds a descriptor opened once, plus a snapshot of device, inode, size and modification time
 * taken at open; isAt compares the name's current device and inode with the snapshot, and
 * unchanged retakes all four through the descriptor and compares them. The move operations hand
 * the descriptor over and leave -1 behind, which the destructor skips.
 */
#include "platform/files/WatchedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace files {

bool WatchedFile::identify(int fd, Identity& id)
{
    struct stat st{};
    if (fstat(fd, &st) != 0)
        return false;
    // Nanoseconds since the epoch: 2 s and 5 ns give 2 × 10^9 + 5 = 2,000,000,005.
    id = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), static_cast<int64_t>(st.st_size),
          int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec};
    return true;
}

std::optional<WatchedFile> WatchedFile::open(const std::string& path)
{
    WatchedFile f;
    f.m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (f.m_fd < 0)
        return std::nullopt;
    struct stat st{};
    // On these failures f's destructor closes the descriptor already opened.
    if (fstat(f.m_fd, &st) != 0 || !S_ISREG(st.st_mode) || !identify(f.m_fd, f.m_identity))
        return std::nullopt;
    return f;
}

WatchedFile::~WatchedFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

WatchedFile::WatchedFile(WatchedFile&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_identity(other.m_identity)
{
}

WatchedFile& WatchedFile::operator=(WatchedFile&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_identity = other.m_identity;
    }
    return *this;
}

bool WatchedFile::isAt(const std::string& path) const
{
    struct stat named{};
    // stat follows a link, as the open did, so a link to the held file still counts as it.
    return stat(path.c_str(), &named) == 0 && static_cast<uint64_t>(named.st_ino) == m_identity.inode &&
           static_cast<uint64_t>(named.st_dev) == m_identity.device;
}

bool WatchedFile::unchanged() const
{
    Identity now;
    return identify(m_fd, now) && now == m_identity;
}

} // namespace files
