#pragma once
// What sounds the keyboard's notes and plays the accompaniment on this system; made on the GUI thread.

#include "platform/audio/AudioOutput.h"
#include "platform/media/MediaService.h"
#include "platform/midi/MidiOutputs.h"

#include <memory>

namespace app {

// The keyboard's MIDI output devices. On Linux the program's own synthesizer comes first, rendering into
// `keyboardSound` (null on a machine without sound: it is then listed but cannot be opened, and the keys
// play silently until another device is chosen), then the system's ports; on Windows the system's
// devices, its own GS synthesizer among them. `keyboardSound` must outlive the devices.
[[nodiscard]] std::unique_ptr<midi::MidiOutputs> keyboardDevices(audio::AudioOutput* keyboardSound);

// The accompaniment's media service: on Linux the program's own engine, mixed into `accompanimentSound`
// (null: it keeps time silently); on Windows the system's Media Control Interface.
[[nodiscard]] std::unique_ptr<media::MediaService> accompanimentService(audio::AudioOutput* accompanimentSound);

} // namespace app
