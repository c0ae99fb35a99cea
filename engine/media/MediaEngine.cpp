#include "engine/media/MediaEngine.h"

#include "engine/media/AudioFilePlayer.h"
#include "engine/media/AudioFileReader.h"
#include "engine/media/MidiSong.h"
#include "engine/media/SequencerPlayer.h"
#include "platform/text/Ascii.h"
#include "platform/text/WholeFile.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

namespace media {

using Op = DeviceMixer::Command::Op;

MediaEngine::MediaEngine(audio::AudioOutput* output)
    : m_clock(output == nullptr ? std::make_unique<audio::ClockOutput>() : nullptr),
      m_output(output != nullptr ? output : m_clock.get()),
      m_mixer(m_output->sampleRate()),
      m_synths(m_mixer, m_output->sampleRate(), m_mutex, [this] { returnRestingSynths(); })
{
}

MediaEngine::~MediaEngine()
{
    m_synths.stopKeeper();
    while (!m_devices.empty())
        close(m_devices.begin()->first);
}

void MediaEngine::detachMixer()
{
    if (m_sourceAdded) {
        // Once this returns the callback no longer touches the mixer or any device in it.
        m_output->removeSource(&m_mixer);
        m_sourceAdded = false;
    }
}

bool MediaEngine::attachMixer()
{
    if (!m_sourceAdded && !m_devices.empty())
        m_sourceAdded = m_output->addSource(&m_mixer);
    return m_sourceAdded || m_devices.empty();
}

// The GUI thread takes the mixer out of the output for a moment and applies what waits itself. Besides
// settle(), this happens when the command ring is full or no slot is free: while the output calls
// back, a full ring or closed devices still on their way back mean it has stopped doing so for a
// while (a sound server that went away), and commands are then neither lost nor refused.
void MediaEngine::applyWaitingCommands()
{
    detachMixer();
    m_mixer.applyCommands();
    collect();
    // Only a mixer that was in the output goes back, and its slot is still free.
    (void)attachMixer();
}

void MediaEngine::collect()
{
    m_mixer.collect([this](int slot) { m_synths.returned(slot); });
}

// A sequencer whose song has stopped (or ended) and rung out gives its synth back: the rendering side
// drops it through a command, and once that is applied the synth is destroyed. The next play makes a new
// one, as the first play did, and chases the song's state into it. The progress display asks for the
// position while a song plays, and the synths' keeper looks in after it has ended. Not from collect():
// posting may apply the waiting commands, which collects.
void MediaEngine::returnRestingSynths()
{
    for (auto& [alias, d] : m_devices) {
        m_synths.releaseTakenBack(d.slot);
        // Only once every command sent to the device is applied does its player tell how its song stands.
        if (m_mixer.applied() < d.lastCommand || !m_synths.resting(d.slot))
            continue;
        d.mode = Mode::Stopped;
        d.positionMs = d.player->positionMs();
        post(d, SequencerSynths::takeBackCommand());
        m_synths.takenBack(d.slot, d.lastCommand);
    }
}

void MediaEngine::post(Device& d, DeviceMixer::Command c)
{
    c.slot = static_cast<uint8_t>(d.slot);
    if (!m_mixer.post(c)) {
        applyWaitingCommands();
        (void)m_mixer.post(c); // the ring is empty now
    }
    d.lastCommand = m_mixer.posted();
    // A transport or volume command is heard at once: the output drops what it queued before it. Any
    // other command only needs an output resting while the mixer was idle to apply it at once.
    if (c.op == Op::Attach || c.op == Op::LendSynth)
        m_output->wake();
    else
        m_output->cut();
}

MediaEngine::Mode MediaEngine::modeOf(const Device& d) const
{
    return m_mixer.applied() >= d.lastCommand ? d.player->mode() : d.mode;
}

int64_t MediaEngine::positionOf(const Device& d) const
{
    return m_mixer.applied() >= d.lastCommand ? d.player->positionMs() : d.positionMs;
}

void MediaEngine::settle()
{
    std::lock_guard lock(m_mutex);
    applyWaitingCommands();
    for (const auto& [alias, d] : m_devices)
        d.player->waitUntilBuffered();
}

uint32_t MediaEngine::open(std::string_view deviceType, std::string_view element, std::string_view aliasText)
{
    std::lock_guard lock(m_mutex);
    collect();
    returnRestingSynths();
    const std::string alias = text::asciiLower(aliasText);
    if (alias.empty() || alias.find_first_of(" \t\r\n\v\f") != std::string::npos)
        return code(MediaError::BadAlias);
    const std::string type = text::asciiLower(deviceType);
    const bool sequencer = type == "sequencer";
    if (!sequencer && type != "waveaudio" && type != "mpegvideo")
        return code(MediaError::UnsupportedDeviceType);
    if (m_devices.contains(alias))
        return code(MediaError::AliasInUse);

    std::unique_ptr<DevicePlayer> player;
    const MediaError e = sequencer ? openSequencer(element, player) : openAudioFile(element, player);
    if (e != MediaError::None)
        return code(e);
    Device device;
    device.player = player.get();
    device.slot = m_mixer.attach(std::move(player));
    if (device.slot < 0) {
        applyWaitingCommands(); // closed devices may still be on their way back
        device.slot = m_mixer.attach(std::move(player));
    }
    if (device.slot < 0)
        return code(MediaError::TooManyDevices);
    if (sequencer)
        m_synths.opened(device.slot, static_cast<const SequencerPlayer&>(*device.player));
    device.lastCommand = m_mixer.posted();
    m_devices.emplace(alias, std::move(device));
    if (!attachMixer()) {
        // An output whose every source slot is taken would leave the device silent and its position
        // frozen.
        close(alias);
        return code(MediaError::OutOfResources);
    }
    return code(MediaError::None);
}

MediaError MediaEngine::openSequencer(std::string_view path, std::unique_ptr<DevicePlayer>& player)
{
    const auto bytes = text::readWholeFile(path, MidiSong::kMaxFileBytes);
    if (!bytes)
        return MediaError::CannotOpenFile;
    auto song = MidiSong::parse(*bytes);
    if (!song)
        return MediaError::BadFileFormat;
    player = std::make_unique<SequencerPlayer>(std::make_unique<const MidiSong>(std::move(*song)), m_output->sampleRate());
    return MediaError::None;
}

MediaError MediaEngine::openAudioFile(std::string_view path, std::unique_ptr<DevicePlayer>& player)
{
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(std::filesystem::path{std::string(path)}, ec))
        return MediaError::CannotOpenFile;
    auto reader = AudioFileReader::open(std::string(path));
    if (!reader)
        return MediaError::BadFileFormat;
    player = AudioFilePlayer::open(std::move(reader), m_output->sampleRate());
    return player ? MediaError::None : MediaError::OutOfResources;
}

void MediaEngine::close(const std::string& alias)
{
    auto it = m_devices.find(alias);
    if (it == m_devices.end())
        return;
    Device& d = it->second;
    DeviceMixer::Command c;
    c.op = Op::Close;
    post(d, c);
    m_synths.closed(d.slot);
    m_devices.erase(it);
    if (m_devices.empty()) {
        // With nothing left to play the mixer leaves the output, and everything comes back at once.
        detachMixer();
        m_mixer.applyCommands();
    }
    collect();
}

uint32_t MediaEngine::sendString(std::string_view text, std::string& reply)
{
    reply.clear();
    std::lock_guard lock(m_mutex);
    collect();
    returnRestingSynths();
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
    const Mode mode = modeOf(d);
    const int64_t position = positionOf(d);
    switch (c.verb) {
    case Verb::StatusLength:
        reply = std::to_string(d.player->lengthMs());
        return MediaError::None;
    case Verb::StatusPosition:
        reply = std::to_string(position);
        return MediaError::None;
    case Verb::StatusMode:
        reply = mode == Mode::Playing ? "playing" : mode == Mode::Paused ? "paused" : "stopped";
        return MediaError::None;
    case Verb::SetTimeFormat:
        return MediaError::None; // milliseconds, the only format, is also every device's default
    case Verb::Close:
        close(c.alias);
        return MediaError::None;
    default:
        break;
    }

    // Every other verb is a command for the rendering side; d.mode and d.positionMs say what it will
    // make of the device, for the status commands that come before it is applied.
    if (c.verb == Verb::Play || c.verb == Verb::Resume) {
        // A sequencer gets its synth when it plays.
        if (const std::optional<DeviceMixer::Command> lend = m_synths.lend(d.slot))
            post(d, *lend);
    }
    DeviceMixer::Command command;
    d.mode = mode;
    d.positionMs = position;
    switch (c.verb) {
    case Verb::SetVolume:
        if (c.channels != MediaCommand::Channels::Right)
            d.volumeLeft = static_cast<int>(c.value);
        if (c.channels != MediaCommand::Channels::Left)
            d.volumeRight = static_cast<int>(c.value);
        command.op = Op::Volume;
        command.left = static_cast<int16_t>(d.volumeLeft);
        command.right = static_cast<int16_t>(d.volumeRight);
        break;
    case Verb::Play:
        command.op = Op::Play;
        if (c.value >= 0) {
            command.ms = std::clamp<int64_t>(c.value, 0, d.player->lengthMs());
            command.token = d.player->prepareSeek(command.ms);
            d.positionMs = command.ms;
        }
        d.mode = Mode::Playing;
        break;
    case Verb::Pause:
        command.op = Op::Pause;
        if (mode == Mode::Playing)
            d.mode = Mode::Paused;
        break;
    case Verb::Resume:
        command.op = Op::Resume;
        if (mode == Mode::Paused)
            d.mode = Mode::Playing;
        break;
    case Verb::Stop:
        command.op = Op::Stop;
        d.mode = Mode::Stopped;
        break;
    case Verb::Seek:
        command.op = Op::Seek;
        command.ms = c.value == MediaCommand::kSeekToEnd ? d.player->lengthMs()
                                                          : std::clamp<int64_t>(c.value, 0, d.player->lengthMs());
        command.token = d.player->prepareSeek(command.ms);
        d.mode = Mode::Stopped;
        d.positionMs = command.ms;
        break;
    default:
        return MediaError::None;
    }
    post(d, command);
    return MediaError::None;
}

std::unique_ptr<MediaService> createMediaEngine(audio::AudioOutput* output)
{
    return std::make_unique<MediaEngine>(output);
}

} // namespace media
