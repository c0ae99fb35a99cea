// What stands under the tune's name when the program could not write it: only the user's own regular
// file may be opened.

#include "platform/files/OwnRegularFile.h"
#include "tests/support/Skip.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr uid_t kOtherUser = 65534;   // nobody

// One case: `what` labels it in SCOPED_TRACE, `place` builds the entry under `name` (given `own`,
// an existing regular file of the user's, for links to point at) and `usable` is the answer
// isOwnRegularFile must give.
struct Entry {
    const char* what;
    std::function<void(const fs::path& name, const fs::path& own)> place;
    bool usable;
};

class OwnRegularFile : public ::testing::Test {
protected:
    // Puts each entry under the tune's name in turn, beside a file of the user's own, and asks.
    void check(const std::vector<Entry>& entries)
    {
        const fs::path name = m_dir / "苍海一声笑.mid";
        const fs::path own = m_dir / "own.mid";
        // Written once before the loop, so each link case points at a real regular file of the
        // user's own and only the link itself can be what is refused.
        std::ofstream(own, std::ios::binary) << "MThd";
        for (const Entry& e : entries) {
            SCOPED_TRACE(e.what);
            std::error_code ignored;
            // Clears whatever the previous case left: remove_all takes a folder with its contents
            // and a link without touching what it points at, so `own` survives; the error code
            // keeps an absent name from throwing.
            fs::remove_all(name, ignored);
            e.place(name, own);
            EXPECT_EQ(files::isOwnRegularFile(name.string()), e.usable);
        }
    }

    testsupport::TempFolder m_dir{"own-file"};
};

TEST_F(OwnRegularFile, OnlyTheUsersOwnRegularFileIsUsable)
{
    check({
        {"the user's own file", [](const fs::path& name, const fs::path&) { std::ofstream(name) << "MThd"; }, true},
        {"the user's own read-only file",
         [](const fs::path& name, const fs::path&) {
             std::ofstream(name) << "MThd";
             // Removing this file for the next case needs write access to the folder only, so the
             // owner-only read mode does not block remove_all.
             fs::permissions(name, fs::perms::owner_read);
         },
         true},
        {"the user's own empty file", [](const fs::path& name, const fs::path&) { std::ofstream{name}; }, true},
        {"nothing", [](const fs::path&, const fs::path&) {}, false},
        {"a link to the user's own file", [](const fs::path& name, const fs::path& own) { fs::create_symlink(own, name); }, false},
        {"a link to nothing",
         [](const fs::path& name, const fs::path& own) { fs::create_symlink(own.parent_path() / "absent", name); }, false},
        {"a folder", [](const fs::path& name, const fs::path&) { fs::create_directory(name); }, false},
        // Opened for reading without a writer, a FIFO would hold the program up.
        {"a FIFO", [](const fs::path& name, const fs::path&) { ASSERT_EQ(mkfifo(name.c_str(), 0600), 0); }, false},
    });
}

TEST_F(OwnRegularFile, AnotherUsersFileOrADeviceIsNot)
{
    // Making a character device with mknod and giving a file away with chown both need root, so
    // without it the test is skipped.
    if (geteuid() != 0)
        PIANO_SKIP_WITHOUT("root, to make a device and hand a file to another user");
    check({
        {"a device",
         [](const fs::path& name, const fs::path&) { ASSERT_EQ(mknod(name.c_str(), S_IFCHR | 0600, makedev(1, 3)), 0); },
         false},
        {"another user's file",
         [](const fs::path& name, const fs::path&) {
             std::ofstream(name) << "MThd";
             // A failing ASSERT_EQ returns only from this lambda; check still asks
             // isOwnRegularFile and reports this entry's own expectation as well.
             ASSERT_EQ(chown(name.c_str(), kOtherUser, kOtherUser), 0);
         },
         false},
    });
}

} // namespace
