#include "platform/media/AudioFileReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace media {

namespace {

constexpr int64_t kScratchFrames = 1024;

// Float and double files may hold anything; integer formats arrive already within -1..1.
float clean(float v) { return v == v ? std::clamp(v, -1.0f, 1.0f) : 0.0f; }

} // namespace

bool AudioFileReader::identify(int fd, Identity& id)
{
    struct stat st{};
    if (fstat(fd, &st) != 0)
        return false;
    id = {st.st_dev, st.st_ino, st.st_size, int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec};
    return true;
}

std::unique_ptr<AudioFileReader> AudioFileReader::open(const std::string& path)
{
    // libsndfile opens by name, since it recognises an mp3 with junk before its first frame only by
    // the extension. The descriptor opened before it and checked after it is the same file unless the
    // file was swapped in between, which counts as a failure.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    std::unique_ptr<AudioFileReader> r(new AudioFileReader);
    r->m_fd = fd;
    struct stat st{};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !identify(fd, r->m_identity))
        return nullptr;
    SF_INFO info{};
    r->m_file = sf_open(path.c_str(), SFM_READ, &info);
    if (r->m_file == nullptr)
        return nullptr;
    struct stat named{};
    if (stat(path.c_str(), &named) != 0 || named.st_ino != r->m_identity.inode || named.st_dev != r->m_identity.device)
        return nullptr;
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

AudioFileReader::~AudioFileReader()
{
    if (m_file != nullptr)
        sf_close(m_file);
    if (m_fd >= 0)
        ::close(m_fd);
}

bool AudioFileReader::frameExists(int64_t frame)
{
    float one[2];
    m_next = frame;
    if (sf_seek(m_file, frame, SEEK_SET) != frame)
        return false;
    return read(one, 1) == 1;
}

// libsndfile takes an mp3's length from its Xing header or from its size and first bitrate; a cut or
// damaged file then claims more than it holds (one test file claims 31 minutes and holds 0.4 s).
// Seeking is exact, so a claim whose last frame does not decode is replaced by the last frame that
// does, found by halving: a few dozen seeks instead of decoding the whole file.
int64_t AudioFileReader::countFrames(int64_t claimed)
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

bool AudioFileReader::unchanged() const
{
    Identity now;
    return identify(m_fd, now) && now == m_identity;
}

bool AudioFileReader::seek(int64_t frame)
{
    frame = std::clamp<int64_t>(frame, 0, m_frames);
    m_next = frame;
    if (frame == m_frames)
        return true; // reads give nothing from here, whatever the decoder thinks of the position
    return sf_seek(m_file, frame, SEEK_SET) == frame;
}

int64_t AudioFileReader::read(float* out, int64_t count)
{
    count = std::min(count, m_frames - m_next);
    if (count <= 0 || m_changed)
        return 0;
    if (!unchanged()) {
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
    if (!unchanged()) {
        m_changed = true;
        return 0;
    }
    m_next += done;
    return done;
}

} // namespace media
