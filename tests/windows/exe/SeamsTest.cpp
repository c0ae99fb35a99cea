// The Windows side of the program's seams, checked under Wine: the temp tune written by Win32 calls
// (never through a link), the temp folder, file names after a backslash, the keypad's key codes, the
// program's own folder (where the SoundFont lies beside it).

#include "platform/files/ProgramFolder.h"
#include "platform/files/ReplaceFile.h"
#include "platform/text/FileName.h"
#include "platform/ui/Ui.h"
#include "platform/ui/win32/KeyCodes.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> bytesOf(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string utf8(const fs::path& p)
{
    const std::u8string s = p.u8string();
    return std::string(s.begin(), s.end());
}

class WindowsTempTune : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = fs::temp_directory_path() / ("piano-seams-" + std::to_string(GetCurrentProcessId()));
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
    }
    void TearDown() override { fs::remove_all(m_folder); }

    std::vector<fs::path> entries() const
    {
        std::vector<fs::path> found;
        for (const auto& e : fs::directory_iterator(m_folder))
            found.push_back(e.path().filename());
        return found;
    }

    fs::path m_folder;
    const std::vector<uint8_t> m_tune{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1};
};

// The program asks for the tune at the temp folder, which ends with a backslash, then "/苍海一声笑.mid".
TEST_F(WindowsTempTune, WritesAndReplacesTheTuneUnderItsNameWithNothingLeftBeside)
{
    const std::string folder = ui::tempFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '\\');

    const std::string asked = utf8(m_folder) + "\\/苍海一声笑.mid";   // the doubled separator is harmless
    const fs::path tune = m_folder / u8"苍海一声笑.mid";
    std::ofstream(tune, std::ios::binary) << "an older, longer file from an earlier run";
    ASSERT_EQ(files::replaceFile(asked, m_tune), files::ReplaceResult::Written);
    EXPECT_EQ(bytesOf(tune), m_tune);
    EXPECT_EQ(entries(), std::vector<fs::path>{u8"苍海一声笑.mid"});
}

TEST_F(WindowsTempTune, ALinkUnderTheNameIsNeverWrittenThrough)
{
    const fs::path target = m_folder / "elsewhere.txt";
    std::ofstream(target, std::ios::binary) << "someone else's file";
    const fs::path link = m_folder / u8"苍海一声笑.mid";
    if (!CreateSymbolicLinkW(link.c_str(), target.c_str(), 0))
        GTEST_SKIP() << "this system makes no symbolic links here";
    const files::ReplaceResult result = files::replaceFile(utf8(link), m_tune);
    const std::string kept(reinterpret_cast<const char*>(bytesOf(target).data()), bytesOf(target).size());
    EXPECT_EQ(kept, "someone else's file");
    // Windows lists the link as a reparse point, which is refused. Wine lists it as the file it points
    // to; the move then replaces the link itself, never writing through it.
    if (result == files::ReplaceResult::Written)
        EXPECT_EQ(bytesOf(link), m_tune);
    else
        EXPECT_EQ(result, files::ReplaceResult::Refused);
}

TEST_F(WindowsTempTune, AMissingFolderFailsAndLeavesNothing)
{
    const fs::path missing = m_folder / "missing" / u8"苍海一声笑.mid";
    EXPECT_EQ(files::replaceFile(utf8(missing), m_tune), files::ReplaceResult::Failed);
    EXPECT_TRUE(entries().empty());
}

TEST(WindowsFileNames, TheNameIsWhatFollowsTheLastSeparator)
{
    const struct {
        const char* path;
        const char* name;
    } cases[] = {
        {"C:\\music\\苍海一声笑 伴奏.mp3", "苍海一声笑 伴奏.mp3"},
        {"C:\\users\\me\\Temp\\/苍海一声笑.mid", "苍海一声笑.mid"},
        {"Z:/tmp/score.gif", "score.gif"},
        {"score.bmp", "score.bmp"},
        {"C:\\folder\\", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text::fileNameOf(c.path), c.name) << c.path;
}

// The keypad's digits, minus, point and slash are the main block's keys; every other code is the system's.
TEST(WindowsKeyCodes, TheKeypadCountsAsTheMainBlock)
{
    const struct {
        WPARAM message;
        int core;
    } cases[] = {
        {VK_NUMPAD0, '0'}, {VK_NUMPAD5, '5'}, {VK_NUMPAD9, '9'}, {VK_SUBTRACT, 0xBD}, {VK_DECIMAL, 0xBE},
        {VK_DIVIDE, 0xBF}, {VK_MULTIPLY, VK_MULTIPLY}, {VK_ADD, VK_ADD}, {'Z', 'Z'}, {'0', '0'},
        {VK_OEM_MINUS, 0xBD}, {VK_ESCAPE, 0x1B}, {VK_TAB, 0x09}, {VK_F1, 0x70},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ui::win32::virtualKeyFor(c.message), c.core) << "virtual key " << c.message;
}

// A copy of this test program in a folder whose name is Chinese with a space, run with
// PIANO_PRINT_PROGRAM_FOLDER naming a file, writes what programFolder() says there (this same test is
// then the child): the copy's folder, separator included.
TEST(WindowsProgramFolder, IsTheFolderTheProgramWasStartedFromWhateverItsName)
{
    wchar_t out[MAX_PATH] = {};
    if (GetEnvironmentVariableW(L"PIANO_PRINT_PROGRAM_FOLDER", out, MAX_PATH) > 0) {
        std::ofstream(fs::path(out), std::ios::binary) << files::programFolder();
        return;
    }
    wchar_t self[MAX_PATH] = {};
    ASSERT_GT(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
    const fs::path folder =
        fs::temp_directory_path() / (L"\u7535\u8111 \u94A2\u7434 " + std::to_wstring(GetCurrentProcessId()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path copy = folder / "seams.exe", said = folder / "said.txt";
    ASSERT_TRUE(CopyFileW(self, copy.c_str(), FALSE));
    SetEnvironmentVariableW(L"PIANO_PRINT_PROGRAM_FOLDER", said.c_str());
    std::wstring command = L"\"" + copy.wstring() + L"\" --gtest_filter=WindowsProgramFolder.*";
    STARTUPINFOW start = {};
    start.cb = sizeof start;
    PROCESS_INFORMATION child = {};
    const BOOL started = CreateProcessW(copy.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                        &start, &child);
    SetEnvironmentVariableW(L"PIANO_PRINT_PROGRAM_FOLDER", nullptr);
    ASSERT_TRUE(started);
    WaitForSingleObject(child.hProcess, INFINITE);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    const std::vector<uint8_t> bytes = bytesOf(said);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), utf8(folder) + "\\");
    fs::remove_all(folder);
}

} // namespace
