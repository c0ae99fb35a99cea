#include "engine/media/Mp3Reader.h"

#include <mpg123.h>

#include <algorithm>
#include <cstdint>

namespace media {

namespace {

// Frames decoded ahead of a seek's target so that its bit reservoir is filled: layer III borrows up to
// 511 bytes from earlier frames, which at the lowest bitrates of a VBR file is many frames back (with
// 8 frames, the first 300 samples after a seek into such a file still differed from playing through).
constexpr long kPreframes = 16;

// Past this many changes of rate the file is taken to end: a real one has a few.
constexpr size_t kMaxSegments = 64;

// Samples one frame holds at its own rate, or 0 for a frame that must not play.
int64_t samplesOf(const mpg123_frameinfo2& frame)
{
    // A free-format frame of layer I or II would be decoded with the allocation table of the lowest
    // bitrates: loud noise instead of its tone. Layer III needs no table and decodes right.
    if (frame.bitrate == 0 && frame.layer != 3)
        return 0;
    switch (frame.layer) {
    case 1:
        return 384;
    case 2:
        return 1152;
    case 3:
        return frame.version == MPG123_1_0 ? 1152 : 576;
    default:
        return 0;
    }
}

} // namespace

Mp3Reader::Mp3Reader(files::WatchedFile file) : m_file(std::move(file)) {}

Mp3Reader::~Mp3Reader()
{
    if (m_handle != nullptr)
        mpg123_delete(m_handle); // closes the stream, not the descriptor
}

std::unique_ptr<Mp3Reader> Mp3Reader::open(files::WatchedFile file)
{
    std::unique_ptr<Mp3Reader> r(new Mp3Reader(std::move(file)));
    if (!r->start(true))
        return nullptr;
    return r;
}

bool Mp3Reader::start(bool gapless)
{
    if (m_handle == nullptr)
        m_handle = mpg123_new(nullptr, nullptr);
    if (m_handle == nullptr)
        return false;
    // Quiet: a damaged file would print every resync. Gapless: the encoder's delay and padding that a
    // LAME tag names are cut, so that the length is the sound's.
    if (mpg123_param(m_handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0) != MPG123_OK ||
        mpg123_param(m_handle, gapless ? MPG123_ADD_FLAGS : MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0) != MPG123_OK ||
        mpg123_param(m_handle, MPG123_PREFRAMES, kPreframes, 0) != MPG123_OK)
        return false;
    // Stereo float at whatever rate the first frame has; then that one format only, so that the
    // decoder converts later frames to it instead of changing its output.
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    if (mpg123_format_none(m_handle) != MPG123_OK ||
        mpg123_format2(m_handle, 0, MPG123_STEREO, MPG123_ENC_FLOAT_32) != MPG123_OK ||
        mpg123_open_fd(m_handle, m_file.descriptor()) != MPG123_OK ||
        mpg123_getformat(m_handle, &rate, &channels, &encoding) != MPG123_OK || channels != 2 ||
        encoding != MPG123_ENC_FLOAT_32 || rate < 8000 || rate > 48000 || mpg123_format_none(m_handle) != MPG123_OK ||
        mpg123_format(m_handle, rate, MPG123_STEREO, MPG123_ENC_FLOAT_32) != MPG123_OK)
        return false;
    m_rate = static_cast<int>(rate);
    const int64_t tagged = mpg123_framelength(m_handle); // the tag's count, before the walk updates it
    const int64_t frames = countFrames();
    if (frames == 0)
        return false;
    m_frames = startOf(m_segments.back(), frames);
    long delay = -1;
    long padding = -1;
    double unused = 0;
    if (gapless && mpg123_getstate(m_handle, MPG123_ENC_DELAY, &delay, &unused) == MPG123_OK &&
        mpg123_getstate(m_handle, MPG123_ENC_PADDING, &padding, &unused) == MPG123_OK && delay >= 0 && padding >= 0) {
        // The decoder cuts the padding after the frame the tag counts and places its seeks as if the
        // stream ended there, at one rate: right only for the file the tag was written for. Files
        // joined after a tagged one, or cut short, are decoded whole instead.
        if (frames != tagged || m_segments.size() > 1)
            return start(false);
        m_frames -= delay + padding;
    }
    return m_frames > 0 && seek(0);
}

// The decoder converts a frame at twice or four times the output rate by dropping subbands, exactly;
// any other rate by stepping through it in 1/32768ths of a sample, the step rounded down and its phase
// taken as if every frame from the stream's start had been at that rate.
int64_t Mp3Reader::startOf(const Segment& s, int64_t frame) const
{
    if (s.rate == m_rate || s.rate == 2 * m_rate || s.rate == 4 * m_rate)
        return s.sample + (frame - s.frame) * s.samples * m_rate / s.rate;
    // 128 bits: a file of many frames times a step of up to 2^18 passes 2^63.
    constexpr __int128 kUnit = 32768;
    const __int128 step = __int128{m_rate} * kUnit / s.rate;
    const __int128 phase = (kUnit / 2 + __int128{s.frame} * s.samples * step) % kUnit;
    return s.sample + static_cast<int64_t>((phase + __int128{frame - s.frame} * s.samples * step) / kUnit);
}

// Walks the frames through the decoder's own parser (the same junk skipping and resyncs as when it
// decodes) without decoding them.
int64_t Mp3Reader::countFrames()
{
    m_segments.clear();
    // getformat() has read the first frame already, or more when the gapless start cuts whole frames;
    // those are frames like the one it stopped at.
    int64_t frames = std::max<int64_t>(mpg123_tellframe(m_handle), 0);
    for (int status = MPG123_OK; status == MPG123_OK || status == MPG123_NEW_FORMAT;
         status = mpg123_framebyframe_next(m_handle)) {
        mpg123_frameinfo2 frame{};
        if (mpg123_info2(m_handle, &frame) != MPG123_OK || frame.rate <= 0)
            break;
        if (m_segments.empty())
            m_layer = frame.layer;
        const int64_t samples = samplesOf(frame);
        if (!plays(frame.layer, samples))
            break;
        if (m_segments.empty() || m_segments.back().samples != samples || m_segments.back().rate != frame.rate) {
            if (m_segments.size() == kMaxSegments)
                break;
            const int64_t first = m_segments.empty() ? 0 : frames;
            const int64_t sample = m_segments.empty() ? 0 : startOf(m_segments.back(), frames);
            m_segments.push_back({first, sample, static_cast<int>(samples), frame.rate});
        }
        ++frames;
    }
    return m_segments.empty() ? 0 : frames;
}

bool Mp3Reader::seek(int64_t frame)
{
    frame = std::clamp<int64_t>(frame, 0, m_frames);
    m_next = frame;
    m_pendingFrames = 0;
    m_skip = 0;
    m_ended = false;
    if (frame == m_frames)
        return true; // reads give nothing from here
    if (m_segments.size() == 1)
        return mpg123_seek(m_handle, frame, SEEK_SET) == frame;
    // The decoder counts samples as if every frame gave as many as the current one: past a change of
    // rate its own seeks land elsewhere. Here the MPEG frame is found by the count from the open, and
    // what the frame gives before the target is decoded and dropped.
    const auto after = std::upper_bound(m_segments.begin(), m_segments.end(), frame,
                                        [](int64_t f, const Segment& s) { return f < s.sample; });
    const Segment& s = *std::prev(after);
    int64_t mpegFrame = s.frame + (frame - s.sample) * s.rate / (int64_t{s.samples} * m_rate);
    const int64_t end = after != m_segments.end() ? after->frame : INT64_MAX;
    while (mpegFrame > s.frame && startOf(s, mpegFrame) > frame)
        --mpegFrame;
    while (mpegFrame + 1 < end && startOf(s, mpegFrame + 1) <= frame)
        ++mpegFrame;
    if (mpg123_seek_frame(m_handle, mpegFrame, SEEK_SET) != mpegFrame)
        return false;
    m_skip = frame - startOf(s, mpegFrame);
    return true;
}

// Decodes the next frame that gives sound; false at the end of what plays.
bool Mp3Reader::decodeFrame()
{
    while (!m_ended) {
        off_t number = 0;
        unsigned char* audio = nullptr;
        size_t bytes = 0;
        const int status = mpg123_decode_frame(m_handle, &number, &audio, &bytes);
        if (status == MPG123_NEW_FORMAT) {
            long rate = 0;
            int channels = 0;
            int encoding = 0;
            if (mpg123_getformat(m_handle, &rate, &channels, &encoding) != MPG123_OK || rate != m_rate ||
                channels != 2 || encoding != MPG123_ENC_FLOAT_32)
                m_ended = true;
            continue;
        }
        mpg123_frameinfo2 frame{};
        if (status != MPG123_OK || mpg123_info2(m_handle, &frame) != MPG123_OK ||
            !plays(frame.layer, samplesOf(frame))) {
            m_ended = true;
            break;
        }
        int64_t frames = static_cast<int64_t>(bytes / (2 * sizeof(float)));
        const int64_t dropped = std::min(m_skip, frames);
        m_skip -= dropped;
        frames -= dropped;
        if (frames == 0)
            continue; // cut whole by the gapless start, or before a seek's target
        m_pending = reinterpret_cast<const float*>(audio) + 2 * dropped;
        m_pendingFrames = frames;
        return true;
    }
    return false;
}

int64_t Mp3Reader::read(float* out, int64_t count)
{
    count = std::min(count, m_frames - m_next);
    if (count <= 0 || m_changed)
        return 0;
    if (!m_file.unchanged()) {
        m_changed = true;
        return 0;
    }
    int64_t done = 0;
    while (done < count && (m_pendingFrames > 0 || decodeFrame())) {
        const int64_t n = std::min(count - done, m_pendingFrames);
        float* dst = out + 2 * done;
        for (int64_t i = 0; i < 2 * n; ++i)
            dst[i] = clean(m_pending[i]);
        m_pending += 2 * n;
        m_pendingFrames -= n;
        done += n;
    }
    // A change during the read may have handed the decoder foreign bytes: drop what it made of them.
    if (!m_file.unchanged()) {
        m_changed = true;
        return 0;
    }
    m_next += done;
    return done;
}

} // namespace media
