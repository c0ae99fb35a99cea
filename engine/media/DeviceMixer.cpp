/*
 * Mixes up to kSlots device players into each output block and carries the engine side's commands
 * to them. attach and post push records onto a lock-free ring. ready and render drain that ring
 * through applyCommands before touching any device, and apply updates the rendering side's slot
 * table. A Close sends the slot back on a second ring, where collect destroys the device.
 */
#include "engine/media/DeviceMixer.h"

#include <algorithm>

namespace media {

// At 48000 Hz the limit is 144000 frames; max keeps it at 3 frames or more when the rate is zero
// or below.
DeviceMixer::DeviceMixer(int sampleRate)
    : m_quietLimit(kQuietSeconds * std::max(sampleRate, 1))
{
}

DeviceMixer::~DeviceMixer() = default;

bool DeviceMixer::ready(int frames) noexcept
{
    applyCommands();
    for (DevicePlayer* p : m_playing) {
        // Stops at the first device that is not ready; later devices are not asked in this block.
        if (p != nullptr && !p->ready(frames))
            return false;
    }
    return true;
}

void DeviceMixer::rewind(int frames) noexcept
{
    // No applyCommands here, so only the devices already in the table when the last block rendered
    // step back.
    for (DevicePlayer* p : m_playing) {
        if (p != nullptr)
            p->rewind(frames);
    }
}

void DeviceMixer::render(float* out, int frames) noexcept
{
    applyCommands();
    bool playing = false;
    for (DevicePlayer* p : m_playing) {
        if (p != nullptr) {
            p->render(out, frames);
            // The mode is read after render, so a device that reaches its end in this block
            // already counts as not playing.
            playing = playing || p->mode() == DevicePlayer::Mode::Playing;
        }
    }
    // Capped at the limit, so the count cannot overflow however long the mixer stays quiet.
    m_quietFrames = playing ? 0 : std::min(m_quietFrames + frames, m_quietLimit);
}

int DeviceMixer::attach(std::unique_ptr<DevicePlayer>&& player)
{
    // A slot freed by Close is reused only after collect() has destroyed its device, because only
    // that clears m_owned.
    for (int i = 0; i < kSlots; ++i) {
        if (m_owned[static_cast<size_t>(i)] != nullptr)
            continue;
        Command c;
        c.op = Command::Op::Attach;
        c.slot = static_cast<uint8_t>(i);
        c.player = player.get();
        // The device moves into m_owned only once its command is queued; when the ring is full,
        // the caller keeps it.
        if (!post(c))
            return -1;
        m_owned[static_cast<size_t>(i)] = std::move(player);
        return i;
    }
    return -1;
}

bool DeviceMixer::post(const Command& command)
{
    if (!m_commands.push(command))
        return false;
    ++m_posted;
    return true;
}

void DeviceMixer::applyCommands() noexcept
{
    bool any = false;
    while (const auto c = m_commands.pop()) {
        apply(*c);
        ++m_appliedCount;
        any = true;
    }
    // Published once per batch with release, pairing with applied()'s acquire, so the engine side
    // sees the devices' atomics as the commands left them.
    if (any)
        m_applied.store(m_appliedCount, std::memory_order_release);
}

void DeviceMixer::apply(const Command& c) noexcept
{
    using Op = Command::Op;
    using Mode = DevicePlayer::Mode;
    DevicePlayer* p = m_playing[c.slot];
    // Handled before the null test, because the slot stays empty until Attach fills it.
    if (c.op == Op::Attach) {
        m_playing[c.slot] = c.player;
        return;
    }
    if (p == nullptr)
        return;
    switch (c.op) {
    case Op::Play:
        if (c.ms >= 0)
            p->seekPrepared(c.ms, c.token);
        p->play();
        break;
    case Op::Pause:
        // Pausing a device that is not playing changes nothing, nor does resuming one not paused:
        // decided here, against the state the device really has, not the one the GUI side last saw.
        if (p->mode() == Mode::Playing)
            p->pause();
        break;
    case Op::Resume:
        if (p->mode() == Mode::Paused)
            p->play();
        break;
    case Op::Stop:
        p->stop();
        break;
    case Op::Seek:
        // Leaves the device stopped at the new position; only Play restarts it.
        p->stop();
        p->seekPrepared(c.ms, c.token);
        break;
    case Op::Volume:
        p->setVolume(c.left, c.right);
        break;
    case Op::LendSynth:
        p->attachSynth(c.synth, c.presets);
        break;
    case Op::Close:
        m_playing[c.slot] = nullptr;
        // Never full: it has room for every slot, and a slot comes back at most once per attachment.
        (void)m_returned.push(c.slot);
        break;
    case Op::Attach:
        break;
    }
}

} // namespace media
