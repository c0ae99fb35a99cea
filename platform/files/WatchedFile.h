#pragma once
// A regular file held open by its descriptor, and whether it is still the file that was opened; used by
// one thread at a time (the GUI thread opens it, then its reader's streaming worker reads it).

#include <cstdint>
#include <optional>
#include <string>

namespace files {

class WatchedFile {
public:
    // Nothing when the path does not name a regular file that can be read.
    [[nodiscard]] static std::optional<WatchedFile> open(const std::string& path);
    ~WatchedFile();
    WatchedFile(WatchedFile&& other) noexcept;
    WatchedFile& operator=(WatchedFile&& other) noexcept;
    WatchedFile(const WatchedFile&) = delete;
    WatchedFile& operator=(const WatchedFile&) = delete;

    [[nodiscard]] int descriptor() const { return m_fd; }
    [[nodiscard]] int64_t size() const { return m_identity.size; }
    // Whether `path` still names the file held open: a file swapped in between two opens of the
    // same name is not the same file.
    [[nodiscard]] bool isAt(const std::string& path) const;
    // False once the file has been cut short or written over since it was opened; a file deleted or
    // renamed while open stays unchanged, since the descriptor keeps its data.
    [[nodiscard]] bool unchanged() const;

private:
    struct Identity {
        uint64_t device = 0;
        uint64_t inode = 0;
        int64_t size = 0;
        int64_t modifiedNs = 0;
        bool operator==(const Identity&) const = default;
    };
    [[nodiscard]] static bool identify(int fd, Identity& id);

    WatchedFile() = default;

    int m_fd = -1;
    Identity m_identity;
};

} // namespace files
