/*
 * Drives the built-in synthesizer from the GUI thread and the audio thread. post() sorts each
 * message in one of three ways. The loader answers some before it has published its synth. Program
 * changes, resets and a first message on an unprepared drum channel run on the GUI thread inside
 * withSynth(), which borrows the synth through m_lending. Everything else crosses m_ring to
 * render(). render() plays the lending stash, takes the synth, plays the queued messages, then
 * renders ahead for a lend or renders the block itself. attach() and detach() count how many users
 * keep the synth in the mix.
 */
#include "engine/synth/BuiltinSynth.h"

#include "engine/synth/Dispatch.h"
#include "engine/synth/SoundFontLibrary.h"
#include "platform/midi/ShortMessage.h"

#include <fluidsynth.h>

namespace synth {

std::vector<std::string> BuiltinSynth::defaultSoundFonts()
{
    return SoundFontLibrary::defaultSoundFonts();
}

std::shared_ptr<BuiltinSynth> BuiltinSynth::create(audio::AudioOutput& output)
{
    return create(output, Options{});
}

std::shared_ptr<BuiltinSynth> BuiltinSynth::create(audio::AudioOutput& output, Options options)
{
    // FluidSynth's range of sample rates.
    if (output.sampleRate() < 8000 || output.sampleRate() > 96000)
        return nullptr;
    // With an empty list the defaults are tried; the error then names every candidate, joined as
    // "a, b".
    if (options.soundFonts.empty())
        options.soundFonts = defaultSoundFonts();
    const std::string path = SoundFontLibrary::find(options.soundFonts);
    if (path.empty()) {
        std::string looked;
        for (const std::string& candidate : options.soundFonts)
            looked += (looked.empty() ? "" : ", ") + candidate;
        SoundFontLibrary::reportUnusable("no General MIDI SoundFont found (looked for " + looked + ")");
        return nullptr;
    }
    return std::shared_ptr<BuiltinSynth>(new BuiltinSynth(output, path));
}

BuiltinSynth::BuiltinSynth(audio::AudioOutput& output, std::string soundFont)
    : m_output(output)
    , m_loader(std::move(soundFont), output.sampleRate())
    , m_renderer(output.sampleRate())
{
}

BuiltinSynth::~BuiltinSynth()
{
    if (m_attachCount > 0) {
        // Forcing the count to one makes detach() remove the source whatever the count was; a
        // count of 2 would otherwise only drop to 1.
        m_attachCount = 1;
        detach();
    }
}

bool BuiltinSynth::attach()
{
    // Only the first attach adds the source. A refused add leaves the count at zero.
    if (m_attachCount == 0 && !m_output.addSource(this))
        return false;
    ++m_attachCount;
    return true;
}

void BuiltinSynth::detach()
{
    // Detaching at zero does nothing, and only the last detach takes the synth out of the mix.
    if (m_attachCount == 0 || --m_attachCount > 0)
        return;
    m_output.removeSource(this);
    // The audio thread no longer runs render(), so its side of the state is ours until the next attach.
    m_ring.clear();
    m_lending.clearStash();
    if (fluid_synth_t* synth = m_loader.synth())
        fluid_synth_all_sounds_off(synth, -1);
}

bool BuiltinSynth::post(std::uint32_t shortMessage)
{
    if (midi::shortMessageLength(shortMessage) == 0 || m_loader.state() == State::Failed)
        return false;
    const auto bytes = midi::shortMessageBytes(shortMessage);
    const std::uint8_t status = bytes[0];
    const int channel = status & 0x0F;
    const bool programChange = (status & 0xF0) == 0xC0;
    const bool reset = status == 0xFF;
    // Past this switch the loader has published, so presets() is dereferenced only once loading
    // has succeeded.
    switch (m_loader.takeEarly(status, bytes[1])) {
    case SynthLoader::Early::Taken:
        return true;
    case SynthLoader::Early::Failed:
        return false;
    case SynthLoader::Early::Published:
        break;
    }
    KeyboardPresets& presets = *m_loader.presets();
    // Drum setup needs samples, so it runs here before the message that needs it. That message
    // then still goes through the ring, unlike a program change or a reset.
    const bool firstOnDrums = status < 0xF0 && channel == kDrumChannel && !presets.drumsAreSetUp();
    if (programChange || reset || firstOnDrums) {
        withSynth([&](fluid_synth_t* synth) {
            // What came before goes first, at the same point in the sound as it would have.
            while (const std::optional<std::uint32_t> message = m_ring.pop())
                play(synth, *message);
            if (reset)
                presets.systemReset(synth);
            else if (programChange)
                presets.selectProgram(synth, channel, bytes[1]);
            else
                presets.setUpDrums(synth);
            presets.unpinUnused(synth);
        });
        if (programChange || reset)
            return true;
    }
    // On a full ring the message is dropped and false is returned.
    if (!m_ring.push(shortMessage))
        return false;
    m_output.wake();
    return true;
}

template <typename Work>
void BuiltinSynth::withSynth(Work&& work)
{
    fluid_synth_t* synth = m_loader.synth();
    // Out of the mix (detached), no audio thread touches the synth.
    m_lending.borrow(m_attachCount > 0, m_idle.load(std::memory_order_relaxed), [&] {
        work(synth);
        m_wake = true;
    });
}

std::size_t BuiltinSynth::pinnedPresetCount() const
{
    const KeyboardPresets* presets = m_loader.presets();
    return presets ? presets->pinnedCount() : 0;
}

bool BuiltinSynth::pinned(int bank, int program) const
{
    const KeyboardPresets* presets = m_loader.presets();
    return presets && presets->pinned(Preset{bank, program});
}

void BuiltinSynth::render(float* out, int frames) noexcept
{
    // Sound rendered ahead before the synth was lent comes first.
    frames = m_lending.playStash(out, frames);
    // Nothing left after the stash means the block is already filled.
    if (frames == 0)
        return;
    fluid_synth_t* synth = m_loader.synth();
    if (synth == nullptr)
        return; // loading: nothing to play (notes are not queued meanwhile)
    if (!m_lending.take())
        return; // lent for longer than the stash lasts: this block goes without the synthesizer

    if (m_wake) {
        m_renderer.wake();
        m_wake = false;
    }
    while (const std::optional<std::uint32_t> message = m_ring.pop()) {
        play(synth, *message);
        // Each played message wakes the renderer so that it does not skip the block as silent.
        m_renderer.wake();
    }
    const bool sounding = m_renderer.wanted(synth);
    // When the GUI thread wants the synth, sound is rendered ahead into the stash and the synth is
    // lent, so this block does not release it.
    if (m_lending.wanted(frames)) {
        m_lending.lend(out, frames, !sounding, [&](float* ahead, int n) { m_renderer.render(synth, ahead, n); });
        return;
    }
    if (sounding)
        m_renderer.render(synth, out, frames);
    // Published for idle() and for withSynth(), which pass it to the lending.
    m_idle.store(m_renderer.idle(), std::memory_order_relaxed);
    m_lending.release();
}

void BuiltinSynth::play(fluid_synth_t* synth, std::uint32_t shortMessage) noexcept
{
    const auto bytes = midi::shortMessageBytes(shortMessage);
    // Program changes and resets never come this way (see post()): they may read samples.
    if ((bytes[0] & 0xF0) != 0xC0 && bytes[0] < 0xF0)
        dispatch(synth, bytes[0], bytes[1], bytes[2]);
}

} // namespace synth
