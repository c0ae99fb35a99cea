#pragma once
// How the program's sound streams present themselves to the system's mixer; constants, any thread.

#include "platform/audio/AudioOutput.h"

namespace audio {

inline constexpr const char* kApplicationName = "电脑钢琴";
inline constexpr const char* kApplicationId = "diannao-gangqin";
// The icon's name in the desktop's icon theme, as installed with the program.
inline constexpr const char* kIconName = "diannao-gangqin";

// The stream's own name beside the program's in the mixer.
constexpr const char* streamName(OutputRole role)
{
    return role == OutputRole::Keyboard ? "键盘" : "伴奏";
}

// The sound server's media roles: notes played live are production, the accompaniment is music.
constexpr const char* mediaRole(OutputRole role)
{
    return role == OutputRole::Keyboard ? "production" : "music";
}

// The same roles as PipeWire spells them for its own streams.
constexpr const char* pipeWireMediaRole(OutputRole role)
{
    return role == OutputRole::Keyboard ? "Production" : "Music";
}

} // namespace audio
