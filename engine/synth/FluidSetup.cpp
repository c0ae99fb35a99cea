#include "engine/synth/FluidSetup.h"

#include <fluidsynth.h>

#include <malloc.h>
#include <mutex>

namespace synth {

fluid_settings_t* newSettings(Role role, int sampleRate)
{
    silenceLog();
    keepLargeBlocksMapped();
    fluid_settings_t* settings = new_fluid_settings();
    if (settings == nullptr)
        return nullptr;
    const bool keyboard = role == Role::Keyboard;
    bool ok = fluid_settings_setnum(settings, "synth.sample-rate", sampleRate) == FLUID_OK;
    // Each synth is driven by one thread at a time (its audio thread, or another thread while the audio
    // thread has lent it out), so FluidSynth's own API mutex would only add a lock to the audio callback.
    ok = ok && fluid_settings_setint(settings, "synth.threadsafe-api", 0) == FLUID_OK;
    ok = ok && fluid_settings_setint(settings, "synth.cpu-cores", 1) == FLUID_OK;
    // Samples are read per preset when it is pinned (see the file comment), not the whole font at load:
    // the General MIDI font holds 140 MB of samples, of which a keyboard uses one instrument's.
    ok = ok && fluid_settings_setint(settings, "synth.dynamic-sample-loading", 1) == FLUID_OK;
    // Locking samples in RAM is a cost to the whole system we do not impose.
    ok = ok && fluid_settings_setint(settings, "synth.lock-memory", 0) == FLUID_OK;
    ok = ok && fluid_settings_setint(settings, "synth.reverb.active", 1) == FLUID_OK;
    // Songs address their GS and XG messages to the device ID that sound modules answer by default.
    ok = ok && fluid_settings_setint(settings, "synth.device-id", kDeviceId) == FLUID_OK;

    // Where the two differ, and why:
    // - Polyphony: the keyboard has 36 keys and each new note of a key releases the last one, so 64 voices
    //   hold everything it can play; a song's sixteen channels of layered instruments need FluidSynth's
    //   full 256. Every voice slot costs memory whether it sounds or not.
    ok = ok && fluid_settings_setint(settings, "synth.polyphony", keyboard ? 64 : 256) == FLUID_OK;
    // - Gain: the keyboard plays one instrument on top of the accompaniment; a song adds up many channels
    //   and sits under the keyboard.
    ok = ok && fluid_settings_setnum(settings, "synth.gain", keyboard ? 0.5 : 0.4) == FLUID_OK;
    // - Chorus: it detunes, and a key should sound at its exact pitch; songs ask for chorus per channel
    //   (controller 93) and get it.
    ok = ok && fluid_settings_setint(settings, "synth.chorus.active", keyboard ? 0 : 1) == FLUID_OK;
    if (!ok) {
        delete_fluid_settings(settings);
        return nullptr;
    }
    return settings;
}

void silenceLog()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
            fluid_set_log_function(level, nullptr, nullptr);
    });
}

void keepLargeBlocksMapped()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Setting the threshold also stops the C library from raising it each time a large block is
        // freed, after which instruments' samples (up to megabytes each, 140 MB for a song that plays
        // every instrument) came from the heap and left it fragmented: resident memory then crept up by
        // about a megabyte with every such song (measured over repeated sessions), where mapped blocks
        // go back to the system whole when they are freed.
        (void)mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    });
}

void returnFreedMemory()
{
    // The C library keeps freed sample blocks for reuse; an instrument's samples are megabytes, which
    // the system may as well have back.
    (void)malloc_trim(0);
}

void dispatch(fluid_synth_t* synth, std::uint8_t status, std::uint8_t data1, std::uint8_t data2) noexcept
{
    const int channel = status & 0x0F;
    switch (status & 0xF0) {
    case 0x80:
        (void)fluid_synth_noteoff(synth, channel, data1);
        break;
    case 0x90:
        (void)fluid_synth_noteon(synth, channel, data1, data2); // velocity 0 is a note-off
        break;
    case 0xA0:
        (void)fluid_synth_key_pressure(synth, channel, data1, data2);
        break;
    case 0xB0:
        (void)fluid_synth_cc(synth, channel, data1, data2);
        break;
    case 0xD0:
        (void)fluid_synth_channel_pressure(synth, channel, data1);
        break;
    case 0xE0:
        (void)fluid_synth_pitch_bend(synth, channel, data1 | (data2 << 7));
        break;
    default:
        break;
    }
}

void PresetTracker::reset(BankStyle style) noexcept
{
    m_style = style;
    for (int channel = 0; channel < 16; ++channel) {
        m_bank[channel] = 0;
        m_drum[channel] = channel == kDrumChannel;
    }
}

void PresetTracker::controller(int channel, int number, int value) noexcept
{
    if (channel < 0 || channel > 15)
        return;
    if (number == 0) {
        if (m_style == BankStyle::Xg)
            m_drum[channel] = value >= 120;
        else if (m_style == BankStyle::Gs && !m_drum[channel])
            m_bank[channel] = value;
    } else if (number == 32 && m_style == BankStyle::Xg) {
        m_bank[channel] = value;
    }
}

int PresetTracker::sysex(std::span<const std::uint8_t> body) noexcept
{
    const SysEx s = classifySysEx(body, m_style);
    switch (s.kind) {
    case SysEx::Kind::Reset:
        reset(s.style);
        break;
    case SysEx::Kind::RhythmPart:
        m_drum[s.channel] = s.drum;
        return s.channel;
    case SysEx::Kind::Other:
        break;
    }
    return -1;
}

PresetTracker::Request PresetTracker::programChange(int channel, int program) const noexcept
{
    if (channel < 0 || channel > 15)
        return {};
    return {m_drum[channel] ? kDrumBank : m_bank[channel], program, m_drum[channel]};
}

bool IdleGate::wanted(fluid_synth_t* synth) noexcept
{
    m_voices = fluid_synth_get_active_voice_count(synth) > 0;
    if (m_voices) {
        m_quietFrames = 0;
        m_idle = false;
    }
    return !m_idle;
}

void IdleGate::rendered(float peak, int frames, int sampleRate) noexcept
{
    if (m_voices || peak >= kQuiet) {
        m_quietFrames = 0;
        return;
    }
    m_quietFrames += frames;
    if (m_quietFrames >= sampleRate / 1000 * kQuietMs)
        m_idle = true;
}

} // namespace synth
