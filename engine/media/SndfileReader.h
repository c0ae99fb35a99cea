#pragma once
// An audio file of any format libsndfile reads but MPEG (wav, flac, ogg, ...), read as stereo float
// frames; opened on the GUI thread, then used by one thread at a time (its streaming worker).

#include "engine/media/AudioFileReader.h"
#include "platform/files/WatchedFile.h"

#include <memory>
#include <vector>

// libsndfile's types, declared as its header declares them, which only the reader's source includes.
typedef struct sf_private_tag SNDFILE;
struct SF_INFO;

namespace media {

class SndfileReader final : public AudioFileReader {
public:
    // Takes `sf`, opened on `file`, whatever the outcome. Null when it holds no sound it can play.
    [[nodiscard]] static std::unique_ptr<SndfileReader> open(SNDFILE* sf, const SF_INFO& info, files::WatchedFile file);
    ~SndfileReader() override;

    bool seek(int64_t frame) override;
    [[nodiscard]] int64_t read(float* out, int64_t count) override;

private:
    SndfileReader(SNDFILE* sf, files::WatchedFile file);

    [[nodiscard]] int64_t countFrames(int64_t claimed);
    [[nodiscard]] bool frameExists(int64_t frame);

    SNDFILE* m_file;
    files::WatchedFile m_watched; // the same file as libsndfile's, kept to notice changes to it
    int m_channels = 0;
    int64_t m_next = 0; // the frame the next read starts at
    bool m_changed = false;
    std::vector<float> m_scratch; // interleaved source channels, for files of more than two
};

} // namespace media
