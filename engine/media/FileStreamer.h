#pragma once
// Reads an audio file ahead of playback into a small ring of chunks at the output rate, on a worker
// thread of its own; the GUI thread makes, seeks and destroys it, the audio thread reads the ring.

#include "engine/media/AudioFileReader.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct SRC_STATE_tag;

namespace media {

// The worker decodes and resamples (libsamplerate, windowed sinc) so that the audio thread only copies
// frames: no file I/O, decoding or allocation there, and it never waits for the worker. The ring holds
// about 1.4 s at 48 kHz; the audio thread wakes the worker when half of it has been played, so the
// worker runs about twice a second. A seek is a new run of chunks with a new ticket: the worker starts
// the run at once, the audio thread drops the chunks of older runs when it takes the seek over.
class FileStreamer {
public:
    static constexpr int kChunkFrames = 2048;
    static constexpr int kChunks = 32;

    struct Chunk {
        uint32_t ticket = 0;
        int frames = 0;    // frames held, kChunkFrames except in the run's last chunk
        bool last = false; // no chunk of this run follows: the file ends (or could not be read on)
        std::array<float, 2 * kChunkFrames> samples{}; // stereo, interleaved
    };

    // GUI thread. Starts the worker, which begins reading at the start of the file with ticket 1; unless
    // the file's rate differs from the output's and no converter can be made (see running()).
    FileStreamer(std::unique_ptr<AudioFileReader> reader, int outputRate);
    ~FileStreamer();
    FileStreamer(const FileStreamer&) = delete;
    FileStreamer& operator=(const FileStreamer&) = delete;

    [[nodiscard]] int sourceRate() const { return m_sourceRate; }
    [[nodiscard]] int outputRate() const { return m_outputRate; }
    [[nodiscard]] int64_t frames() const { return m_frames; }
    // Whether the worker runs: false when a converter was needed and could not be made, and the
    // streamer then gives no chunk at all.
    [[nodiscard]] bool running() const { return m_thread.joinable(); }

    // GUI thread. Abandons the run being read and starts one at source frame `frame`; its chunks carry
    // the ticket returned.
    [[nodiscard]] uint32_t request(int64_t frame);
    // GUI thread, for tests and benchmarks: returns once the worker has nothing left to do, its ring
    // full or its run read to the end.
    void waitUntilIdle() const;

    // Audio thread. The oldest chunk, or null when the ring is empty.
    [[nodiscard]] const Chunk* front() const noexcept;
    // Audio thread. Frees the oldest chunk.
    void pop() noexcept;
    // Audio thread, once the chunks of older runs are popped: whether at least `chunks` chunks of the run
    // `ticket` wait in the ring, or the whole run when it is shorter.
    [[nodiscard]] bool ready(uint32_t ticket, int chunks) const noexcept;

private:
    void run();
    void startRun(int64_t frame);
    void fill(Chunk& c);
    void wake() noexcept;

    std::unique_ptr<AudioFileReader> m_reader; // worker's
    const int m_sourceRate;
    const int m_outputRate;
    const int64_t m_frames;

    std::vector<Chunk> m_chunks;
    alignas(64) std::atomic<uint64_t> m_written{0}; // worker
    alignas(64) std::atomic<uint64_t> m_read{0};    // audio thread

    // The worker sleeps on m_wake until its value changes; the GUI thread (a request, the end) and the
    // audio thread (half the ring played) change it.
    std::atomic<uint32_t> m_wake{0};
    std::atomic<uint32_t> m_idleAt{~0u}; // m_wake's value when the worker last found nothing to do
    std::atomic<bool> m_stop{false};

    std::mutex m_requestMutex; // GUI thread and worker only
    uint32_t m_requestTicket = 1;
    int64_t m_requestFrame = 0;

    // Worker state.
    SRC_STATE_tag* m_resampler = nullptr;
    uint32_t m_ticket = 0;
    bool m_runDone = true;
    bool m_seekFailed = false; // the run's only chunk is an empty last one
    std::vector<float> m_input; // decoded frames waiting for the resampler
    int64_t m_inputFrames = 0;
    int64_t m_inputUsed = 0;
    bool m_inputEnded = false;

    std::thread m_thread;
};

} // namespace media
