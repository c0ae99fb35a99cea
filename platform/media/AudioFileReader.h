#pragma once
// An audio file opened through libsndfile and read as stereo float frames; opened on the GUI thread,
// then used by one thread at a time (its streaming worker).

#include <sndfile.h>

#include <cstdint>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace media {

class AudioFileReader {
public:
    // Any format libsndfile reads (wav, mp3, flac, ogg, ...). Null when the file cannot be opened,
    // is not decodable audio, or holds no sound at all.
    [[nodiscard]] static std::unique_ptr<AudioFileReader> open(const std::string& path);
    ~AudioFileReader();
    AudioFileReader(const AudioFileReader&) = delete;
    AudioFileReader& operator=(const AudioFileReader&) = delete;

    [[nodiscard]] int sampleRate() const { return m_rate; }
    // Frames of the file: libsndfile's count, or where that count overstates what an mp3 holds (a
    // damaged or cut file), the last frame that can really be decoded.
    [[nodiscard]] int64_t frames() const { return m_frames; }
    [[nodiscard]] int64_t lengthMs() const { return m_frames * 1000 / m_rate; }

    // Moves to `frame` (clamped to 0..frames()); false when the decoder cannot go there.
    bool seek(int64_t frame);
    // Reads up to `count` frames into `out` (2 × count floats, left and right); fewer at the end.
    // Returns 0 at the end, on a read error, and once the file has changed on disk since it was
    // opened (cut short or written over), so that playback ends rather than decoding foreign data.
    // A file deleted or renamed while open reads on: the open descriptor keeps its data.
    [[nodiscard]] int64_t read(float* out, int64_t count);

private:
    struct Identity {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        int64_t modifiedNs = 0;
        bool operator==(const Identity&) const = default;
    };
    [[nodiscard]] static bool identify(int fd, Identity& id);
    [[nodiscard]] bool unchanged() const;
    [[nodiscard]] int64_t countFrames(int64_t claimed);
    [[nodiscard]] bool frameExists(int64_t frame);

    AudioFileReader() = default;

    SNDFILE* m_file = nullptr;
    int m_fd = -1; // the same file as libsndfile's, kept to notice changes to it
    Identity m_identity;
    int m_channels = 0;
    int m_rate = 0;
    int64_t m_frames = 0;
    int64_t m_next = 0; // the frame the next read starts at
    bool m_changed = false;
    std::vector<float> m_scratch; // interleaved source channels, for files of more than two
};

} // namespace media
