#pragma once
// What tests/windows/run.sh prepares for the tests that run under Wine: the recording MIDI driver's
// file and the folder of media files; read on the test's own thread.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace wine_test {

// The file the recording MIDI driver writes, or nothing outside the prepared prefix.
inline std::optional<std::filesystem::path> midiRecordFile()
{
    const char* record = std::getenv("PIANO_MIDI_RECORD");
    if (record == nullptr)
        return std::nullopt;
    return std::filesystem::path(record);
}

// The driver's lines so far: "open", "close" or the bytes of one message ("90 31 7f").
inline std::vector<std::string> recordedMidi(const std::filesystem::path& record)
{
    std::vector<std::string> lines;
    std::ifstream in(record);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

inline bool haveMediaFiles() { return std::getenv("PIANO_MEDIA_DIR") != nullptr; }

// A file of the media folder as a Windows path: tone440.wav, tone660.mp3 (4 s each), "苍海一声笑 伴奏.wav"
// (a copy of tone440.wav), "苍海一声笑.mid" (the default tune), not-audio.wav.
inline std::string mediaFile(const char* name)
{
    const char* dir = std::getenv("PIANO_MEDIA_DIR");
    return dir == nullptr ? std::string() : std::string(dir) + "\\" + name;
}

} // namespace wine_test
