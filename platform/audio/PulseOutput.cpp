#include "platform/audio/PulseOutput.h"

#include "platform/audio/RealTimePriority.h"
#include "platform/audio/StreamIdentity.h"

#include <pthread.h>
#include <pulse/pulseaudio.h>

#include <algorithm>

namespace audio {

namespace {

constexpr int kBytesPerFrame = 2 * static_cast<int>(sizeof(float));
// A server that went away is looked for again this often, so that sound is back soon after it returns.
constexpr pa_usec_t kReconnectUsec = 250 * PA_USEC_PER_MSEC;
// While a source is not ready to start (a file's first chunks after a seek), the stream writes nothing
// and looks again this often, as long as the server still holds more than kWaitFloorMs to play: what it
// holds plays on meanwhile, and below that the stream plays silence rather than run dry. The floor is
// well above this machine's longest stalls' share of the accompaniment's 300 ms buffer.
constexpr pa_usec_t kRetryUsec = 5 * PA_USEC_PER_MSEC;
constexpr long long kWaitFloorMs = 100;
// The keyboard's stream thread runs before every ordinary thread of the machine, so that a busy GUI thread,
// a decoding worker or another program does not delay a block past its short buffer (the machine's own
// stalls still can); below the sound server's own threads (PulseAudio takes 5), which must run first to
// play what it writes.
constexpr int kKeyboardPriority = 4;

pa_proplist* identity(OutputRole role, bool forStream)
{
    pa_proplist* list = pa_proplist_new();
    pa_proplist_sets(list, PA_PROP_APPLICATION_NAME, kApplicationName);
    pa_proplist_sets(list, PA_PROP_APPLICATION_ID, kApplicationId);
    pa_proplist_sets(list, PA_PROP_APPLICATION_ICON_NAME, kIconName);
    if (forStream) {
        pa_proplist_sets(list, PA_PROP_MEDIA_NAME, streamName(role));
        pa_proplist_sets(list, PA_PROP_MEDIA_ROLE, mediaRole(role));
        pa_proplist_sets(list, PA_PROP_MEDIA_ICON_NAME, kIconName);
    }
    return list;
}

void unref(pa_operation* operation)
{
    if (operation)
        pa_operation_unref(operation);
}

} // namespace

PulseOutput::PulseOutput(const Options& options)
    : m_options(options)
    , m_chunkFrames(options.role == OutputRole::Keyboard ? 256 : 1024)
{
    if (options.role == OutputRole::Keyboard) {
        LatencyController::Options latency = options.latency;
        latency.sampleRate = options.sampleRate;
        m_controller.emplace(latency);
    }
    if (options.logLatency)
        m_log.emplace(options.role == OutputRole::Keyboard ? "keyboard" : "accompaniment");
}

std::unique_ptr<PulseOutput> PulseOutput::open(const Options& options)
{
    if (options.sampleRate < 8000 || options.sampleRate > 192000)
        return nullptr;
    std::unique_ptr<PulseOutput> output(new PulseOutput(options));
    output->m_mainloop = pa_mainloop_new();
    if (!output->m_mainloop)
        return nullptr;
    output->m_thread = std::thread([raw = output.get()] { raw->run(); });
    output->m_opened.wait(0);
    if (output->m_opened.load() != 1)
        return nullptr; // the destructor ends the thread, which has already stopped
    return output;
}

PulseOutput::~PulseOutput()
{
    m_quit.store(true);
    if (m_mainloop)
        pa_mainloop_wakeup(m_mainloop);
    if (m_thread.joinable())
        m_thread.join();
    if (m_mainloop)
        pa_mainloop_free(m_mainloop);
}

bool PulseOutput::addSource(AudioSource* source)
{
    if (!m_mixer.add(source))
        return false;
    wake();
    return true;
}

void PulseOutput::removeSource(AudioSource* source)
{
    m_mixer.remove(source);
}

void PulseOutput::wake() noexcept
{
    if (!m_wakeRequested.exchange(true))
        pa_mainloop_wakeup(m_mainloop);
}

void PulseOutput::cut() noexcept
{
    m_cutRequested.store(true);
    wake();
}

void PulseOutput::settle(bool connected)
{
    if (m_opened.load() != 0)
        return;
    m_opened.store(connected ? 1 : 2);
    m_opened.notify_all();
}

void PulseOutput::run()
{
    // Named for what it plays, so that a look at the process's threads tells them apart.
    pthread_setname_np(pthread_self(), m_options.role == OutputRole::Keyboard ? "keyboard sound" : "accomp. sound");
    if (m_options.role == OutputRole::Keyboard)
        (void)raiseToRealTime(kKeyboardPriority);
    connect();
    while (!m_quit.load() && m_opened.load() != 2) {
        if (pa_mainloop_iterate(m_mainloop, 1, nullptr) < 0)
            break;
        if (m_wakeRequested.exchange(false)) {
            m_idleFrames = 0;
            if (m_corked.load())
                setCorked(false);
        }
        if (m_cutRequested.exchange(false)) {
            m_cutPending = true;
            tryCut();
        }
    }
    teardown();
    for (pa_time_event** event : {&m_reconnect, &m_retry}) {
        if (*event) {
            pa_mainloop_get_api(m_mainloop)->time_free(*event);
            *event = nullptr;
        }
    }
    settle(false);
}

void PulseOutput::connect()
{
    pa_proplist* props = identity(m_options.role, false);
    m_context = pa_context_new_with_proplist(pa_mainloop_get_api(m_mainloop), kApplicationName, props);
    pa_proplist_free(props);
    if (!m_context) {
        scheduleReconnect();
        return;
    }
    pa_context_set_state_callback(m_context, &PulseOutput::contextState, this);
    const char* server = m_options.server.empty() ? nullptr : m_options.server.c_str();
    if (pa_context_connect(m_context, server, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        scheduleReconnect();
}

void PulseOutput::teardown()
{
    if (m_stream) {
        pa_stream_set_state_callback(m_stream, nullptr, nullptr);
        pa_stream_set_write_callback(m_stream, nullptr, nullptr);
        pa_stream_set_underflow_callback(m_stream, nullptr, nullptr);
        pa_stream_disconnect(m_stream);
        pa_stream_unref(m_stream);
        m_stream = nullptr;
    }
    if (m_context) {
        pa_context_set_state_callback(m_context, nullptr, nullptr);
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
        m_context = nullptr;
    }
    m_corked.store(false);
}

void PulseOutput::scheduleReconnect()
{
    if (!m_everConnected) {
        // No server at start: the caller falls back to another output.
        settle(false);
        return;
    }
    if (m_reconnect)
        return;
    // Not torn down here: this runs inside the failing object's own callback.
    m_reconnect = pa_mainloop_get_api(m_mainloop)->time_new(
        pa_mainloop_get_api(m_mainloop), nullptr, &PulseOutput::reconnectDue, this);
    timeval due{};
    pa_timeval_add(pa_gettimeofday(&due), kReconnectUsec);
    pa_mainloop_get_api(m_mainloop)->time_restart(m_reconnect, &due);
}

void PulseOutput::reconnectDue(pa_mainloop_api* api, pa_time_event* event, const struct timeval*, void* self)
{
    auto* output = static_cast<PulseOutput*>(self);
    api->time_free(event);
    output->m_reconnect = nullptr;
    output->teardown();
    output->connect();
}

void PulseOutput::contextState(pa_context* context, void* self)
{
    auto* output = static_cast<PulseOutput*>(self);
    switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY:
        output->createStream();
        break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        output->scheduleReconnect();
        break;
    default:
        break;
    }
}

void PulseOutput::createStream()
{
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, static_cast<std::uint32_t>(m_options.sampleRate), 2};
    pa_proplist* props = identity(m_options.role, true);
    m_stream = pa_stream_new_with_proplist(m_context, streamName(m_options.role), &spec, nullptr, props);
    pa_proplist_free(props);
    if (!m_stream) {
        scheduleReconnect();
        return;
    }
    pa_stream_set_state_callback(m_stream, &PulseOutput::streamState, this);
    pa_stream_set_write_callback(m_stream, &PulseOutput::streamWrite, this);
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.prebuf = static_cast<std::uint32_t>(-1);
    attr.fragsize = static_cast<std::uint32_t>(-1);
    pa_stream_flags_t flags = PA_STREAM_NOFLAGS;
    if (m_controller) {
        pa_stream_set_underflow_callback(m_stream, &PulseOutput::streamUnderflow, this);
        // The server sizes the device's own buffer to what we ask, so the total is what we ask.
        flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY);
        attr.tlength = static_cast<std::uint32_t>(m_controller->bufferFrames() * kBytesPerFrame);
        attr.minreq = attr.tlength / 4;
    } else {
        const auto frames = static_cast<std::uint32_t>(m_options.accompanimentBufferMs * m_options.sampleRate / 1000.0);
        attr.tlength = frames * kBytesPerFrame;
        attr.minreq = attr.tlength / 4;
        // A cut needs to know, at any moment, how much of what was written has not been heard yet.
        flags = static_cast<pa_stream_flags_t>(PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE);
    }
    if (pa_stream_connect_playback(m_stream, nullptr, &attr, flags, nullptr, nullptr) < 0)
        scheduleReconnect();
}

void PulseOutput::streamState(pa_stream* stream, void* self)
{
    auto* output = static_cast<PulseOutput*>(self);
    switch (pa_stream_get_state(stream)) {
    case PA_STREAM_READY:
        output->m_everConnected = true;
        output->m_connections.fetch_add(1);
        output->m_idleFrames = 0;
        // The server sizes its device's buffer once the stream plays: measured half a second in.
        output->m_logPending = true;
        output->m_reportDueFrames = output->m_options.sampleRate / 2;
        output->settle(true);
        break;
    case PA_STREAM_FAILED:
    case PA_STREAM_TERMINATED:
        output->scheduleReconnect();
        break;
    default:
        break;
    }
}

void PulseOutput::streamWrite(pa_stream*, std::size_t bytes, void* self)
{
    static_cast<PulseOutput*>(self)->onWritable(bytes);
}

long long PulseOutput::waitFloorFrames() const { return kWaitFloorMs * m_options.sampleRate / 1000; }

bool PulseOutput::mayWait(std::size_t writableBytes) const
{
    if (m_controller)
        return false; // the keyboard's sources are always ready, and its buffer is too short to wait in
    const pa_buffer_attr* attr = pa_stream_get_buffer_attr(m_stream);
    if (!attr)
        return false;
    const long long queued = (static_cast<long long>(attr->tlength) - static_cast<long long>(writableBytes)) / kBytesPerFrame;
    return queued > waitFloorFrames();
}

// A cut: the sources step back over what the server has not played yet, and what they render anew is
// written over it in one write, at the place in the stream from which they stepped back: the server takes
// back what its device buffer holds of the old sound, where the device allows, and skips what of the new
// lands in what was already played, so the stream never runs empty and nothing plays twice. The place is
// the server's read index, asked afresh (a report from before an earlier cut would put it elsewhere), less
// its device buffer while it plays. The cut waits, as a write does, while a source is not ready and the
// server still holds enough to play on.
void PulseOutput::tryCut()
{
    if (!m_cutPending || m_cutAsked)
        return;
    if (!m_stream || pa_stream_get_state(m_stream) != PA_STREAM_READY) {
        m_cutPending = false;
        return;
    }
    pa_usec_t latency = 0;
    int negative = 0;
    const bool known = pa_stream_get_latency(m_stream, &latency, &negative) == 0 && negative == 0;
    const long long unheard = known ? static_cast<long long>(latency) * m_options.sampleRate / 1'000'000 : 0;
    // Ready for all it will render at once: a stretch cut short would end in silence.
    const int whole = static_cast<int>(std::min<long long>(unheard + m_options.sampleRate / 10, m_options.sampleRate));
    if (!m_controller && !m_mixer.ready(whole) && unheard > waitFloorFrames()) {
        retryShortly();
        return;
    }
    pa_operation* asked = pa_stream_update_timing_info(m_stream, [](pa_stream*, int success, void* self) {
        static_cast<PulseOutput*>(self)->cutNow(success != 0);
    }, this);
    if (asked == nullptr) {
        cutNow(false);
        return;
    }
    m_cutAsked = true;
    pa_operation_unref(asked);
}

void PulseOutput::cutNow(bool timingFresh)
{
    m_cutAsked = false;
    if (!m_cutPending || !m_stream || pa_stream_get_state(m_stream) != PA_STREAM_READY)
        return;
    m_cutPending = false;
    m_idleFrames = 0;
    const pa_timing_info* timing = timingFresh ? pa_stream_get_timing_info(m_stream) : nullptr;
    if (timing == nullptr || timing->write_index_corrupt != 0 || timing->read_index_corrupt != 0
        || timing->write_index < timing->read_index) {
        unref(pa_stream_flush(m_stream, nullptr, nullptr));
        return;
    }
    const long long device = timing->playing != 0
                                 ? static_cast<long long>(timing->sink_usec) * m_options.sampleRate / 1'000'000
                                 : 0;
    const long long from = std::max<long long>(0, timing->read_index - device * kBytesPerFrame);
    const long long unheard = std::min<long long>((timing->write_index - from) / kBytesPerFrame, m_options.sampleRate);
    if (unheard <= 0)
        return;
    // A command that came while the server was asked may have left a source without what it needs.
    if (!m_controller && !m_mixer.ready(static_cast<int>(unheard)) && unheard > waitFloorFrames()) {
        m_cutPending = true;
        retryShortly();
        return;
    }
    m_mixer.rewind(static_cast<int>(unheard));
    bool idle = true;
    bool waiting = false;
    (void)writeRendered(static_cast<std::size_t>(unheard) * kBytesPerFrame, SourceMixer::Wait::Never,
                        timing->write_index - unheard * kBytesPerFrame, PA_SEEK_ABSOLUTE, idle, waiting);
}

long long PulseOutput::writeRendered(std::size_t bytes, SourceMixer::Wait wait, std::int64_t offset, int seek, bool& idle,
                                     bool& waiting)
{
    long long written = 0;
    while (!waiting && bytes >= static_cast<std::size_t>(kBytesPerFrame)) {
        void* data = nullptr;
        std::size_t size = bytes;
        // The server's shared memory: rendering straight into it saves a copy.
        if (pa_stream_begin_write(m_stream, &data, &size) < 0 || !data)
            break;
        const int frames = static_cast<int>(std::min(size, bytes) / kBytesPerFrame);
        if (frames == 0) {
            pa_stream_cancel_write(m_stream);
            break;
        }
        auto* out = static_cast<float*>(data);
        int done = 0;
        while (done < frames) {
            const int block = std::min(m_chunkFrames, frames - done);
            const SourceMixer::Mixed mixed = m_mixer.mix(out + 2 * done, block, wait);
            if (mixed == SourceMixer::Mixed::Waiting) {
                waiting = true;
                break;
            }
            idle = mixed == SourceMixer::Mixed::Idle && idle;
            done += block;
        }
        if (done == 0) {
            pa_stream_cancel_write(m_stream);
            break;
        }
        const std::size_t used = static_cast<std::size_t>(done) * kBytesPerFrame;
        if (pa_stream_write(m_stream, data, used, nullptr, offset, static_cast<pa_seek_mode_t>(seek)) < 0)
            break;
        // What follows goes right after what was just written.
        offset = 0;
        seek = PA_SEEK_RELATIVE;
        bytes -= used;
        written += done;
    }
    return written;
}

void PulseOutput::retryShortly()
{
    pa_mainloop_api* api = pa_mainloop_get_api(m_mainloop);
    if (!m_retry)
        m_retry = api->time_new(api, nullptr, &PulseOutput::retryDue, this);
    timeval due{};
    pa_timeval_add(pa_gettimeofday(&due), kRetryUsec);
    api->time_restart(m_retry, &due);
}

void PulseOutput::retryDue(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self)
{
    auto* output = static_cast<PulseOutput*>(self);
    if (!output->m_stream || pa_stream_get_state(output->m_stream) != PA_STREAM_READY)
        return;
    if (output->m_cutPending) {
        output->tryCut();
        return;
    }
    const std::size_t writable = pa_stream_writable_size(output->m_stream);
    if (writable != static_cast<std::size_t>(-1))
        output->onWritable(writable);
}

void PulseOutput::onWritable(std::size_t bytes)
{
    // While a cut waits, nothing new goes after what it is to drop.
    if (m_cutPending)
        return;
    bool idle = true;
    bool waiting = false;
    const SourceMixer::Wait wait = mayWait(bytes) ? SourceMixer::Wait::WhileNotReady : SourceMixer::Wait::Never;
    const long long written = writeRendered(bytes, wait, 0, PA_SEEK_RELATIVE, idle, waiting);
    if (waiting)
        retryShortly();
    if (m_controller && m_controller->played(written))
        applyBuffer();
    m_reportDueFrames -= written;
    if (m_reportDueFrames <= 0)
        reportLatency();
    // Paused once every source has been idle for longer than the buffer, so that all that is queued is
    // silence; the queue then stays full, and the next sound is as close as it is while running.
    m_idleFrames = idle ? m_idleFrames + written : 0;
    const pa_buffer_attr* attr = pa_stream_get_buffer_attr(m_stream);
    const long long queued = attr ? attr->tlength / kBytesPerFrame : 0;
    if (idle && m_idleFrames > queued + m_chunkFrames && !m_corked.load() && !m_wakeRequested.load())
        setCorked(true);
}

void PulseOutput::setCorked(bool corked)
{
    if (!m_stream || pa_stream_get_state(m_stream) != PA_STREAM_READY)
        return;
    m_corked.store(corked);
    unref(pa_stream_cork(m_stream, corked ? 1 : 0, nullptr, nullptr));
}

void PulseOutput::streamUnderflow(pa_stream*, void* self)
{
    static_cast<PulseOutput*>(self)->onUnderflow();
}

void PulseOutput::onUnderflow()
{
    m_underruns.fetch_add(1);
    if (m_controller && m_controller->underrun())
        applyBuffer();
}

void PulseOutput::applyBuffer()
{
    if (!m_stream || !m_controller)
        return;
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.prebuf = static_cast<std::uint32_t>(-1);
    attr.fragsize = static_cast<std::uint32_t>(-1);
    attr.tlength = static_cast<std::uint32_t>(m_controller->bufferFrames() * kBytesPerFrame);
    attr.minreq = attr.tlength / 4;
    unref(pa_stream_set_buffer_attr(m_stream, &attr, [](pa_stream*, int, void* self) {
        auto* output = static_cast<PulseOutput*>(self);
        // Measured once the server's device buffer has followed.
        output->m_logPending = true;
        output->m_reportDueFrames = output->m_options.sampleRate / 2;
    }, this));
}

// Runs on the stream's thread after a block has been written, never inside its rendering: asks the server
// for its latency and publishes the total; the answer that follows a change of buffer goes to the log's
// own thread.
void PulseOutput::reportLatency()
{
    if (!m_stream)
        return;
    m_reportDueFrames = 5LL * m_options.sampleRate;
    unref(pa_stream_update_timing_info(m_stream, [](pa_stream* stream, int success, void* self) {
        auto* output = static_cast<PulseOutput*>(self);
        const pa_buffer_attr* attr = pa_stream_get_buffer_attr(stream);
        const pa_timing_info* timing = success ? pa_stream_get_timing_info(stream) : nullptr;
        if (!attr || !timing)
            return;
        if (timing->playing == 0) {
            // Not playing (just started, or refilling after a cut): the server's latency then says nothing
            // of what will be heard. Asked again shortly.
            output->m_reportDueFrames = output->m_options.sampleRate / 10;
            return;
        }
        const double rate = output->m_options.sampleRate;
        const double bufferUs = 1e6 * attr->tlength / kBytesPerFrame / rate;
        const double blockUs = 1e6 * attr->minreq / kBytesPerFrame / rate;
        const double serverUs = static_cast<double>(timing->sink_usec) + static_cast<double>(timing->transport_usec);
        const auto totalUs = static_cast<long long>(bufferUs + blockUs + serverUs);
        output->m_latencyUs.store(totalUs);
        if (!output->m_logPending || !output->m_log)
            return;
        output->m_logPending = false;
        output->m_log->report({static_cast<double>(totalUs) / 1000.0, bufferUs / 1000.0, blockUs / 1000.0, serverUs / 1000.0});
    }, this));
}

} // namespace audio
