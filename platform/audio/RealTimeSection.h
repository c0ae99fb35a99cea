#pragma once
// Marks the stretch of an audio callback that runs the sources; a per-thread flag, so each thread owns its own.
// Tests replace the allocator with one that fails when it is called inside such a stretch; in the program
// the flag is only written.

namespace audio {

class RealTimeSection {
public:
    RealTimeSection() noexcept;
    ~RealTimeSection();
    RealTimeSection(const RealTimeSection&) = delete;
    RealTimeSection& operator=(const RealTimeSection&) = delete;

    // True on a thread that is inside a section now.
    static bool active() noexcept;

private:
    bool m_outer;
};

} // namespace audio
