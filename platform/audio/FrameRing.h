#pragma once
// A ring of stereo frames from one writing thread to one reading thread, lock-free; made on the GUI thread,
// then written by one thread (a stream's control thread) and read by one other (its real-time thread).
//
// Its memory is allocated once, at construction, so neither side ever allocates. The writer renders
// straight into the ring (writeSpan, then commit); the reader copies out.

#include <atomic>
#include <cstdint>
#include <vector>

namespace audio {

class FrameRing {
public:
    explicit FrameRing(int capacityFrames);

    int capacity() const { return m_capacity; }

    // Writer: frames free now, and the contiguous run of them that starts at the write position (at most
    // `frames`; shorter where the ring wraps). commit() makes `frames` of it readable.
    [[nodiscard]] int writable() const noexcept;
    [[nodiscard]] float* writeSpan(int& frames) noexcept;
    void commit(int frames) noexcept;

    // Reader: frames readable now; read() copies up to `frames` of them into `out` and returns how many;
    // drop() lets go of all that is readable.
    [[nodiscard]] int readable() const noexcept;
    int read(float* out, int frames) noexcept;
    void drop() noexcept;

private:
    const int m_capacity;
    std::vector<float> m_samples;
    // Frames written and read since the start; their difference is what the ring holds.
    std::atomic<std::uint64_t> m_written{0};
    std::atomic<std::uint64_t> m_read{0};
};

} // namespace audio
