// Windows sounds both through the system's own services, which mix into its sound themselves, so the
// program's audio outputs are not needed.

#include "app/SoundDevices.h"

#include "platform/media/mci/MciService.h"

namespace app {

std::unique_ptr<midi::MidiOutputs> keyboardDevices(audio::AudioOutput*)
{
    return midi::createSystemPorts();
}

std::unique_ptr<media::MediaService> accompanimentService(audio::AudioOutput*)
{
    return std::make_unique<media::MciService>();
}

} // namespace app
