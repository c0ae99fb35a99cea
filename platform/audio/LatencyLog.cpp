/*
 * Hands latency figures from the stream's thread to a printing thread through a sequence lock:
 * report() makes the count odd, stores the four figures, makes it even and wakes run(), which
 * prints a whole, newest set once for each change it sees.
 */
#include "platform/audio/LatencyLog.h"

#include <pthread.h>

#include <cstdio>

namespace audio {

LatencyLog::LatencyLog(const char* role)
    : m_role(role)
{
    m_thread = std::thread([this] { run(); });
}

LatencyLog::~LatencyLog()
{
    m_quit.store(true);
    // Adding two changes the value, so that the wait returns, while keeping its parity.
    m_sequence.fetch_add(2);
    m_sequence.notify_one();
    m_thread.join();
}

void LatencyLog::report(const Figures& figures) noexcept
{
    m_sequence.fetch_add(1);
    m_total.store(figures.totalMs);
    m_buffer.store(figures.bufferMs);
    m_block.store(figures.blockMs);
    m_server.store(figures.serverMs);
    m_sequence.fetch_add(1);
    m_sequence.notify_one();
}

void LatencyLog::run()
{
    pthread_setname_np(pthread_self(), "latency log");
    std::uint32_t seen = 0;
    for (;;) {
        m_sequence.wait(seen);
        if (m_quit.load())
            return;
        const std::uint32_t before = m_sequence.load();
        if (before % 2 != 0) {
            std::this_thread::yield(); // report() is half way: it ends in a moment
            continue;
        }
        const Figures f{m_total.load(), m_buffer.load(), m_block.load(), m_server.load()};
        if (m_sequence.load() != before)
            continue; // overwritten while read: read the newer figures
        // Taken only after a whole read, so the next wait sleeps until a later report.
        seen = before;
        std::fprintf(stderr, "piano: %s sound latency %.1f ms (buffer %.1f ms, block %.1f ms, server %.1f ms)\n",
                     m_role, f.totalMs, f.bufferMs, f.blockMs, f.serverMs);
        m_printed.fetch_add(1);
    }
}

} // namespace audio
