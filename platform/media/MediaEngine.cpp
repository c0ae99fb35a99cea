/*
 * Keeps devices under lowercased aliases, each a player in a mixer slot, plus a synth for a
 * sequencer. The mixer joins the output at the first successful open and leaves it before the last
 * device closes. A command string is parsed, its alias looked up, and then run. Status verbs read
 * the player directly, while playback verbs take it from its slot with hold and give it back with
 * release. Without an output, a clock output owned by the engine stands in.
 */
#include "platform/media/MediaEngine.h"

#include "platform/media/AudioFilePlayer.h"
#include "platform/media/DecodedAudio.h"
#include "platform/media/MidiSong.h"
#include "platform/media/SequencerPlayer.h"
#include "platform/text/Ascii.h"
#include "platform/text/WholeFile.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

namespace media {

// m_output reads m_clock, so m_clock must stay declared ahead of m_output in the class.
MediaEngine::MediaEngine(audio::AudioOutput* output)
    : m_clock(output == nullptr ? std::make_unique<ClockOutput>() : nullptr),
      m_output(output != nullptr ? output : m_clock.get())
{
}

MediaEngine::~MediaEngine()
{
    // Each close erases its entry, so the loop ends; the last one also takes the mixer out of the
    // output.
    while (!m_devices.empty())
        close(m_devices.begin()->first);
}

uint32_t MediaEngine::open(std::string_view deviceType, std::string_view element, std::string_view aliasText)
{
    // Lowercased, so "Song" and "song" name the same device.
    const std::string alias = text::asciiLower(aliasText);
    if (alias.empty() || alias.find_first_of(" \t\r\n\v\f") != std::string::npos)
        return code(MediaError::BadAlias);
    const std::string type = text::asciiLower(deviceType);
    const bool sequencer = type == "sequencer";
    // waveaudio and mpegvideo both open through openAudioFile.
    if (!sequencer && type != "waveaudio" && type != "mpegvideo")
        return code(MediaError::UnsupportedDeviceType);
    if (m_devices.contains(alias))
        return code(MediaError::AliasInUse);

    Device device;
    const MediaError e = sequencer ? openSequencer(element, device) : openAudioFile(element, device);
    if (e != MediaError::None)
        return code(e);
    device.slot = m_mixer.attach(device.player.get());
    // No free slot: the player is dropped and the synth goes back to the pool, so nothing stays
    // taken after the error.
    if (device.slot < 0) {
        device.player.reset();
        if (device.synth.valid())
            m_synths->release(device.synth.get());
        return code(MediaError::TooManyDevices);
    }
    m_devices.emplace(alias, std::move(device));
    // Only the first successful open adds the mixer; later ones find it attached.
    if (!m_sourceAdded) {
        m_output->addSource(&m_mixer);
        m_sourceAdded = true;
    }
    return code(MediaError::None);
}

MediaError MediaEngine::openSequencer(std::string_view path, Device& d)
{
    const auto bytes = text::readWholeFile(path, MidiSong::kMaxFileBytes);
    if (!bytes)
        return MediaError::CannotOpenFile;
    auto song = MidiSong::parse(*bytes);
    if (!song)
        return MediaError::BadFileFormat;
    // The pool is made at the first sequencer open, at the output's rate.
    if (!m_synths)
        m_synths = std::make_unique<SynthPool>(m_output->sampleRate());
    d.synth = m_synths->acquire();
    d.player = std::make_unique<SequencerPlayer>(std::make_unique<const MidiSong>(std::move(*song)), m_output->sampleRate());
    return MediaError::None;
}

MediaError MediaEngine::openAudioFile(std::string_view path, Device& d)
{
    std::error_code ec;
    // The error_code form does not throw; a link to a regular file passes.
    if (path.empty() || !std::filesystem::is_regular_file(std::filesystem::path{std::string(path)}, ec))
        return MediaError::CannotOpenFile;
    auto audio = DecodedAudio::decodeFile(std::string(path));
    if (!audio)
        return MediaError::BadFileFormat;
    d.player = std::make_unique<AudioFilePlayer>(std::move(*audio), m_output->sampleRate());
    return MediaError::None;
}

void MediaEngine::close(const std::string& alias)
{
    auto it = m_devices.find(alias);
    if (it == m_devices.end())
        return;
    Device& d = it->second;
    // Counted before the erase below: one device left means this close empties the engine.
    const bool last = m_devices.size() == 1;
    if (last && m_sourceAdded) {
        // Taking the mixer out of the output first means the callback no longer touches any device.
        m_output->removeSource(&m_mixer);
        m_sourceAdded = false;
    }
    (void)m_mixer.detach(d.slot);
    // The player is freed only after its slot is detached.
    d.player.reset();
    if (d.synth.valid())
        m_synths->release(d.synth.get());
    m_devices.erase(it);
}

uint32_t MediaEngine::sendString(std::string_view text, std::string& reply)
{
    // Cleared first, so every failure returns an empty reply.
    reply.clear();
    MediaCommand c;
    if (const MediaError e = MediaCommand::parse(text, c); e != MediaError::None)
        return code(e);
    auto it = m_devices.find(c.alias);
    if (it == m_devices.end())
        return code(MediaError::UnknownAlias);
    return code(run(c, it->second, reply));
}

MediaError MediaEngine::run(const MediaCommand& c, Device& d, std::string& reply)
{
    using Verb = MediaCommand::Verb;
    using Mode = DevicePlayer::Mode;
    switch (c.verb) {
    case Verb::StatusLength:
        reply = std::to_string(d.player->lengthMs());
        return MediaError::None;
    case Verb::StatusPosition:
        reply = std::to_string(d.player->positionMs());
        return MediaError::None;
    case Verb::StatusMode: {
        const Mode m = d.player->mode();
        // Any mode other than playing or paused reports "stopped".
        reply = m == Mode::Playing ? "playing" : m == Mode::Paused ? "paused" : "stopped";
        return MediaError::None;
    }
    case Verb::SetTimeFormat:
        return MediaError::None; // milliseconds, the only format, is also every device's default
    case Verb::SetVolume:
        // Anything but Right sets the left volume and anything but Left the right; the player
        // always gets both, so the side left alone keeps its stored value.
        if (c.channels != MediaCommand::Channels::Right)
            d.volumeLeft = static_cast<int>(c.value);
        if (c.channels != MediaCommand::Channels::Left)
            d.volumeRight = static_cast<int>(c.value);
        d.player->setVolume(d.volumeLeft, d.volumeRight);
        return MediaError::None;
    case Verb::Close:
        // This erases d; nothing after it may touch d.
        close(c.alias);
        return MediaError::None;
    default:
        break;
    }

    // A sequencer gets its synth at the first play; the wait happens only when the SoundFont is
    // still loading, that is when play follows the engine's first sequencer open at once.
    const bool attach = (c.verb == Verb::Play || c.verb == Verb::Resume) && d.synth.valid() && !d.synthAttached;
    // Only openSequencer gives a device a synth, so a valid synth means the held player is a
    // SequencerPlayer.
    fluid_synth_t* synth = attach ? d.synth.get() : nullptr;
    DevicePlayer* p = m_mixer.hold(d.slot);
    if (attach) {
        static_cast<SequencerPlayer*>(p)->attachSynth(synth);
        d.synthAttached = true;
    }
    switch (c.verb) {
    case Verb::Play:
        // A negative value plays on from the current position.
        if (c.value >= 0)
            p->seek(c.value);
        p->play();
        break;
    case Verb::Pause:
        // Pausing a device that is not playing changes nothing and is no error.
        if (p->mode() == Mode::Playing)
            p->pause();
        break;
    case Verb::Resume:
        // Likewise resuming a device that is not paused.
        if (p->mode() == Mode::Paused)
            p->play();
        break;
    case Verb::Stop:
        p->stop();
        break;
    case Verb::Seek:
        // Seek always leaves the device stopped; kSeekToEnd becomes the player's length.
        p->stop();
        p->seek(c.value == MediaCommand::kSeekToEnd ? p->lengthMs() : c.value);
        break;
    default:
        break;
    }
    // Every hold above is released here, whatever the verb.
    m_mixer.release(d.slot, p);
    return MediaError::None;
}

std::unique_ptr<MediaService> createMediaEngine(audio::AudioOutput* output)
{
    return std::make_unique<MediaEngine>(output);
}

} // namespace media
