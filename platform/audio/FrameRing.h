#pragma once
// A ring of stereo frames from one writing thread to one reading thread, lock-free; made on the GUI thread,
// then written by one thread (a stream's control thread) and read by one other (its real-time thread).
//
// Its memory is allocated once, at construction, so neither side ever allocates. The writer renders
// straight into the ring (writeSpan, then commit); the reader copies out. The writer can also cut: what the
// ring holds is dropped and what it writes next is played instead, without the reader ever waiting for it.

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

    // Writer: drops what the ring holds; returns how many frames that was, or -1 (nothing done) while the
    // reader has not yet gone over to the last cut. The reader plays on from the old frames until what is
    // written after the cut holds a whole read (or the old is played out), and then goes over to it,
    // skipping as many of the new frames as it played of the old meanwhile: the stream keeps its timing, so a writer whose sources step back by
    // the returned count continues exactly where the listener is, and the reader is never left without
    // frames for the moment the writer takes to render anew. The old frames keep their room until then, so
    // the ring needs room for what it holds and what is written after a cut.
    [[nodiscard]] int cut() noexcept;

    // Either side: frames still to be played of what has been written; after a cut, only the new ones past
    // those the reader will skip.
    [[nodiscard]] int readable() const noexcept;

    // Reader: copies up to `frames` frames into `out` and returns how many; drop() lets go of all that is
    // readable, and of a cut not yet gone over to.
    int read(float* out, int frames) noexcept;
    void drop() noexcept;

private:
    const int m_capacity;
    std::vector<float> m_samples;
    // Frames written and read since the start; their difference is what the ring holds.
    std::atomic<std::uint64_t> m_written{0};
    std::atomic<std::uint64_t> m_read{0};
    // The last cut: the read position when it was made and the write position its new frames start at
    // (written by the writer before it counts the cut), cuts made, and cuts the reader has gone over to.
    std::atomic<std::uint64_t> m_cutFrom{0};
    std::atomic<std::uint64_t> m_cutTo{0};
    std::atomic<std::uint32_t> m_cuts{0};
    std::atomic<std::uint32_t> m_cutsTaken{0};
};

} // namespace audio
