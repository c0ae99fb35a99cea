#include "engine/media/FileStreamer.h"

#include <samplerate.h>

#include <chrono>

namespace media {

namespace {

constexpr int64_t kInputFrames = 1024;

} // namespace

FileStreamer::FileStreamer(std::unique_ptr<AudioFileReader> reader, int outputRate)
    : m_reader(std::move(reader)),
      m_sourceRate(m_reader->sampleRate()),
      m_outputRate(outputRate),
      m_frames(m_reader->frames()),
      m_chunks(kChunks)
{
    if (m_sourceRate != m_outputRate) {
        // Medium quality keeps 97 dB of signal to noise over 90 % of the band, which covers a 44.1 kHz
        // file to 19.8 kHz, at a third of the best converter's cost.
        int error = 0;
        m_resampler = src_new(SRC_SINC_MEDIUM_QUALITY, 2, &error);
        if (m_resampler == nullptr)
            return; // silence at the wrong speed is no way to play a file: running() says so
        m_input.resize(static_cast<size_t>(2 * kInputFrames));
    }
    m_thread = std::thread([this] { run(); });
}

FileStreamer::~FileStreamer()
{
    m_stop.store(true, std::memory_order_release);
    wake();
    if (m_thread.joinable())
        m_thread.join();
    if (m_resampler != nullptr)
        src_delete(m_resampler);
}

uint32_t FileStreamer::request(int64_t frame)
{
    uint32_t ticket;
    {
        std::lock_guard lock(m_requestMutex);
        ticket = ++m_requestTicket;
        m_requestFrame = frame;
    }
    wake();
    return ticket;
}

void FileStreamer::wake() noexcept
{
    m_wake.fetch_add(1, std::memory_order_release);
    m_wake.notify_one();
}

void FileStreamer::waitUntilIdle() const
{
    while (m_idleAt.load(std::memory_order_acquire) != m_wake.load(std::memory_order_acquire))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

const FileStreamer::Chunk* FileStreamer::front() const noexcept
{
    const uint64_t read = m_read.load(std::memory_order_relaxed);
    if (read == m_written.load(std::memory_order_acquire))
        return nullptr;
    return &m_chunks[read % kChunks];
}

void FileStreamer::pop() noexcept
{
    const uint64_t read = m_read.load(std::memory_order_relaxed) + 1;
    m_read.store(read, std::memory_order_release);
    // Wake the worker once per half ring: it then refills what was played in one go.
    if (m_written.load(std::memory_order_acquire) - read == kChunks / 2)
        wake();
}

bool FileStreamer::ready(uint32_t ticket, int chunks) const noexcept
{
    const uint64_t read = m_read.load(std::memory_order_relaxed);
    const uint64_t written = m_written.load(std::memory_order_acquire);
    if (written == read)
        return false;
    const Chunk& newest = m_chunks[(written - 1) % kChunks];
    return newest.ticket == ticket && (written - read >= static_cast<uint64_t>(chunks) || newest.last);
}

void FileStreamer::startRun(int64_t frame)
{
    // A run that cannot start still ends with a chunk of its own, so that the player stops instead of
    // waiting for the run for ever.
    m_seekFailed = !m_reader->seek(frame);
    m_runDone = false;
    if (m_resampler != nullptr)
        src_reset(m_resampler);
    m_inputFrames = m_inputUsed = 0;
    m_inputEnded = false;
}

// Fills one chunk of the current run: frames read straight from the file at the same rate, or
// resampled through the converter, whose input is refilled from the file as it takes it.
void FileStreamer::fill(Chunk& c)
{
    c.ticket = m_ticket;
    c.frames = 0;
    c.last = false;
    if (m_seekFailed) {
        c.last = true;
    } else if (m_resampler == nullptr) {
        c.frames = static_cast<int>(m_reader->read(c.samples.data(), kChunkFrames));
        c.last = c.frames < kChunkFrames;
    } else {
        while (c.frames < kChunkFrames) {
            if (m_inputUsed == m_inputFrames && !m_inputEnded) {
                m_inputFrames = m_reader->read(m_input.data(), kInputFrames);
                m_inputUsed = 0;
                m_inputEnded = m_inputFrames < kInputFrames;
            }
            SRC_DATA d{};
            d.data_in = m_input.data() + 2 * m_inputUsed;
            d.input_frames = static_cast<long>(m_inputFrames - m_inputUsed);
            d.data_out = c.samples.data() + 2 * c.frames;
            d.output_frames = kChunkFrames - c.frames;
            d.end_of_input = m_inputEnded ? 1 : 0;
            d.src_ratio = static_cast<double>(m_outputRate) / m_sourceRate;
            if (src_process(m_resampler, &d) != 0) {
                c.last = true;
                break;
            }
            m_inputUsed += d.input_frames_used;
            c.frames += static_cast<int>(d.output_frames_gen);
            if (m_inputEnded && m_inputUsed == m_inputFrames && d.output_frames_gen == 0) {
                c.last = true;
                break;
            }
        }
    }
    m_runDone = c.last;
}

void FileStreamer::run()
{
    for (;;) {
        const uint32_t wakeSeen = m_wake.load(std::memory_order_acquire);
        if (m_stop.load(std::memory_order_acquire))
            return;
        bool worked = false;
        uint32_t ticket;
        int64_t frame;
        {
            std::lock_guard lock(m_requestMutex);
            ticket = m_requestTicket;
            frame = m_requestFrame;
        }
        if (ticket != m_ticket) {
            m_ticket = ticket;
            startRun(frame);
            worked = true;
        }
        while (!m_runDone) {
            const uint64_t written = m_written.load(std::memory_order_relaxed);
            if (written - m_read.load(std::memory_order_acquire) == kChunks)
                break;
            fill(m_chunks[written % kChunks]);
            m_written.store(written + 1, std::memory_order_release);
            worked = true;
            if (m_wake.load(std::memory_order_acquire) != wakeSeen)
                break; // a new request or the end may be waiting
        }
        if (worked)
            continue;
        m_idleAt.store(wakeSeen, std::memory_order_release);
        m_wake.wait(wakeSeen, std::memory_order_acquire);
    }
}

} // namespace media
