#include "app/StartUp.h"

#include "accompaniment/DefaultTune.h"
#include "accompaniment/VolumeSlider.h"
#include "form/FormIds.h"
#include "keyboard/DeviceSelection.h"
#include "keyboard/KeyArrays.h"
#include "keyboard/KeyboardBuilder.h"
#include "keyboard/MidiPlay.h"
#include "platform/files/OwnRegularFile.h"
#include "platform/files/ReplaceFile.h"
#include "platform/ui/Ui.h"
#include "resources/Resources.h"

namespace app {

using namespace form;

std::string tempTunePath() { return ui::tempFolder() + "/苍海一声笑.mid"; }

bool writeDefaultTune(const std::string& path)
{
    return files::replaceFile(path, resources::embeddedTune()) == files::ReplaceResult::Written;
}

void onMainWindowCreated()
{
    const bool tuneWritten = writeDefaultTune(tempTunePath());
    keyboard::fillSelectionLists();
    keyboard::buildKeyboard();
    // The slider's position is handed over as if the mouse had been released there.
    accompaniment::onVolumeSliderReleased(ui::readInt(滑块条1, ui::slider::Position), 0, 0);
    // When this start could not write the tune (a read-only folder, a full disk), what stands under the
    // name is opened only when it is the user's own regular file, such as the tune an earlier start
    // wrote; another user's file, a link, a FIFO or a device is not: the player then has nothing and
    // ▲ stays silent.
    if (tuneWritten || files::isOwnRegularFile(tempTunePath()))
        accompaniment::openDefaultAccompaniment(tempTunePath());
    ui::enableVisualStyle(1);
}

void onMainWindowDestroyed()
{
    accompaniment::closeAccompaniment();
    keyboard::closeMidiOutput();
}

void releaseKeyArrays()
{
    keyboard::keyWidgets.release();
    keyboard::degreeLabels.release();
}

} // namespace app
