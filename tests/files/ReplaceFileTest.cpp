// Replacing a file in a shared folder: links, other users' entries, a full file system and writers
// that race each other.

#include "platform/files/ReplaceFile.h"
#include "tests/support/ReadFile.h"
#include "tests/support/Skip.h"

#include <gtest/gtest.h>

#include <barrier>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <grp.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using files::ReplaceResult;

constexpr uid_t kOtherUser = 65534;   // nobody

std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

void writeFile(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Runs `work` in a child process as the user `uid` and returns its exit code.
int runAs(uid_t uid, const std::function<int()>& work)
{
    const pid_t child = fork();
    if (child == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(uid) != 0 || setuid(uid) != 0)
            _exit(100);
        _exit(work());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 101;
}

class ReplaceFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "replace-file-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        m_path = m_dir / "苍海一声笑.mid";
    }
    void TearDown() override
    {
        if (m_mounted)
            umount2(m_dir.c_str(), MNT_DETACH);
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }

    ReplaceResult replace(const std::string& text) { return files::replaceFile(m_path.string(), bytesOf(text)); }

    fs::path m_dir;
    fs::path m_path;
    bool m_mounted = false;
};

TEST_F(ReplaceFile, PutsTheBytesUnderTheNameAndLeavesNothingElse)
{
    EXPECT_EQ(replace("MThd new"), ReplaceResult::Written);
    EXPECT_EQ(testsupport::readText(m_path), "MThd new");
    EXPECT_EQ(namesIn(m_dir), std::vector<std::string>{"苍海一声笑.mid"});
    EXPECT_EQ(fs::status(m_path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

// What stands under the name beforehand: each must end up as the new file, the file or link it
// points at untouched.
TEST_F(ReplaceFile, ReplacesTheUsersOwnEntriesWithoutWritingIntoThem)
{
    const fs::path victim = m_dir / "victim";
    struct Case {
        const char* what;
        std::function<void()> place;
    } cases[] = {
        {"a longer file from an earlier run", [&] { writeFile(m_path, std::string(50000, 'x')); }},
        {"a link to another file", [&] { fs::create_symlink(victim, m_path); }},
        {"a link to nothing", [&] { fs::create_symlink(m_dir / "absent", m_path); }},
        {"a hard link to another file", [&] { fs::create_hard_link(victim, m_path); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(m_path);
        writeFile(victim, "victim's own data");
        c.place();
        EXPECT_EQ(replace("MThd tune"), ReplaceResult::Written);
        EXPECT_FALSE(fs::is_symlink(m_path));
        EXPECT_EQ(testsupport::readText(m_path), "MThd tune");
        EXPECT_EQ(testsupport::readText(victim), "victim's own data");
        EXPECT_FALSE(fs::exists(m_dir / "absent"));
    }
}

TEST_F(ReplaceFile, LeavesAnotherUsersLinkOrFileAlone)
{
    if (geteuid() != 0)
        PIANO_SKIP_WITHOUT("root, to hand a file to another user");
    const fs::path victim = m_dir / "victim";
    for (const bool link : {true, false}) {
        SCOPED_TRACE(link ? "link" : "file");
        fs::remove(m_path);
        writeFile(victim, "victim's own data");
        if (link)
            fs::create_symlink(victim, m_path);
        else
            writeFile(m_path, "someone else's file");
        ASSERT_EQ(lchown(m_path.c_str(), kOtherUser, kOtherUser), 0);
        EXPECT_EQ(replace("MThd tune"), ReplaceResult::Refused);
        EXPECT_EQ(fs::is_symlink(m_path), link);
        EXPECT_EQ(testsupport::readText(victim), "victim's own data");
        EXPECT_EQ(testsupport::readText(m_path), link ? "victim's own data" : "someone else's file");
        EXPECT_EQ(namesIn(m_dir), (std::vector<std::string>{"victim", "苍海一声笑.mid"}));
    }
}

// An ordinary user in a shared folder with the sticky bit, as /tmp is: another user planted a link to
// the user's own file. Written through, the link would destroy that file.
TEST_F(ReplaceFile, AnOrdinaryUserInASharedFolderKeepsHisFileAndReplacesHisOwnTune)
{
    if (geteuid() != 0)
        PIANO_SKIP_WITHOUT("root, to act as two users");
    ASSERT_EQ(chmod(m_dir.c_str(), 01777), 0);
    const fs::path victim = m_dir / "users-own-file";
    writeFile(victim, "user's own data");
    ASSERT_EQ(chown(victim.c_str(), kOtherUser, kOtherUser), 0);
    fs::create_symlink(victim, m_path);   // planted by root, the "other" user here

    const auto writeTune = [this] { return static_cast<int>(replace("MThd tune")); };
    EXPECT_EQ(runAs(kOtherUser, writeTune), static_cast<int>(ReplaceResult::Refused));
    EXPECT_EQ(testsupport::readText(victim), "user's own data");
    EXPECT_TRUE(fs::is_symlink(m_path));

    // The same user's own tune from an earlier run is replaced.
    fs::remove(m_path);
    writeFile(m_path, std::string(50000, 'x'));
    ASSERT_EQ(chown(m_path.c_str(), kOtherUser, kOtherUser), 0);
    EXPECT_EQ(runAs(kOtherUser, writeTune), static_cast<int>(ReplaceResult::Written));
    EXPECT_EQ(testsupport::readText(m_path), "MThd tune");
}

TEST_F(ReplaceFile, FailsWithoutATraceWhenTheFolderIsMissing)
{
    m_path = m_dir / "missing" / "苍海一声笑.mid";
    EXPECT_EQ(replace("MThd tune"), ReplaceResult::Failed);
    EXPECT_TRUE(namesIn(m_dir).empty());
}

// A full file system: the earlier tune stays whole (a truncate-and-write would have left part of the
// new one), and no half-written file is left beside it.
TEST_F(ReplaceFile, AFullFileSystemKeepsTheEarlierFileWhole)
{
    if (geteuid() != 0 || mount("tmpfs", m_dir.c_str(), "tmpfs", 0, "size=64k") != 0)
        PIANO_SKIP_WITHOUT("root, to mount a small file system");
    m_mounted = true;
    const std::string earlier(10000, 'e');
    writeFile(m_path, earlier);
    {
        std::ofstream filler(m_dir / "filler", std::ios::binary);
        const std::string block(4096, 'f');
        while (filler.write(block.data(), block.size()) && filler.flush()) {
        }
    }
    EXPECT_EQ(replace(std::string(18000, 'n')), ReplaceResult::Failed);
    EXPECT_EQ(testsupport::readText(m_path), earlier);
    EXPECT_EQ(namesIn(m_dir), (std::vector<std::string>{"filler", "苍海一声笑.mid"}));
}

// Two programs starting at the same moment: whatever a reader opens meanwhile, and what stands at the
// end, is one writer's complete file, never a mix or a part.
TEST_F(ReplaceFile, WritersAtOnceLeaveOneCompleteFile)
{
    const std::string first(300000, 'a');
    const std::string second(100000, 'b');
    std::atomic<bool> writing{true};
    std::atomic<int> partial{0};
    std::thread reader([&] {
        while (writing) {
            const std::string seen = testsupport::readText(m_path);
            if (!seen.empty() && seen != first && seen != second)
                ++partial;
        }
    });
    for (int round = 0; round < 30; ++round) {
        std::barrier start(2);
        std::thread one([&] { start.arrive_and_wait(); EXPECT_EQ(replace(first), ReplaceResult::Written); });
        std::thread two([&] { start.arrive_and_wait(); EXPECT_EQ(replace(second), ReplaceResult::Written); });
        one.join();
        two.join();
        const std::string final = testsupport::readText(m_path);
        EXPECT_TRUE(final == first || final == second) << "round " << round << ": " << final.size() << " bytes";
    }
    writing = false;
    reader.join();
    EXPECT_EQ(partial, 0);
    EXPECT_EQ(namesIn(m_dir), std::vector<std::string>{"苍海一声笑.mid"});
}

} // namespace
