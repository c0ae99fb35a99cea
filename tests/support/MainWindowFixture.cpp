/*
 * Starts the UI toolkit once per process, then gives each test a fresh folder, which TMPDIR also
 * names, and allocates the keyboard's widget and label arrays. TearDown destroys all windows
 * before releasing those arrays, then removes the folder. loadWindow stays apart from SetUp, so a
 * test chooses when the main form loads.
 */
#include "tests/support/MainWindowFixture.h"

#include "app/MainForm.h"
#include "keyboard/KeyArrays.h"
#include "platform/ui/Ui.h"

#include <stdlib.h>

#include <cstdlib>
#include <string>

namespace testing_support {

void startToolkit()
{
    // argc and argv are static so that they outlive the call; `started` is set on the first call
    // only, and each later test asserts that same result.
    static int argc = 1;
    static char name[] = "piano-test";
    static char* argv[] = {name, nullptr};
    static const bool started = ui::initialise(argc, argv) == ui::StartResult::Ok;
    ASSERT_TRUE(started);
}

void MainWindowFixture::SetUp()
{
    startToolkit();
    // Tests move TMPDIR about; every test's folder lies in the one the process started with.
    static const std::filesystem::path base = std::filesystem::temp_directory_path();
    std::string pattern = (base / "piano-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_tempDir = pattern;
    // Code under test that writes temporary files then writes into this test's folder, which
    // TearDown removes.
    setenv("TMPDIR", m_tempDir.c_str(), 1);
    keyboard::keyWidgets.allocate();
    keyboard::degreeLabels.allocate();
}

void MainWindowFixture::loadWindow() { ui::loadWindow(app::mainForm()); }

void MainWindowFixture::TearDown()
{
    ui::destroyAllWindows();
    keyboard::keyWidgets.release();
    keyboard::degreeLabels.release();
    std::error_code ignored;
    std::filesystem::remove_all(m_tempDir, ignored);
}

} // namespace testing_support
