/*
 * Builds the two sound devices outside Windows: synth::KeyboardOutputs over the keyboard's output,
 * and the media engine over the accompaniment's output.
 */
#include "app/SoundDevices.h"

#include "engine/media/MediaEngine.h"
#include "engine/synth/KeyboardOutputs.h"

namespace app {

std::unique_ptr<midi::MidiOutputs> keyboardDevices(audio::AudioOutput* keyboardSound)
{
    return synth::KeyboardOutputs::create(keyboardSound);
}

std::unique_ptr<media::MediaService> accompanimentService(audio::AudioOutput* accompanimentSound)
{
    return media::createMediaEngine(accompanimentSound);
}

} // namespace app
