#pragma once
// An audio file read as stereo float frames at its own rate; opened on the GUI thread, then used by one
// thread at a time (its streaming worker).

#include <cstdint>
#include <memory>
#include <string>

namespace media {

class AudioFileReader {
public:
    // MPEG audio (mp3, and layers I and II) through libmpg123, anything else libsndfile reads (wav,
    // flac, ogg, ...) through libsndfile. Null when the file cannot be opened, is not decodable audio,
    // or holds no sound at all.
    [[nodiscard]] static std::unique_ptr<AudioFileReader> open(const std::string& path);
    virtual ~AudioFileReader() = default;
    AudioFileReader(const AudioFileReader&) = delete;
    AudioFileReader& operator=(const AudioFileReader&) = delete;

    [[nodiscard]] int sampleRate() const { return m_rate; }
    // The frames that reads give from the start to the end, fixed at the open.
    [[nodiscard]] int64_t frames() const { return m_frames; }

    // Moves to `frame` (clamped to 0..frames()); false when the decoder cannot go there.
    virtual bool seek(int64_t frame) = 0;
    // Reads up to `count` frames into `out` (2 × count floats, left and right, each within -1..1);
    // fewer at the end. Returns 0 at the end, on a read error, and once the file has changed on disk
    // since it was opened (cut short or written over), so that playback ends rather than decoding
    // foreign data. A file deleted or renamed while open reads on: the open descriptor keeps its data.
    [[nodiscard]] virtual int64_t read(float* out, int64_t count) = 0;

protected:
    AudioFileReader() = default;

    // Decoders of lossy formats overshoot full scale, and float files may hold anything.
    [[nodiscard]] static float clean(float v) { return v == v ? (v < -1.0f ? -1.0f : v > 1.0f ? 1.0f : v) : 0.0f; }

    int m_rate = 0;
    int64_t m_frames = 0;
};

} // namespace media
