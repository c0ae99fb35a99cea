#pragma once
// Prints a sound stream's latency to standard error, from a thread of its own; owned by the output whose
// stream it describes. The stream's thread only hands figures over: writing to standard error may block
// (a pipe nobody reads), and nothing that renders sound may wait.

#include <atomic>
#include <cstdint>
#include <thread>

namespace audio {

class LatencyLog {
public:
    struct Figures {
        double totalMs = 0;
        double bufferMs = 0;
        double blockMs = 0;
        double serverMs = 0;
    };

    // `role` names the stream in the line ("keyboard", "accompaniment"); a string that lives as long.
    explicit LatencyLog(const char* role);
    ~LatencyLog();
    LatencyLog(const LatencyLog&) = delete;
    LatencyLog& operator=(const LatencyLog&) = delete;

    // One thread at a time (the stream's); never blocks or allocates. Figures handed over faster than
    // they are printed replace each other: the newest is printed.
    void report(const Figures& figures) noexcept;

    // Any thread: lines printed so far (for tests).
    [[nodiscard]] std::uint32_t printed() const { return m_printed.load(); }

private:
    void run();

    const char* m_role;
    // A sequence lock: odd while report() writes the figures, even and advanced once they are whole.
    std::atomic<std::uint32_t> m_sequence{0};
    std::atomic<double> m_total{0}, m_buffer{0}, m_block{0}, m_server{0};
    std::atomic<bool> m_quit{false};
    std::atomic<std::uint32_t> m_printed{0};
    std::thread m_thread;
};

} // namespace audio
