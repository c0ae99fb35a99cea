// Loading a score picture through the open-file dialog into the real picture box.

#include "accompaniment/Transport.h"
#include "form/FormIds.h"
#include "platform/ui/PictureControl.h"
#include "platform/ui/Toolkit.h"
#include "platform/ui/Ui.h"
#include "resources/Resources.h"
#include "score/ScoreLoading.h"
#include "tests/support/MainWindowFixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>

namespace {

using Bytes = std::vector<uint8_t>;

// Each test starts with the fixture's fresh temporary folder and the main window already loaded.
class ScoreLoading : public testing_support::MainWindowFixture {
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        loadWindow();
    }

    void TearDown() override
    {
        // The scripted driver captures this fixture, so it is cleared before the fixture goes.
        ui::setDialogDriver({});
        MainWindowFixture::TearDown();
    }

    std::string write(const std::string& name, const Bytes& bytes)
    {
        // The name goes in through a u8string so that names such as 第一页.gif are taken as UTF-8;
        // the returned string joins the raw name with "/", as the scripted dialog hands it back.
        const std::filesystem::path path = m_tempDir / std::filesystem::path(std::u8string(name.begin(), name.end()));
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return m_tempDir.string() + "/" + name;
    }

    void scriptDialog(std::optional<std::string> chosen)
    {
        // Every dialog opened is recorded and answered with `chosen`; std::nullopt answers as a
        // cancel would.
        ui::setDialogDriver([this, chosen](const ui::DialogRequest& request) {
            m_requests.push_back(request);
            return chosen;
        });
    }

    static int framesShown()
    {
        // The frame count of the box's picture control, 0 when nothing in it decoded.
        return static_cast<ui::PictureControl&>(ui::Toolkit::instance().find(form::图片框1)).frameCount();
    }
    static std::string caption() { return ui::readText(form::按钮1, ui::button::Caption); }

    std::vector<ui::DialogRequest> m_requests;
};

Bytes storedScore()
{
    const auto score = resources::initialScore();
    return {score.begin(), score.end()};
}

TEST_F(ScoreLoading, TheBoxShowsWhatTheBytesHoldAndTheCaptionNamesTheFile)
{
    const Bytes gif = storedScore();
    // 20 bytes are the 19 of the header and colour table plus one, so no image follows; the PNG
    // case is only a signature and the start of its IHDR chunk.
    Bytes cutGif(gif.begin(), gif.begin() + 20);
    const Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    const struct {
        std::string name;
        Bytes bytes;
        bool shown;
    } cases[] = {
        {"第一页.gif", gif, true},
        {"score.jpg", gif, true},                 // the content decides, not the name
        {"a\\b.gif", gif, true},                  // a backslash is part of a name here
        {"png named.jpg", png, false},
        {"cut.gif", cutGif, false},
        {"empty.bmp", {}, false},
        {"乐谱 ☃ 𝄞.bmp", Bytes{'B', 'M', 1, 2}, false},
    };
    // For every case the box keeps the exact bytes, even ones it cannot show, and the button's
    // caption becomes the file's name.
    for (const auto& c : cases) {
        scriptDialog(write(c.name, c.bytes));
        score::onLoadScoreClicked();
        EXPECT_EQ(framesShown() > 0, c.shown) << c.name;
        EXPECT_EQ(ui::readBytes(form::图片框1, ui::picBox::Picture), c.bytes) << c.name;
        EXPECT_EQ(caption(), c.name);
    }
    ASSERT_FALSE(m_requests.empty());
    // Only the first request's filter is checked; every click here comes from the score button.
    EXPECT_EQ(m_requests[0].filter, "图片文件|*.bmp;*.jpg;*.gif");
}

TEST_F(ScoreLoading, ACancelKeepsPictureAndCaption)
{
    scriptDialog(write("第一页.gif", storedScore()));
    score::onLoadScoreClicked();
    scriptDialog(std::nullopt);
    score::onLoadScoreClicked();
    // The earlier load still shows its single frame.
    EXPECT_EQ(framesShown(), 1);
    EXPECT_EQ(caption(), "第一页.gif");
}

TEST_F(ScoreLoading, AFileThatCannotBeReadEmptiesTheBox)
{
    // Gone between the dialog and the read, or a folder: no bytes, and the name still shows.
    for (const std::string& path : {m_tempDir.string() + "/gone.gif", m_tempDir.string()}) {
        scriptDialog(path);
        score::onLoadScoreClicked();
        EXPECT_EQ(framesShown(), 0) << path;
        EXPECT_TRUE(ui::readBytes(form::图片框1, ui::picBox::Picture).empty());
    }
    // The last path was the folder itself, so its folder name is the caption.
    EXPECT_EQ(caption(), m_tempDir.filename().string());
}

TEST_F(ScoreLoading, TheDialogOpensWithThePathLastConfirmedForEitherButton)
{
    const std::string score = write("第一页.gif", storedScore());
    const std::string music = write("song.mid", {});
    scriptDialog(score);
    score::onLoadScoreClicked();
    scriptDialog(music);
    accompaniment::onLoadAccompanimentClicked();
    scriptDialog(std::nullopt);
    score::onLoadScoreClicked();
    // Three clicks give three requests: each opens at the path last confirmed by either button,
    // the first at none, while the filter follows the button clicked.
    ASSERT_EQ(m_requests.size(), 3u);
    EXPECT_EQ(m_requests[0].fileName, "");
    EXPECT_EQ(m_requests[1].fileName, score);
    EXPECT_EQ(m_requests[1].filter, "音乐文件|*.mp3;*.wav;*.mid");
    EXPECT_EQ(m_requests[2].fileName, music);
    EXPECT_EQ(m_requests[2].filter, "图片文件|*.bmp;*.jpg;*.gif");
}

TEST_F(ScoreLoading, ReadingRefusesWhatIsNoOrdinaryFileOrTooLarge)
{
    const auto big = m_tempDir / "big.bmp";
    {
        std::ofstream out(big, std::ios::binary);
        out.seekp(std::streamoff(score::kMaxFileBytes));   // one byte past the limit, sparse
        out.put('x');
    }
    EXPECT_TRUE(score::readWholeFile(big.string()).empty()) << "refused before anything is allocated";
    // An empty path reads as nothing at all.
    EXPECT_TRUE(score::readWholeFile("").empty());
    EXPECT_TRUE(score::readWholeFile("/dev/zero").empty()) << "a device never ends";
    // A folder reads as nothing too.
    EXPECT_TRUE(score::readWholeFile(m_tempDir.string()).empty());
}

} // namespace
