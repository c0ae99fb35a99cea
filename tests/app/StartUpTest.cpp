// Start-up's temporary tune against a hostile, read-only or full temporary folder, with the real media
// engine pulled offline: the program starts either way, and ▲ plays the tune this start wrote, or else
// the user's own regular file that stands under the name, and nothing else.

#include "accompaniment/MediaPlayer.h"
#include "accompaniment/Transport.h"
#include "app/StartUp.h"
#include "engine/media/MediaEngine.h"
#include "form/FormIds.h"
#include "platform/audio/OfflineOutput.h"
#include "platform/ui/qt/QtView.h"
#include "resources/Resources.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/ReadFile.h"
#include "tests/support/Skip.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using accompaniment::媒体播放1;
namespace fs = std::filesystem;

constexpr int kRate = 48000;
constexpr int kBuffer = 256;

class StartUp : public testing_support::MainWindowFixture {
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        媒体播放1.attach(media::createMediaEngine(&m_output));
    }

    void TearDown() override
    {
        if (m_mounted)
            umount2(m_tempDir.c_str(), MNT_DETACH);
        MainWindowFixture::TearDown();
        媒体播放1.attach(nullptr);
    }

    // Presses ▲ and renders a second of what the device would play; returns its RMS level.
    double playOneSecond()
    {
        accompaniment::onPlayClicked();
        std::vector<float> block(size_t(kBuffer) * 2);
        double sum = 0;
        const int blocks = kRate / kBuffer;
        for (int i = 0; i < blocks; ++i) {
            m_output.pull(block.data(), kBuffer);
            for (float s : block)
                sum += double(s) * s;
        }
        return std::sqrt(sum / (double(blocks) * kBuffer * 2));
    }

    bool windowShown() { return ui::qt::widgetOf(form::主窗口)->isVisible(); }

    audio::OfflineOutput m_output{kRate, kBuffer};
    bool m_mounted = false;
};

TEST_F(StartUp, TheTuneItWroteIsHeardOnPlay)
{
    loadWindow();
    const auto tune = resources::embeddedTune();
    EXPECT_EQ(testsupport::readText(app::tempTunePath()), std::string(tune.begin(), tune.end()));
    EXPECT_GT(playOneSecond(), 0.001);
}

TEST_F(StartUp, AFullTemporaryFileSystemStartsTheProgramWithASilentPlay)
{
    if (geteuid() != 0 || mount("tmpfs", m_tempDir.c_str(), "tmpfs", 0, "size=64k") != 0)
        PIANO_SKIP_WITHOUT("root, to mount a small file system");
    m_mounted = true;
    // Room for the first 4 KiB of the tune only: a start that wrote what fitted would play a part.
    std::ofstream(m_tempDir / "filler", std::ios::binary) << std::string(60 * 1024, 'f');
    loadWindow();
    EXPECT_TRUE(windowShown());
    EXPECT_FALSE(fs::exists(app::tempTunePath()));
    EXPECT_EQ(playOneSecond(), 0.0);
}

// Someone else's link under the tune's name in a shared folder: it is neither written through nor
// opened, and ▲ is silent.
TEST_F(StartUp, AnotherUsersLinkIsNeitherWrittenThroughNorPlayed)
{
    if (geteuid() != 0)
        PIANO_SKIP_WITHOUT("root, to hand a link to another user");
    const fs::path victim = m_tempDir / "victim.mid";
    const auto tune = resources::embeddedTune();
    // A playable file, so that a start that opened the link would be heard.
    std::ofstream(victim, std::ios::binary).write(reinterpret_cast<const char*>(tune.data()), 4000);
    fs::create_symlink(victim, app::tempTunePath());
    ASSERT_EQ(lchown(app::tempTunePath().c_str(), 65534, 65534), 0);
    loadWindow();
    EXPECT_TRUE(windowShown());
    EXPECT_EQ(fs::file_size(victim), 4000u);
    EXPECT_EQ(playOneSecond(), 0.0);
}

// What stands under the tune's name in a folder that this start cannot write to (or, where it can,
// the user's own read-only tune), and whether ▲ is then heard.
struct Existing {
    const char* what;
    std::function<void(const fs::path& tune)> place;
    bool readOnlyFolder;
    bool heard;
    bool needsRoot = false;   // to hand a file to another user
};

void PrintTo(const Existing& c, std::ostream* os) { *os << c.what; }

void writeTune(const fs::path& path)
{
    const auto tune = resources::embeddedTune();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(tune.data()), std::streamsize(tune.size()));
}

class ExistingTune : public StartUp, public testing::WithParamInterface<Existing> {};

TEST_P(ExistingTune, PlaysOnlyTheUsersOwnRegularFile)
{
    const Existing& c = GetParam();
    // Root writes anywhere whatever the modes say: a file system mounted read-only stops it too.
    const bool root = geteuid() == 0;
    if (c.needsRoot && !root)
        PIANO_SKIP_WITHOUT("root, to hand a file to another user");
    if (root) {
        ASSERT_EQ(mount("tmpfs", m_tempDir.c_str(), "tmpfs", 0, "size=1m"), 0);
        m_mounted = true;
    }
    const fs::path tune = app::tempTunePath();
    c.place(tune);
    if (c.readOnlyFolder) {
        if (root)
            ASSERT_EQ(mount("tmpfs", m_tempDir.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr), 0);
        else
            fs::permissions(m_tempDir, fs::perms::owner_read | fs::perms::owner_exec);
    }
    loadWindow();
    if (!root)
        fs::permissions(m_tempDir, fs::perms::owner_all);   // for the clean-up
    EXPECT_TRUE(windowShown());
    if (c.heard)
        EXPECT_GT(playOneSecond(), 0.001);
    else
        EXPECT_EQ(playOneSecond(), 0.0);
}

const Existing kExisting[] = {
    {"OwnTuneInAReadOnlyFolder", writeTune, true, true},
    {"OwnReadOnlyTuneInAWritableFolder",
     [](const fs::path& tune) {
         writeTune(tune);
         fs::permissions(tune, fs::perms::owner_read);
     },
     false, true},
    {"LinkToTheUsersOwnTune",
     [](const fs::path& tune) {
         writeTune(tune.parent_path() / "own.mid");
         fs::create_symlink(tune.parent_path() / "own.mid", tune);
     },
     true, false},
    {"Fifo", [](const fs::path& tune) { ASSERT_EQ(mkfifo(tune.c_str(), 0600), 0); }, true, false},
    {"AnotherUsersTune",
     [](const fs::path& tune) {
         writeTune(tune);
         ASSERT_EQ(chown(tune.c_str(), 65534, 65534), 0);
     },
     true, false, true},
};
INSTANTIATE_TEST_SUITE_P(UnderTheName, ExistingTune, testing::ValuesIn(kExisting),
                         [](const testing::TestParamInfo<Existing>& info) { return info.param.what; });

} // namespace
