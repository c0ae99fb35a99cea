/*
 * Sends string commands for one accompaniment file through an attached media service, each built
 * as a verb, a random hex alias fixed at construction, then optional arguments. A zero return code
 * counts as success. Opening chooses a device type from the file's extension, and status replies
 * are parsed into clamped 32-bit numbers. With no service attached, including after main attaches
 * nullptr, every send returns the unknown-alias code and opening fails.
 */
#include "accompaniment/MediaPlayer.h"

#include "platform/media/MediaError.h"
#include "platform/text/Ascii.h"
#include "platform/text/Utf8.h"

#include <array>
#include <limits>
#include <random>

namespace accompaniment {
namespace {

// readReplyNumber reads one character less than these sizes: at most 49 characters of a length
// reply and 254 of a position reply.
constexpr size_t kLengthReplyBytes = 50;
constexpr size_t kPositionReplyBytes = 255;
// setVolume multiplies its inputs by 10, so an input of 100 reaches exactly this limit.
constexpr int64_t kMaxVolume = 1000;

} // namespace

// The single player that the form's handlers use. main attaches its service before the window
// loads and attaches nullptr after the event loop ends.
MediaPlayer 媒体播放1;

// The alias is made once, so every later command addresses the same device name.
MediaPlayer::MediaPlayer() : m_alias(makeAlias()) {}

MediaPlayer::~MediaPlayer() = default;

void MediaPlayer::attach(std::unique_ptr<media::MediaService> service) { m_service = std::move(service); }

// Builds 32 lowercase hex digits from 16 random bytes, high nibble first, so the byte 0x4a gives
// "4a".
std::string MediaPlayer::makeAlias()
{
    std::array<unsigned char, 16> bytes{};
    try {
        std::random_device random;
        std::uniform_int_distribution<unsigned> byte(0, 255);
        for (unsigned char& b : bytes)
            b = static_cast<unsigned char>(byte(random));
    } catch (...) {
        return {};   // no random source: the alias stays empty, as when no GUID can be made
    }
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);   // version 4: random
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);   // the standard variant
    constexpr char kDigits[] = "0123456789abcdef";
    std::string alias;
    alias.reserve(32);
    for (unsigned char b : bytes) {
        alias += kDigits[b >> 4];
        alias += kDigits[b & 0x0F];
    }
    return alias;
}

// Takes up to 3 bytes after the last '.', or from the path's start when there is none, and
// lowercases each byte. "Song.MP3" gives "mp3", and "tune.midi" gives "mid" because a fourth byte
// would pass the limit.
std::string MediaPlayer::extensionOf(std::string_view path)
{
    // No byte of a multi-byte UTF-8 character is below 0x80, so the last "." byte is always a real
    // full stop and never the tail of a wider character.
    const size_t dot = path.rfind('.');
    const std::string_view from = dot == std::string_view::npos ? path : path.substr(dot + 1);
    std::string extension;
    for (size_t i = 0; i < from.size();) {
        const size_t length = text::utf8Length(static_cast<unsigned char>(from[i]));
        // Stops before a character that would exceed 3 bytes or run past the end, so a multi-byte
        // character is never split.
        if (extension.size() + length > 3 || i + length > from.size())
            break;
        for (size_t k = 0; k < length; ++k)
            extension += text::asciiLower(from[i + k]);
        i += length;
    }
    return extension;
}

std::string_view MediaPlayer::deviceTypeFor(std::string_view extension)
{
    struct Row {
        std::string_view extension, deviceType;
    };
    static constexpr Row kTable[] = {
        {"avi", "avivideo"},   {"wav", "waveaudio"},   {"cda", "cdaudio"},
        {"rm", "MPEGvideo"},   {"ra", "MPEGvideo"},    {"mp3", "MPEGvideo"},  {"ram", "MPEGvideo"},
        {"mid", "Sequencer"},  {"rmi", "Sequencer"},   {"idi", "Sequencer"},
        {"asf", "MPEGvideo2"}, {"wma", "MPEGvideo2"},  {"asx", "MPEGvideo2"}, {"ivf", "MPEGvideo2"},
        {"lsf", "MPEGvideo2"}, {"lsx", "MPEGvideo2"},  {"p2v", "MPEGvideo2"}, {"wax", "MPEGvideo2"},
        {"wvx", "MPEGvideo2"}, {"wmx", "MPEGvideo2"},  {"wmp", "MPEGvideo2"},
    };
    // The comparison is exact and case-sensitive, so callers pass extensionOf's lowercase result.
    // An empty or unlisted extension such as "ogg" falls through to MPEGvideo.
    for (const Row& row : kTable)
        if (row.extension == extension)
            return row.deviceType;
    return "MPEGvideo";
}

int32_t MediaPlayer::readReplyNumber(std::string_view reply, size_t bufferBytes)
{
    if (bufferBytes == 0)
        return 0;
    // Only the first bufferBytes - 1 characters count. Leading spaces or tabs and one sign are
    // then accepted.
    reply = reply.substr(0, bufferBytes - 1);
    size_t i = 0;
    while (i < reply.size() && (reply[i] == ' ' || reply[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < reply.size() && (reply[i] == '+' || reply[i] == '-'))
        negative = reply[i++] == '-';
    // Digits saturate at 2^31, so long input cannot overflow. "-99999999999" returns INT32_MIN,
    // and "99999999999" returns 2147483647.
    constexpr int64_t kLimit = int64_t(std::numeric_limits<int32_t>::max()) + 1;
    int64_t value = 0;
    for (; i < reply.size() && reply[i] >= '0' && reply[i] <= '9'; ++i)
        value = std::min(value * 10 + (reply[i] - '0'), kLimit);
    if (negative)
        return static_cast<int32_t>(-value);
    return static_cast<int32_t>(std::min<int64_t>(value, std::numeric_limits<int32_t>::max()));
}

uint32_t MediaPlayer::send(std::string_view verb, std::string_view rest)
{
    std::string ignored;
    return send(verb, rest, ignored);
}

uint32_t MediaPlayer::send(std::string_view verb, std::string_view rest, std::string& reply)
{
    // The reply is cleared first, so a caller never sees earlier text, even when no service is
    // attached.
    reply.clear();
    if (!m_service)
        return media::code(media::MediaError::UnknownAlias);
    std::string command;
    command.reserve(verb.size() + m_alias.size() + rest.size() + 2);
    // For an alias A, send("play", "from 0") sends "play A from 0".
    command.append(verb).append(" ").append(m_alias);
    if (!rest.empty())
        command.append(" ").append(rest);
    return m_service->sendString(command, reply);
}

bool MediaPlayer::openMedia(std::string_view path)
{
    (void)send("close");   // whatever is open under the alias; with nothing open the error is expected
    // The path and extension are stored before the service check, so they hold the latest request
    // even when opening fails.
    m_path = path;
    m_extension = extensionOf(m_path);
    if (!m_service)
        return false;
    return m_service->open(deviceTypeFor(m_extension), m_path, m_alias) == 0;
}

int32_t MediaPlayer::mediaLength()
{
    (void)send("set", "time format milliseconds");
    std::string reply;
    if (send("status", "length", reply) != 0)
        return 0;
    return readReplyNumber(reply, kLengthReplyBytes);
}

int32_t MediaPlayer::mediaPosition()
{
    std::string reply;
    if (send("status", "position", reply) != 0)
        return -1;
    return readReplyNumber(reply, kPositionReplyBytes);
}

bool MediaPlayer::playFrom(int32_t position)
{
    m_paused = false;
    return send("play", "from " + std::to_string(position)) == 0;
}

bool MediaPlayer::togglePause()
{
    // The flag flips before sending and stays flipped if the send fails, so pause and resume
    // alternate by call count.
    m_paused = !m_paused;
    return send(m_paused ? "pause" : "resume") == 0;
}

bool MediaPlayer::stopMedia()
{
    if (send("stop") != 0)
        return false;
    (void)send("seek", "to start");
    return true;
}

bool MediaPlayer::setVolume(int32_t left, int32_t right)
{
    // In 64 bits, so that ten times any 32-bit value is exact.
    const int64_t leftVolume = int64_t(left) * 10;
    const int64_t rightVolume = int64_t(right) * 10;
    // Each send runs before "&& allSucceeded", so the right channel is still sent after a left
    // failure. For (75, 75) both commands carry 750. For a left input of 120, which gives 1200,
    // left is skipped and the call returns false.
    bool leftSent = false;
    bool allSucceeded = true;
    if (leftVolume >= 0 && leftVolume <= kMaxVolume) {
        leftSent = true;
        allSucceeded = send("setaudio", "left volume to " + std::to_string(leftVolume)) == 0 && allSucceeded;
    }
    if (rightVolume >= 0 && rightVolume <= kMaxVolume)
        allSucceeded = send("setaudio", "right volume to " + std::to_string(rightVolume)) == 0 && allSucceeded;
    return leftSent && allSucceeded;
}

void MediaPlayer::close() { (void)send("close"); }

} // namespace accompaniment
