#include "engine/media/SndfileReader.h"

#include <sndfile.h>

#include <algorithm>

namespace media {

namespace {

constexpr int64_t kScratchFrames = 1024;

} // namespace

SndfileReader::SndfileReader(SNDFILE* sf, files::WatchedFile file) : m_file(sf), m_watched(std::move(file)) {}

std::unique_ptr<SndfileReader> SndfileReader::open(SNDFILE* sf, const SF_INFO& info, files::WatchedFile file)
{
    std::unique_ptr<SndfileReader> r(new SndfileReader(sf, std::move(file)));
    if (info.channels < 1 || info.channels > 256 || info.samplerate < 1000 || info.samplerate > 384000)
        return nullptr;
    r->m_channels = info.channels;
    r->m_rate = info.samplerate;
    if (r->m_channels > 2)
        r->m_scratch.resize(static_cast<size_t>(kScratchFrames) * static_cast<size_t>(r->m_channels));
    r->m_frames = r->countFrames(info.frames);
    if (r->m_frames <= 0 || !r->seek(0))
        return nullptr;
    return r;
}

SndfileReader::~SndfileReader() { sf_close(m_file); }

bool SndfileReader::frameExists(int64_t frame)
{
    float one[2];
    m_next = frame;
    if (sf_seek(m_file, frame, SEEK_SET) != frame)
        return false;
    return read(one, 1) == 1;
}

// A damaged file may claim more frames than it holds. Seeking is exact, so a claim whose last frame does
// not decode is replaced by the last frame that does, found by halving: a few dozen seeks instead of
// decoding the whole file.
int64_t SndfileReader::countFrames(int64_t claimed)
{
    if (claimed <= 0)
        return 0;
    m_frames = claimed; // read() stops at m_frames
    if (frameExists(claimed - 1))
        return claimed;
    int64_t good = 0; // frames [0, good) are known to decode
    int64_t bad = claimed;
    while (bad - good > 1) {
        const int64_t mid = good + (bad - good) / 2;
        if (frameExists(mid - 1))
            good = mid;
        else
            bad = mid;
    }
    return good;
}

bool SndfileReader::seek(int64_t frame)
{
    frame = std::clamp<int64_t>(frame, 0, m_frames);
    m_next = frame;
    if (frame == m_frames)
        return true; // reads give nothing from here, whatever the decoder thinks of the position
    return sf_seek(m_file, frame, SEEK_SET) == frame;
}

int64_t SndfileReader::read(float* out, int64_t count)
{
    count = std::min(count, m_frames - m_next);
    if (count <= 0 || m_changed)
        return 0;
    if (!m_watched.unchanged()) {
        m_changed = true;
        return 0;
    }
    int64_t done = 0;
    while (done < count) {
        float* dst = out + 2 * done;
        int64_t got = 0;
        if (m_channels == 2) {
            got = sf_readf_float(m_file, dst, count - done);
        } else if (m_channels == 1) {
            // Read into the first half of the span, then spread each sample over both channels from
            // the end backwards, so nothing is overwritten before it is read.
            got = sf_readf_float(m_file, dst, count - done);
            for (int64_t i = got - 1; i >= 0; --i)
                dst[2 * i] = dst[2 * i + 1] = dst[i];
        } else {
            // Beyond two channels: even channels to the left, odd ones to the right, each side averaged
            // with the first pair weighted fully, so a 5.1 or quad file keeps its balance without clipping.
            got = sf_readf_float(m_file, m_scratch.data(), std::min(count - done, kScratchFrames));
            constexpr float kSideWeight = 0.5f;
            const float normLeft = 1.0f / (1.0f + kSideWeight * static_cast<float>((m_channels - 1) / 2));
            const float normRight = 1.0f / (1.0f + kSideWeight * static_cast<float>((m_channels - 2) / 2));
            for (int64_t f = 0; f < got; ++f) {
                const float* in = m_scratch.data() + f * m_channels;
                float left = clean(in[0]);
                float right = clean(in[1]);
                for (int c = 2; c < m_channels; ++c)
                    (c % 2 == 0 ? left : right) += kSideWeight * clean(in[c]);
                dst[2 * f] = left * normLeft;
                dst[2 * f + 1] = right * normRight;
            }
        }
        if (got <= 0)
            break;
        if (m_channels <= 2)
            for (int64_t i = 0; i < 2 * got; ++i)
                dst[i] = clean(dst[i]);
        done += got;
    }
    // A change during the read may have handed us foreign bytes: drop them.
    if (!m_watched.unchanged()) {
        m_changed = true;
        return 0;
    }
    m_next += done;
    return done;
}

} // namespace media
