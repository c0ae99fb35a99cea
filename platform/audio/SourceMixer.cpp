#include "platform/audio/SourceMixer.h"

#include "platform/audio/RealTimeSection.h"

#include <cstring>
#include <thread>

namespace audio {

bool SourceMixer::add(AudioSource* source)
{
    if (!source)
        return false;
    for (auto& slot : m_slots) {
        if (slot.load() == source)
            return true;
    }
    for (auto& slot : m_slots) {
        if (!slot.load()) {
            slot.store(source);
            return true;
        }
    }
    return false;
}

void SourceMixer::remove(AudioSource* source)
{
    if (!source)
        return;
    bool found = false;
    for (auto& slot : m_slots) {
        if (slot.load() == source) {
            slot.store(nullptr);
            found = true;
        }
    }
    if (!found)
        return;
    // All operations here are sequentially consistent. A mix that read the old pointer incremented the
    // counter before reading it, and that read came before our store above; so if the counter is even
    // now, that mix has ended, and if it is odd we wait for the mix that is running to end.
    const std::uint64_t seen = m_mixCount.load();
    if (seen % 2 == 0)
        return;
    while (m_mixCount.load() == seen)
        std::this_thread::yield();
}

SourceMixer::Mixed SourceMixer::mix(float* out, int frames, Wait wait) noexcept
{
    if (frames <= 0)
        return Mixed::Sound;
    const RealTimeSection realTime;
    const std::size_t samples = static_cast<std::size_t>(frames) * 2;
    std::memset(out, 0, samples * sizeof(float));
    bool idle = true;
    m_mixCount.fetch_add(1);
    // Asked of every source before any renders, so that a wait loses no other source's block.
    bool ready = true;
    if (wait == Wait::WhileNotReady) {
        for (auto& slot : m_slots) {
            if (AudioSource* source = slot.load())
                ready = source->ready(frames) && ready;
        }
    }
    if (ready) {
        for (auto& slot : m_slots) {
            if (AudioSource* source = slot.load()) {
                source->render(out, frames);
                idle = idle && source->idle();
            }
        }
    }
    m_mixCount.fetch_add(1);
    if (!ready)
        return Mixed::Waiting;
    for (std::size_t i = 0; i < samples; ++i) {
        const float v = out[i];
        out[i] = v > 1.0f ? 1.0f : v < -1.0f ? -1.0f : v == v ? v : 0.0f;
    }
    return idle ? Mixed::Idle : Mixed::Sound;
}

bool SourceMixer::ready(int frames) noexcept
{
    bool ready = true;
    m_mixCount.fetch_add(1);
    for (auto& slot : m_slots) {
        if (AudioSource* source = slot.load())
            ready = source->ready(frames) && ready;
    }
    m_mixCount.fetch_add(1);
    return ready;
}

void SourceMixer::rewind(int frames) noexcept
{
    m_mixCount.fetch_add(1);
    for (auto& slot : m_slots) {
        if (AudioSource* source = slot.load())
            source->rewind(frames);
    }
    m_mixCount.fetch_add(1);
}

} // namespace audio
