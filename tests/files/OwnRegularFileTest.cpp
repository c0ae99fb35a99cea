// What stands under the tune's name when the program could not write it: only the user's own regular
// file may be opened.

#include "platform/files/OwnRegularFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr uid_t kOtherUser = 65534;   // nobody

class OwnRegularFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "own-file-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        m_path = m_dir / "苍海一声笑.mid";
        m_own = m_dir / "own.mid";
        std::ofstream(m_own, std::ios::binary) << "MThd";
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }

    fs::path m_dir, m_path, m_own;
};

struct Entry {
    const char* what;
    std::function<void(const fs::path& name, const fs::path& own)> place;
    bool usable;
    bool needsRoot = false;
};

TEST_F(OwnRegularFile, OnlyTheUsersOwnRegularFileIsUsable)
{
    const Entry entries[] = {
        {"the user's own file", [](const fs::path& name, const fs::path&) { std::ofstream(name) << "MThd"; }, true},
        {"the user's own read-only file",
         [](const fs::path& name, const fs::path&) {
             std::ofstream(name) << "MThd";
             fs::permissions(name, fs::perms::owner_read);
         },
         true},
        {"the user's own empty file", [](const fs::path& name, const fs::path&) { std::ofstream{name}; }, true},
        {"nothing", [](const fs::path&, const fs::path&) {}, false},
        {"a link to the user's own file", [](const fs::path& name, const fs::path& own) { fs::create_symlink(own, name); }, false},
        {"a link to nothing", [](const fs::path& name, const fs::path& own) { fs::create_symlink(own.parent_path() / "absent", name); }, false},
        {"a folder", [](const fs::path& name, const fs::path&) { fs::create_directory(name); }, false},
        // Opened for reading without a writer, a FIFO would hold the program up.
        {"a FIFO", [](const fs::path& name, const fs::path&) { ASSERT_EQ(mkfifo(name.c_str(), 0600), 0); }, false},
        {"a device",
         [](const fs::path& name, const fs::path&) { ASSERT_EQ(mknod(name.c_str(), S_IFCHR | 0600, makedev(1, 3)), 0); },
         false, true},
        {"another user's file",
         [](const fs::path& name, const fs::path&) {
             std::ofstream(name) << "MThd";
             ASSERT_EQ(chown(name.c_str(), kOtherUser, kOtherUser), 0);
         },
         false, true},
    };
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.what);
        if (e.needsRoot && geteuid() != 0)
            continue;   // making a device or another user's file needs root
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
        e.place(m_path, m_own);
        EXPECT_EQ(files::isOwnRegularFile(m_path.string()), e.usable);
    }
}

} // namespace
