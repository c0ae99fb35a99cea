#pragma once
// An MPEG audio file (layer III, and layers I and II) decoded through libmpg123 as stereo float frames at
// the rate of its first frame; opened on the GUI thread, then used by one thread at a time (its
// streaming worker).

#include "engine/media/AudioFileReader.h"
#include "platform/files/WatchedFile.h"

#include <memory>
#include <vector>

struct mpg123_handle_struct;

namespace media {

// The decoder's output format is fixed at the first frame: frames of another channel mode or rate later
// in the stream (files joined one after the other) are converted to it and play on. The length is
// counted frame by frame at the open, so that it holds for files without a VBR header and for joined
// ones, and seeks are placed by that count. The stream ends before a frame of another layer (junk that
// looks like a header) and before frames the decoder would get wrong (free-format layers I and II,
// whose allocation tables libmpg123 picks from the bitrate index).
class Mp3Reader final : public AudioFileReader {
public:
    // Null when the file starts with no frame that plays.
    [[nodiscard]] static std::unique_ptr<Mp3Reader> open(files::WatchedFile file);
    ~Mp3Reader() override;

    bool seek(int64_t frame) override;
    [[nodiscard]] int64_t read(float* out, int64_t count) override;

private:
    // MPEG frames in a row that give the same number of samples at the same rate: one for almost every
    // file, one more at each change of rate or MPEG version.
    struct Segment {
        int64_t frame = 0;  // the first MPEG frame
        int64_t sample = 0; // the output frame it starts at
        int samples = 0;    // each frame's, at `rate`
        long rate = 0;
    };

    explicit Mp3Reader(files::WatchedFile file);

    [[nodiscard]] bool start(bool gapless);
    // Fills m_segments; the number of MPEG frames that play.
    [[nodiscard]] int64_t countFrames();
    [[nodiscard]] int64_t startOf(const Segment& s, int64_t frame) const;
    [[nodiscard]] bool plays(int layer, int64_t samples) const { return samples > 0 && layer == m_layer; }
    [[nodiscard]] bool decodeFrame();

    files::WatchedFile m_file;
    mpg123_handle_struct* m_handle = nullptr;
    int m_layer = 0;
    std::vector<Segment> m_segments;
    int64_t m_next = 0;                // the frame the next read starts at
    int64_t m_skip = 0;                // decoded frames to drop before it, after a seek into an MPEG frame
    const float* m_pending = nullptr;  // decoded frames not yet read, in the decoder's buffer
    int64_t m_pendingFrames = 0;
    bool m_ended = false;              // the decoder has nothing more until the next seek
    bool m_changed = false;
};

} // namespace media
