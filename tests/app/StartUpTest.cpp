// Start-up's temporary tune against a hostile or full temporary folder, with the real media engine
// pulled offline: the program starts either way, and ▲ plays only a tune this start wrote itself.

#include "accompaniment/MediaPlayer.h"
#include "accompaniment/Transport.h"
#include "form/FormIds.h"
#include "app/StartUp.h"
#include "platform/audio/OfflineOutput.h"
#include "platform/ui/qt/QtView.h"
#include "resources/Resources.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/Skip.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include <sys/mount.h>
#include <unistd.h>

namespace {

using accompaniment::媒体播放1;
namespace fs = std::filesystem;

constexpr int kRate = 48000;
constexpr int kBuffer = 256;

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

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
    EXPECT_EQ(readFile(app::tempTunePath()), std::string(tune.begin(), tune.end()));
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

} // namespace
