// The keys and numbered-notation labels as start-up builds them, and how their captions look.

#include "keyboard/KeyCaption.h"
#include "tests/keyboard/KeyboardFixture.h"

#include <QImage>

#include <gtest/gtest.h>

#include <set>

namespace keyboard_testing {
namespace {

using keyboard::degreeLabels;
using keyboard::keyWidgets;

// One row per key: its slot in keyWidgets, the tag and full-width caption character it must carry,
// the note it keeps in its gradient border width, and its left edge in pixels.
struct KeyRow {
    int slot;
    const char* tag;
    const char* character;
    int note;
    int left;
};

// Slots 1-21 white, 22-36 black.
constexpr KeyRow kKeys[] = {
    {1, "Z", "Ｚ", 49, 176}, {2, "X", "Ｘ", 51, 200}, {3, "C", "Ｃ", 53, 224}, {4, "V", "Ｖ", 54, 248},
    {5, "B", "Ｂ", 56, 272}, {6, "N", "Ｎ", 58, 296}, {7, "M", "Ｍ", 59, 320}, {8, "S", "Ｓ", 61, 344},
    {9, "D", "Ｄ", 63, 368}, {10, "F", "Ｆ", 65, 392}, {11, "G", "Ｇ", 66, 416}, {12, "H", "Ｈ", 68, 440},
    {13, "J", "Ｊ", 70, 464}, {14, "K", "Ｋ", 71, 488}, {15, "E", "Ｅ", 73, 512}, {16, "R", "Ｒ", 75, 536},
    {17, "T", "Ｔ", 77, 560}, {18, "Y", "Ｙ", 78, 584}, {19, "U", "Ｕ", 80, 608}, {20, "I", "Ｉ", 82, 632},
    {21, "O", "Ｏ", 83, 656},
    {22, "A", "Ａ", 48, 190}, {23, "Q", "Ｑ", 50, 214}, {24, "W", "Ｗ", 52, 238}, {25, "1", "１", 55, 286},
    {26, "2", "２", 57, 310}, {27, "3", "３", 60, 358}, {28, "4", "４", 62, 382}, {29, "5", "５", 64, 406},
    {30, "6", "６", 67, 454}, {31, "7", "７", 69, 478}, {32, "8", "８", 72, 526}, {33, "9", "９", 74, 550},
    {34, "0", "０", 76, 574}, {35, "P", "Ｐ", 79, 622}, {36, "L", "Ｌ", 81, 646},
};

const std::string kDot = "・";
const char* const kDigits[] = {"１", "２", "３", "４", "５", "６", "７"};

class KeyboardBuild : public KeyboardFixture {};

TEST_F(KeyboardBuild, KeysCarryTheirTagCaptionNoteAndPlace)
{
    start();
    std::set<int> notes;
    for (const KeyRow& row : kKeys) {
        SCOPED_TRACE(row.tag);
        const ui::ComponentRef key = keyWidgets[row.slot];
        // Slots 1 to 21 are the white keys and 22 to 36 the black ones, so one comparison picks
        // the caption, size and colours every check below expects.
        const bool white = row.slot <= 21;
        EXPECT_EQ(ui::readText(key, ui::Tag), row.tag);
        EXPECT_EQ(ui::readText(key, ui::label::Caption),
                  std::string(white ? "\r\n\r\n\r\n\r\n\r\n\r\n" : "\r\n\r\n") + row.character);
        EXPECT_EQ(ui::readInt(key, ui::label::GradientBorderWidth), row.note);
        // White keys step by 24 pixels from 176 (152 + 24 × slot, so slot 3 is at 224); each black
        // key stands 14 pixels right of a white key's edge, e.g. A at 190 between Z at 176 and X
        // at 200.
        EXPECT_EQ(ui::readInt(key, ui::Left), row.left);
        EXPECT_EQ(ui::readInt(key, ui::Top), 528);
        EXPECT_EQ(ui::readInt(key, ui::Width), white ? 24 : 20);
        EXPECT_EQ(ui::readInt(key, ui::Height), white ? 96 : 48);
        EXPECT_EQ(ui::readInt(key, ui::Visible), 1);
        // A gradient mode of 0 marks a key that is not held; the fixture's held() reads this same
        // property.
        EXPECT_EQ(ui::readInt(key, ui::label::GradientMode), 0);
        notes.insert(row.note);
    }
    // Thirty-six different notes from 48 to 83 fill exactly 83 − 48 + 1 values, so each note in
    // that range belongs to exactly one key.
    EXPECT_EQ(notes.size(), 36u);
    EXPECT_EQ(*notes.begin(), 48);
    EXPECT_EQ(*notes.rbegin(), 83);
    // The three template labels stay hidden once the keys are built.
    for (ui::ComponentRef templ : {form::标签1, form::标签2, form::标签3})
        EXPECT_EQ(ui::readInt(templ, ui::Visible), 0);
}

TEST_F(KeyboardBuild, NotationLabelsStandUnderTheWhiteKeys)
{
    start();
    for (int k = 1; k <= 21; ++k) {
        SCOPED_TRACE(k);
        const ui::ComponentRef label = degreeLabels[k];
        // The seven digits repeat every seven labels, e.g. k = 9 gives (9 − 1) % 7 = 1, the digit
        // "２".
        const std::string digit = kDigits[(k - 1) % 7];
        // Labels 1 to 7 carry the dot on the line below the digit, 8 to 14 carry none, and 15 to
        // 21 carry it in front of the digit.
        const std::string caption = k <= 7    ? "\r\n" + digit + "\r\n" + kDot
                                    : k <= 14 ? "\r\n" + digit + "\r\n\r\n"
                                              : kDot + digit + "\r\n\r\n";
        EXPECT_EQ(ui::readText(label, ui::label::Caption), caption);
        // Each label sits 2 pixels right of its white key's left edge (152 + 24k), e.g. k = 1 at
        // 178 under the key at 176.
        EXPECT_EQ(ui::readInt(label, ui::Left), 154 + 24 * k);
        EXPECT_EQ(ui::readInt(label, ui::Top), 624);
        EXPECT_EQ(ui::readInt(label, ui::Visible), 1);
    }
}

// Pixel rows of a grabbed label that hold text: rows with a pixel unlike the background, inside the border.
std::vector<int> inkRows(const QImage& image, QColor background, int border)
{
    std::vector<int> rows;
    // Only the area inside the border is scanned, and row numbers count from its top, so the
    // border's own colour never counts as ink.
    for (int y = border; y < image.height() - border; ++y)
        for (int x = border; x < image.width() - border; ++x)
            if (image.pixelColor(x, y) != background) {
                rows.push_back(y - border);
                break;
            }
    return rows;
}

// Runs of consecutive rows: one per drawn text line.
std::vector<std::pair<int, int>> runsOf(const std::vector<int>& rows)
{
    std::vector<std::pair<int, int>> runs;
    for (int y : rows) {
        // A row right after the current run extends it; any gap starts a new one, e.g. rows 3, 4,
        // 5, 9 give (3, 5) and (9, 9).
        if (!runs.empty() && runs.back().second + 1 == y)
            runs.back().second = y;
        else
            runs.emplace_back(y, y);
    }
    return runs;
}

TEST_F(KeyboardBuild, KeyCharactersStandInTheLowerPartOfTheirKeys)
{
    start();
    // Lines advance by the font's 12 pixels: a white key's character starts on its seventh line, a black
    // key's on its third (a tail like Ｑ's may reach below).
    for (const KeyRow& row : kKeys) {
        SCOPED_TRACE(row.tag);
        const bool white = row.slot <= 21;
        const QImage image = widgetOf(keyWidgets[row.slot])->grab().toImage();
        // White keys are drawn on white and black keys on grey 96; a border of 1 skips the key's
        // outline.
        const auto runs = runsOf(inkRows(image, white ? QColor(255, 255, 255) : QColor(96, 96, 96), 1));
        // Blank caption lines draw nothing, so the character must make the only run.
        ASSERT_EQ(runs.size(), 1u);
        // Six lines of 12 pixels put a white key's character at row 72; two lines put a black
        // key's at 24.
        const int lineTop = white ? 72 : 24;
        EXPECT_GE(runs[0].first, lineTop);
        EXPECT_LT(runs[0].first, lineTop + 12);
    }
}

TEST_F(KeyboardBuild, OctaveDotsStandBelowNoneOrAboveTheDigit)
{
    start();
    for (int k = 1; k <= 21; ++k) {
        SCOPED_TRACE(k);
        const QImage image = widgetOf(degreeLabels[k])->grab().toImage();
        // The labels have no border, so the whole grab is scanned against their background colour.
        const auto runs = runsOf(inkRows(image, QColor(0, 136, 255), 0));
        // The digit is on the second line (rows 12-23); the dot is on its own line below or above.
        const size_t digitRun = k >= 15 ? 1 : 0;
        // Labels 8 to 14 have no dot, so only the digit draws.
        ASSERT_EQ(runs.size(), k >= 8 && k <= 14 ? 1u : 2u);
        EXPECT_GE(runs[digitRun].first, 12);
        EXPECT_LT(runs[digitRun].second, 24);
        if (k <= 7) {
            EXPECT_GE(runs[1].first, 24) << "dot below";
        }
        if (k >= 15) {
            EXPECT_LT(runs[0].second, 12) << "dot above";
        }
    }
}

TEST(KeyCaption, FullWidthCoversExclamationToRightBrace)
{
    // Each character from ! to } becomes its full-width form, e.g. "Z" becomes "Ｚ".
    EXPECT_EQ(keyboard::fullWidth("!1Z}"), "！１Ｚ｝");
    EXPECT_EQ(keyboard::fullWidth(" ~\r\n"), " ~\r\n") << "outside ! to } nothing changes";
    EXPECT_EQ(keyboard::fullWidth(""), "");
}

} // namespace
} // namespace keyboard_testing
