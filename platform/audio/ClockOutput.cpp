/*
 * Stands in for a sound device. The first addSource() starts a thread that, every
 * bufferFrames/sampleRate seconds, zeroes a scratch buffer, has each source render into it, and
 * discards the result. The thread holds the mutex while rendering, so add and remove wait for a
 * render to finish. Removing the last source sets m_stop and joins the thread, and a later add
 * starts a new one. The destructor clears the sources and joins the same way.
 */
#include "platform/audio/ClockOutput.h"

#include <algorithm>
#include <chrono>

namespace audio {

ClockOutput::ClockOutput(int sampleRate, int bufferFrames) : m_sampleRate(sampleRate), m_bufferFrames(bufferFrames) {}

ClockOutput::~ClockOutput()
{
    {
        std::lock_guard lock(m_mutex);
        m_sources.clear();
        // m_stop is set under the lock and the notify follows, so the thread's wait_until wakes
        // and sees it.
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

bool ClockOutput::addSource(AudioSource* source)
{
    if (source == nullptr)
        return false;
    bool start = false;
    {
        std::lock_guard lock(m_mutex);
        // Duplicates are ignored, so each source renders once per period.
        if (std::find(m_sources.begin(), m_sources.end(), source) == m_sources.end())
            m_sources.push_back(source);
        // A thread is started only when none is joinable. Resetting m_stop keeps an add that
        // follows a stop running.
        start = !m_thread.joinable();
        m_stop = false;
    }
    if (start)
        m_thread = std::thread([this] { run(); });
    return true;
}

void ClockOutput::removeSource(AudioSource* source)
{
    bool stop = false;
    {
        std::lock_guard lock(m_mutex);
        std::erase(m_sources, source);
        // An empty list, even after removing an absent source, stops and joins the thread. So once
        // this returns, nothing renders the removed source.
        stop = m_sources.empty();
        m_stop = stop;
    }
    if (stop && m_thread.joinable()) {
        m_wake.notify_all();
        m_thread.join();
    }
}

void ClockOutput::run()
{
    using Clock = std::chrono::steady_clock;
    // With the defaults, 480 / 48000 gives a 10 ms period.
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
        static_cast<double>(m_bufferFrames) / m_sampleRate));
    std::vector<float> scratch(static_cast<size_t>(m_bufferFrames) * 2);
    auto next = Clock::now();
    std::unique_lock lock(m_mutex);
    while (!m_stop) {
        // Cleared every round because render() adds into the buffer.
        std::fill(scratch.begin(), scratch.end(), 0.0f);
        for (AudioSource* s : m_sources)
            s->render(scratch.data(), m_bufferFrames);
        // Deadlines advance from the previous deadline, not from now, so time spent rendering does
        // not slow the pace.
        next += period;
        const auto now = Clock::now();
        if (next < now - std::chrono::seconds(1))
            next = now; // the machine was suspended or starved: do not race to catch up
        // The lock is released only during this wait. The predicate ends the wait at once when
        // m_stop is set.
        m_wake.wait_until(lock, next, [this] { return m_stop; });
    }
}

} // namespace audio
