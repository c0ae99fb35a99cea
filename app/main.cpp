// The program's entry: prepares the run time and the key arrays, loads the main window, runs it.

#include "accompaniment/MediaPlayer.h"
#include "app/MainForm.h"
#include "app/SoundDevices.h"
#include "app/StartUp.h"
#include "keyboard/KeyArrays.h"
#include "keyboard/MidiPlay.h"
#include "platform/ui/Ui.h"

int main(int argc, char** argv)
{
    if (ui::initialise(argc, argv) != ui::StartResult::Ok)
        return 1;
    keyboard::keyWidgets.allocate();
    keyboard::degreeLabels.allocate();
    ui::registerExitRoutine(app::releaseKeyArrays);
    // Each is null on a machine without sound (and on Windows, whose services mix their own sound): see
    // SoundDevices.h for what the devices do without one.
    const std::unique_ptr<audio::AudioOutput> keyboardSound = audio::openOutput(audio::OutputRole::Keyboard);
    const std::unique_ptr<audio::AudioOutput> accompanimentSound = audio::openOutput(audio::OutputRole::Accompaniment);
    keyboard::MIDI演奏.attach(app::keyboardDevices(keyboardSound.get()));
    accompaniment::媒体播放1.attach(app::accompanimentService(accompanimentSound.get()));
    ui::loadWindow(app::mainForm());
    const int result = ui::runEventLoop();
    // The devices go before the output their synthesizer renders into.
    keyboard::detachOutputs();
    accompaniment::媒体播放1.attach(nullptr);
    return result;
}
