/*
 * Makes, lends and destroys the sequencer's FluidSynth synths. acquire() runs requests() on the
 * song straight away, but the synth is only made when the shared future is first waited for:
 * lend() calls create() and then pins every requested preset that resolves. m_synths maps each
 * live synth to its settings and its presets, which destroy() and presets() look up. The SoundFont
 * index is read at the first create() and shared by every synth made after it.
 */
#include "engine/media/SynthPool.h"

#include "engine/media/MidiSong.h"
#include "engine/synth/FluidSettings.h"
#include "engine/synth/SoundFontLibrary.h"
#include "platform/memory/HeapTrim.h"

#include <fluidsynth.h>

#include <algorithm>

namespace media {

namespace {

using synth::Preset;
using synth::PresetTracker;

} // namespace

// An empty path becomes findSoundFont()'s result here, which may itself be empty; create() then
// reports that no font was found and lends a synth without presets.
SynthPool::SynthPool(int sampleRate, std::string soundFontPath)
    : m_sampleRate(sampleRate), m_soundFont(soundFontPath.empty() ? findSoundFont() : std::move(soundFontPath))
{
}

SynthPool::~SynthPool() = default;

std::string SynthPool::findSoundFont()
{
    return synth::SoundFontLibrary::find();
}

std::vector<PresetTracker::Request> SynthPool::requests(const MidiSong& song)
{
    std::vector<PresetTracker::Request> out;
    // Keeps the first occurrence of each request in scan order, so two identical requests give one
    // entry.
    const auto add = [&out](PresetTracker::Request r) {
        if (std::find(out.begin(), out.end(), r) == out.end())
            out.push_back(r);
    };
    PresetTracker tracker;
    // Whether a channel has chosen its program since the song's start or its last reset.
    bool programmed[16] = {};
    for (const MidiSong::Event& e : song.events()) {
        const int channel = e.status & 0x0F;
        if (e.status == 0xF0) {
            const std::span<const uint8_t> body = synth::sysexBody(song.sysexData(e));
            // The reset is classified in the tracker's style from before this message, because
            // tracker.sysex() only applies the message on the next line.
            if (synth::classifySysEx(body, tracker.style()).kind == synth::SysEx::Kind::Reset)
                std::fill(std::begin(programmed), std::end(programmed), false);
            // A part of zero or more is the part the message changed; its program 0 request is
            // added and the part counts as programmed.
            if (const int part = tracker.sysex(body); part >= 0) {
                add(tracker.programChange(part, 0));
                programmed[part] = true;
            }
        } else if ((e.status & 0xF0) == 0xB0) {
            tracker.controller(channel, e.data1, e.data2);
        } else if ((e.status & 0xF0) == 0xC0) {
            add(tracker.programChange(channel, e.data1));
            programmed[channel] = true;
        } else if ((e.status & 0xF0) == 0x90 && e.data2 > 0 && !programmed[channel]) {
            // A note on the preset a reset selected: the channel's kit, or the first program (of bank 0,
            // or of the bank chosen since, should a program change follow that this scan has not met).
            const PresetTracker::Request current = tracker.programChange(channel, 0);
            add(current);
            if (!current.drum)
                add({0, 0, false});
            programmed[channel] = true;
        }
    }
    return out;
}

std::shared_future<fluid_synth_t*> SynthPool::acquire(const MidiSong& song)
{
    // The requests are captured by value, so `song` need not outlive this call, but `this` must.
    // The deferred lambda runs lend() on whichever thread first waits for the future.
    return std::async(std::launch::deferred, [this, wanted = requests(song)] { return lend(wanted); }).share();
}

fluid_synth_t* SynthPool::lend(const std::vector<PresetTracker::Request>& requests)
{
    fluid_synth_t* synth = create();
    if (synth == nullptr)
        return nullptr;
    // create() has already inserted this synth. Presets are empty when no font could be loaded,
    // and the synth is then lent silent. Requests that do not resolve are skipped, and pin()'s
    // result is ignored.
    if (std::optional<synth::PresetFonts>& presets = m_synths[synth].presets) {
        for (const PresetTracker::Request& r : requests) {
            if (const std::optional<Preset> preset = presets->resolve(r))
                (void)presets->pin(synth, *preset);
        }
    }
    return synth;
}

fluid_synth_t* SynthPool::create()
{
    fluid_settings_t* settings = synth::newSettings(synth::Role::Sequencer, m_sampleRate);
    fluid_synth_t* synth = settings != nullptr ? synth::SoundFontLibrary::newSynth(settings) : nullptr;
    if (synth == nullptr) {
        // The settings are freed here only because no synth took them; the synth is entered in
        // m_synths only after both exist.
        if (settings != nullptr)
            delete_fluid_settings(settings);
        return nullptr;
    }
    // Registered before the font checks, so destroy() also frees the settings of a synth that has
    // no presets.
    Synth& s = m_synths[synth];
    s.settings = settings;
    if (m_soundFont.empty()) {
        synth::SoundFontLibrary::reportUnusable("no General MIDI SoundFont found");
        return synth;
    }
    // A failed load leaves m_index null, so the next create() tries again.
    if (m_index == nullptr)
        m_index = synth::SoundFontIndex::load(m_soundFont);
    if (m_index == nullptr) {
        synth::SoundFontLibrary::reportUnusable("cannot read the SoundFont " + m_soundFont);
        return synth;
    }
    s.presets.emplace(m_soundFont, m_index);
    return synth;
}

void SynthPool::destroy(fluid_synth_t* synth)
{
    const auto it = m_synths.find(synth);
    // The synth goes before its settings, which must outlive it.
    synth::SoundFontLibrary::deleteSynth(synth);
    if (it != m_synths.end()) {
        delete_fluid_settings(it->second.settings);
        m_synths.erase(it);
    }
}

void SynthPool::release(const std::shared_future<fluid_synth_t*>& future)
{
    // wait_for(0) on a deferred future reports deferred without running it, so a future that was
    // never waited for makes and destroys nothing.
    if (!future.valid() || future.wait_for(std::chrono::seconds(0)) == std::future_status::deferred)
        return; // never made
    fluid_synth_t* synth = future.get();
    if (synth == nullptr)
        return;
    // Destroyed rather than kept for the next song: an idle synth would hold its instruments and its drum
    // kit, some 20 MB, for a saving of 30 ms at the next play.
    destroy(synth);
    memory::returnFreedMemory();
}

const synth::PresetFonts* SynthPool::presets(fluid_synth_t* synth) const
{
    const auto it = m_synths.find(synth);
    // Null both for a synth this pool does not know and for one made without a font.
    return it == m_synths.end() || !it->second.presets ? nullptr : &*it->second.presets;
}

} // namespace media
