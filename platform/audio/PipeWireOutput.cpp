#include "platform/audio/PipeWireOutput.h"

#include "platform/audio/StreamIdentity.h"

#include <pipewire/pipewire.h>
#include <pthread.h>
#include <spa/param/audio/format-utils.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string_view>

namespace audio {

namespace {

constexpr int kBytesPerFrame = 2 * static_cast<int>(sizeof(float));
// A server that went away is looked for again this often, so that sound is back soon after it returns.
constexpr long kReconnectNs = 250'000'000;
// While a source is not ready to start (a file's first chunks after a seek), the accompaniment renders
// nothing and looks again this often, as long as its ring still holds more than kWaitFloorMs: what it holds
// plays on meanwhile, and below that it renders silence rather than run dry (as the PulseAudio output does).
constexpr long kRetryNs = 5'000'000;
constexpr long long kWaitFloorMs = 100;

void initialiseLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { pw_init(nullptr, nullptr); });
}

long long framesToUs(long long frames, int rate)
{
    return frames * 1'000'000 / rate;
}

// Sound, not merely work: a source may be busy for a while without adding any (a command applied, a
// synthesizer's effects settling far below what a 16-bit device can play).
bool audible(const float* samples, int frames)
{
    return std::any_of(samples, samples + 2 * frames, [](float v) { return std::fabs(v) >= 1.0f / 32768.0f; });
}

} // namespace

struct PipeWireOutput::Hooks {
    spa_hook core{};
    spa_hook registry{};
    spa_hook stream{};
    pw_core_events coreEvents{};
    pw_registry_events registryEvents{};
    pw_stream_events streamEvents{};

    Hooks()
    {
        coreEvents.version = PW_VERSION_CORE_EVENTS;
        coreEvents.done = &Hooks::coreDone;
        coreEvents.error = &Hooks::coreError;
        registryEvents.version = PW_VERSION_REGISTRY_EVENTS;
        registryEvents.global = &Hooks::registryGlobal;
        streamEvents.version = PW_VERSION_STREAM_EVENTS;
        streamEvents.state_changed = &Hooks::streamStateChanged;
        streamEvents.process = &Hooks::streamProcess;
    }

    static void coreDone(void* self, uint32_t id, int seq)
    {
        auto* output = static_cast<PipeWireOutput*>(self);
        if (id != PW_ID_CORE || seq != output->m_syncSeq || !output->m_registry)
            return;
        // Every object the server had when we connected has been announced by now.
        spa_hook_remove(&output->m_hooks->registry);
        pw_proxy_destroy(reinterpret_cast<pw_proxy*>(output->m_registry));
        output->m_registry = nullptr;
        if (output->m_sinkSeen)
            output->createStream();
        else
            output->settle(false);
    }

    static void coreError(void* self, uint32_t id, int, int, const char*)
    {
        // An error of the core itself is a lost connection (the server ended) or a refused one.
        if (id == PW_ID_CORE)
            static_cast<PipeWireOutput*>(self)->scheduleReconnect();
    }

    static void registryGlobal(void* self, uint32_t, uint32_t, const char* type, uint32_t, const spa_dict* props)
    {
        if (!type || !props || std::string_view(type) != PW_TYPE_INTERFACE_Node)
            return;
        const char* mediaClass = spa_dict_lookup(props, PW_KEY_MEDIA_CLASS);
        if (mediaClass && std::string_view(mediaClass) == "Audio/Sink")
            static_cast<PipeWireOutput*>(self)->m_sinkSeen = true;
    }

    static void streamStateChanged(void* self, pw_stream_state, pw_stream_state state, const char*)
    {
        auto* output = static_cast<PipeWireOutput*>(self);
        switch (state) {
        case PW_STREAM_STATE_PAUSED:
        case PW_STREAM_STATE_STREAMING:
            if (!output->m_streamUp) {
                output->m_streamUp = true;
                output->m_everConnected = true;
                output->m_connections.fetch_add(1);
                output->m_logPending = true;
                output->settle(true);
            }
            break;
        case PW_STREAM_STATE_ERROR:
        case PW_STREAM_STATE_UNCONNECTED:
            output->scheduleReconnect();
            break;
        default:
            break;
        }
    }

    static void streamProcess(void* self) { static_cast<PipeWireOutput*>(self)->onProcess(); }

    static void eventSignalled(void* self, uint64_t) { static_cast<PipeWireOutput*>(self)->onSignal(); }

    static void retryDue(void* self, uint64_t)
    {
        auto* output = static_cast<PipeWireOutput*>(self);
        output->tryCut();
        output->fill();
    }

    static void reconnectDue(void* self, uint64_t)
    {
        auto* output = static_cast<PipeWireOutput*>(self);
        output->m_reconnectPending = false;
        output->teardown();
        output->connect();
    }
};

PipeWireOutput::PipeWireOutput(const Options& options)
    : m_options(options)
    , m_chunkFrames(options.role == OutputRole::Keyboard ? 256 : 1024)
    , m_hooks(std::make_unique<Hooks>())
    , m_ringFrames(std::max(m_chunkFrames, static_cast<int>(options.accompanimentBufferMs * options.sampleRate / 1000.0)))
{
    if (options.role == OutputRole::Keyboard) {
        LatencyController::Options latency = options.latency;
        latency.sampleRate = options.sampleRate;
        m_controller.emplace(latency);
    } else {
        // Room for what it holds and for as much again rendered after a cut, while the old still plays.
        m_ring = std::make_unique<FrameRing>(2 * (m_ringFrames + m_chunkFrames));
    }
    if (options.logLatency)
        m_log.emplace(options.role == OutputRole::Keyboard ? "keyboard" : "accompaniment");
}

std::unique_ptr<PipeWireOutput> PipeWireOutput::open(const Options& options)
{
    if (options.sampleRate < 8000 || options.sampleRate > 192000)
        return nullptr;
    initialiseLibrary();
    std::unique_ptr<PipeWireOutput> output(new PipeWireOutput(options));
    output->m_loop = pw_loop_new(nullptr);
    if (!output->m_loop)
        return nullptr;
    output->m_event = pw_loop_add_event(output->m_loop, &Hooks::eventSignalled, output.get());
    output->m_reconnect = pw_loop_add_timer(output->m_loop, &Hooks::reconnectDue, output.get());
    output->m_retry = pw_loop_add_timer(output->m_loop, &Hooks::retryDue, output.get());
    if (!output->m_event || !output->m_reconnect || !output->m_retry)
        return nullptr;
    output->m_thread = std::thread([raw = output.get()] { raw->run(); });
    std::unique_lock lock(output->m_openMutex);
    output->m_openChanged.wait_for(lock, std::chrono::milliseconds(options.openTimeoutMs),
        [&] { return output->m_opened != 0; });
    if (output->m_opened != 1)
        return nullptr; // the destructor ends the thread
    return output;
}

PipeWireOutput::~PipeWireOutput()
{
    m_quit.store(true);
    if (m_thread.joinable()) {
        pw_loop_signal_event(m_loop, m_event);
        m_thread.join();
    }
    if (m_loop) {
        if (m_event)
            pw_loop_destroy_source(m_loop, m_event);
        for (spa_source* timer : {m_reconnect, m_retry}) {
            if (timer)
                pw_loop_destroy_source(m_loop, timer);
        }
        pw_loop_destroy(m_loop);
    }
}

bool PipeWireOutput::addSource(AudioSource* source)
{
    if (!m_mixer.add(source))
        return false;
    wake();
    return true;
}

void PipeWireOutput::removeSource(AudioSource* source)
{
    m_mixer.remove(source);
}

void PipeWireOutput::wake() noexcept
{
    if (!m_wakeRequested.exchange(true))
        pw_loop_signal_event(m_loop, m_event);
}

void PipeWireOutput::cut() noexcept
{
    if (m_ring)
        m_cutRequested.store(true);
    wake();
}

void PipeWireOutput::settle(bool connected)
{
    {
        const std::lock_guard lock(m_openMutex);
        if (m_opened != 0)
            return;
        m_opened = connected ? 1 : 2;
    }
    // A first connection that failed ends the thread: the caller falls back to another output.
    if (!connected)
        m_quit.store(true);
    m_openChanged.notify_all();
}

void PipeWireOutput::run()
{
    // Named for what it plays, so that a look at the process's threads tells them apart.
    pthread_setname_np(pthread_self(), m_options.role == OutputRole::Keyboard ? "keyboard sound" : "accomp. sound");
    pw_loop_enter(m_loop);
    // The real-time client configuration: the library gives its data thread a real-time priority where the
    // system allows it, as a sound server's own clients have.
    pw_properties* props = pw_properties_new(PW_KEY_CONFIG_NAME, "client-rt.conf", PW_KEY_APP_NAME, kApplicationName,
        PW_KEY_APP_ID, kApplicationId, PW_KEY_APP_ICON_NAME, kIconName, nullptr);
    m_context = pw_context_new(m_loop, props, 0);
    if (m_context)
        connect();
    else
        settle(false);
    while (!m_quit.load()) {
        const int result = pw_loop_iterate(m_loop, -1);
        if (result < 0 && result != -EINTR)
            break;
    }
    teardown();
    if (m_context)
        pw_context_destroy(m_context);
    m_context = nullptr;
    pw_loop_leave(m_loop);
    settle(false);
}

void PipeWireOutput::connect()
{
    pw_properties* props = m_options.remote.empty() ? nullptr
                                                    : pw_properties_new(PW_KEY_REMOTE_NAME, m_options.remote.c_str(), nullptr);
    m_core = pw_context_connect(m_context, props, 0);
    if (!m_core) {
        scheduleReconnect();
        return;
    }
    pw_core_add_listener(m_core, &m_hooks->core, &m_hooks->coreEvents, this);
    if (m_everConnected) {
        createStream();
        return;
    }
    // The first time, a server without an audio sink is no place for our sound.
    m_sinkSeen = false;
    m_registry = pw_core_get_registry(m_core, PW_VERSION_REGISTRY, 0);
    pw_registry_add_listener(m_registry, &m_hooks->registry, &m_hooks->registryEvents, this);
    m_syncSeq = pw_core_sync(m_core, PW_ID_CORE, 0);
}

void PipeWireOutput::teardown()
{
    if (m_stream) {
        spa_hook_remove(&m_hooks->stream);
        m_hooks->stream = {};
        // Returns once the data thread has let go of the stream.
        pw_stream_destroy(m_stream);
        m_stream = nullptr;
    }
    if (m_registry) {
        spa_hook_remove(&m_hooks->registry);
        m_hooks->registry = {};
        pw_proxy_destroy(reinterpret_cast<pw_proxy*>(m_registry));
        m_registry = nullptr;
    }
    if (m_core) {
        spa_hook_remove(&m_hooks->core);
        m_hooks->core = {};
        pw_core_disconnect(m_core);
        m_core = nullptr;
    }
    m_streamUp = false;
    m_paused.store(false);
}

void PipeWireOutput::scheduleReconnect()
{
    if (!m_everConnected) {
        settle(false);
        return;
    }
    if (m_reconnectPending)
        return;
    m_reconnectPending = true;
    // Not torn down here: this runs inside the failing object's own callback.
    timespec due{0, kReconnectNs};
    pw_loop_update_timer(m_loop, m_reconnect, &due, nullptr, false);
}

void PipeWireOutput::createStream()
{
    const int rate = m_options.sampleRate;
    const int frames = m_controller ? m_controller->bufferFrames()
                                    : static_cast<int>(m_options.accompanimentLatencyMs * rate / 1000.0);
    char latency[32];
    std::snprintf(latency, sizeof latency, "%d/%d", std::max(frames, 1), rate);
    pw_properties* props = pw_properties_new(PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Playback",
        PW_KEY_MEDIA_ROLE, pipeWireMediaRole(m_options.role), PW_KEY_MEDIA_NAME, streamName(m_options.role),
        PW_KEY_MEDIA_ICON_NAME, kIconName, PW_KEY_APP_NAME, kApplicationName, PW_KEY_APP_ID, kApplicationId,
        PW_KEY_APP_ICON_NAME, kIconName, PW_KEY_NODE_LATENCY, latency, nullptr);
    m_stream = pw_stream_new(m_core, streamName(m_options.role), props);
    if (!m_stream) {
        scheduleReconnect();
        return;
    }
    m_requestedUs.store(framesToUs(frames, rate));
    pw_stream_add_listener(m_stream, &m_hooks->stream, &m_hooks->streamEvents, this);

    spa_audio_info_raw info{};
    info.format = SPA_AUDIO_FORMAT_F32;
    info.rate = static_cast<uint32_t>(rate);
    info.channels = 2;
    info.position[0] = SPA_AUDIO_CHANNEL_FL;
    info.position[1] = SPA_AUDIO_CHANNEL_FR;
    uint8_t buffer[1024];
    spa_pod_builder builder{};
    spa_pod_builder_init(&builder, buffer, sizeof buffer);
    const spa_pod* params[1] = {spa_format_audio_raw_build(&builder, SPA_PARAM_EnumFormat, &info)};
    m_starts.fetch_add(1);
    const auto flags = static_cast<pw_stream_flags>(
        PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS | PW_STREAM_FLAG_RT_PROCESS);
    if (pw_stream_connect(m_stream, PW_DIRECTION_OUTPUT, PW_ID_ANY, flags, params, 1) < 0)
        scheduleReconnect();
}

void PipeWireOutput::setActive(bool active)
{
    if (!m_stream || !m_streamUp)
        return;
    if (active) {
        m_starts.fetch_add(1);
        m_resumes.fetch_add(1);
        m_renderIdleFrames = 0;
        m_renderSounded = false;
    }
    pw_stream_set_active(m_stream, active);
    m_paused.store(!active);
}

void PipeWireOutput::applyLatency()
{
    if (!m_stream || !m_controller)
        return;
    const int frames = m_controller->bufferFrames();
    char latency[32];
    std::snprintf(latency, sizeof latency, "%d/%d", frames, m_options.sampleRate);
    const spa_dict_item item{PW_KEY_NODE_LATENCY, latency};
    const spa_dict dict{0, 1, &item};
    pw_stream_update_properties(m_stream, &dict);
    m_requestedUs.store(framesToUs(frames, m_options.sampleRate));
    m_logPending = true;
}

void PipeWireOutput::onSignal()
{
    if (m_wakeRequested.exchange(false)) {
        m_generation.fetch_add(1);
        if (m_paused.load())
            setActive(true);
    }
    // Keyboard: paused once every source has been idle for a while, unless a wake came after the mix that
    // found it so. The accompaniment's rendering decides that for itself.
    const std::uint32_t request = m_pauseRequest.exchange(0);
    if (request != 0 && request == m_generation.load() + 1 && !m_paused.load())
        setActive(false);
    if (m_cutRequested.exchange(false))
        m_cutPending = true;
    tryCut();
    fill();

    const long long xruns = m_xruns.load();
    const long long played = m_playedFrames.load();
    if (m_controller) {
        // Cycles missed since the last look were missed at the latency then in force: one step up for them all.
        const bool changed = xruns != m_seenXruns ? m_controller->underrun() : m_controller->played(played - m_seenFrames);
        if (changed)
            applyLatency();
    }
    m_seenXruns = xruns;
    m_seenFrames = played;
    publishLatency();
}

// Runs on the control thread: publishes the latency that the data thread measured, and hands it to the log
// once after a change of what the stream asks.
void PipeWireOutput::publishLatency()
{
    const long long cycleUs = m_cycleUs.load();
    if (cycleUs <= 0)
        return;
    const long long delayUs = m_delayUs.load();
    const long long ringUs = m_ring ? framesToUs(m_ringFrames, m_options.sampleRate) : 0;
    const long long totalUs = ringUs + cycleUs + delayUs;
    m_latencyUs.store(totalUs);
    if (!m_logPending || !m_log || totalUs == m_loggedLatencyUs)
        return;
    m_logPending = false;
    m_loggedLatencyUs = totalUs;
    // In the line's terms: the keyboard's buffer is the graph's cycle; the accompaniment's is its ring, and
    // the cycle is the block it is played out in.
    const double cycleMs = static_cast<double>(cycleUs) / 1000.0;
    m_log->report({static_cast<double>(totalUs) / 1000.0, m_ring ? static_cast<double>(ringUs) / 1000.0 : cycleMs,
        m_ring ? cycleMs : 0.0, static_cast<double>(delayUs) / 1000.0});
}

// Accompaniment, control thread: a cut drops what the ring holds, once the sources are ready for all that
// is rendered after it (a stretch cut short would end in silence), or as soon as the ring runs low; the
// sources step back over what was dropped, and fill() renders anew. On a paused stream, or one resuming
// (whose ring is dropped as it resumes), there is nothing to drop.
void PipeWireOutput::tryCut()
{
    if (!m_cutPending)
        return;
    if (!m_ring || !m_stream || !m_streamUp || m_paused.load() || m_resumesSeen.load() != m_resumes.load()) {
        m_cutPending = false;
        return;
    }
    const int rate = m_options.sampleRate;
    const int held = m_ring->readable();
    if (!m_mixer.ready(std::min(held + rate / 10, rate)) && held > kWaitFloorMs * rate / 1000) {
        retryShortly();
        return;
    }
    const int dropped = m_ring->cut();
    if (dropped < 0) {
        // The data thread has not yet gone over to the last cut: at its next cycle.
        retryShortly();
        return;
    }
    m_cutPending = false;
    m_renderIdleFrames = 0;
    m_mixer.rewind(dropped);
}

// Accompaniment, control thread: renders ahead into the ring as far as m_ringFrames.
void PipeWireOutput::fill()
{
    if (!m_ring || !m_stream || !m_streamUp || m_paused.load() || m_resumesSeen.load() != m_resumes.load())
        return;
    // While a cut waits, nothing new goes after what it is to drop.
    if (m_cutPending)
        return;
    m_fillRequested.store(false);
    const long long floor = kWaitFloorMs * m_options.sampleRate / 1000;
    long long written = 0;
    bool idle = true;
    while (m_ring->readable() < m_ringFrames) {
        int frames = m_chunkFrames;
        float* span = m_ring->writeSpan(frames);
        if (frames <= 0)
            break;
        const SourceMixer::Wait wait = m_ring->readable() > floor ? SourceMixer::Wait::WhileNotReady
                                                                  : SourceMixer::Wait::Never;
        const SourceMixer::Mixed mixed = m_mixer.mix(span, frames, wait);
        if (mixed == SourceMixer::Mixed::Waiting) {
            retryShortly();
            break;
        }
        m_renderSounded = m_renderSounded || audible(span, frames);
        m_ring->commit(frames);
        written += frames;
        idle = idle && mixed == SourceMixer::Mixed::Idle;
    }
    if (written == 0)
        return;
    m_renderIdleFrames = idle ? m_renderIdleFrames + written : 0;
    // Once the ring holds nothing but silence.
    if (idle && pauseDue(m_renderIdleFrames, m_ringFrames + m_chunkFrames, m_renderSounded)
        && !m_wakeRequested.load())
        setActive(false);
}

void PipeWireOutput::retryShortly()
{
    timespec due{0, kRetryNs};
    pw_loop_update_timer(m_loop, m_retry, &due, nullptr, false);
}

// Whether a stream idle for `idleFrames` pauses: once all it has handed on is silence (`beyondFrames`), and
// after sound only once it has been idle for pauseAfterIdleMs too.
bool PipeWireOutput::pauseDue(long long idleFrames, long long beyondFrames, bool sounded) const
{
    const long long after = static_cast<long long>(m_options.pauseAfterIdleMs) * m_options.sampleRate / 1000;
    return idleFrames > (sounded ? std::max(beyondFrames, after) : beyondFrames);
}

void PipeWireOutput::onProcess() noexcept
{
    const std::uint32_t generation = m_generation.load();
    if (generation != m_seenGeneration) {
        m_seenGeneration = generation;
        m_idleFrames = 0;
    }
    const std::uint32_t starts = m_starts.load();
    if (starts != m_seenStarts) {
        // A new or resumed stream: the clock went on without it, which is no dropout.
        m_seenStarts = starts;
        m_lastCycleTicks = 0;
        m_sounded = false;
        m_ringServed = false;
    }
    bool signal = false;
    if (m_ring) {
        const std::uint32_t resumes = m_resumes.load();
        if (resumes != m_seenResumes) {
            m_seenResumes = resumes;
            m_ring->drop();
            m_resumesSeen.store(resumes);
            signal = true;
        }
    }
    pw_buffer* buffer = pw_stream_dequeue_buffer(m_stream);
    if (!buffer) {
        // Every buffer is still with the server: this cycle goes without our sound.
        m_xruns.fetch_add(1);
        pw_loop_signal_event(m_loop, m_event);
        return;
    }
    spa_data& data = buffer->buffer->datas[0];
    int frames = 0;
    bool idle = true;
    if (data.data && data.chunk) {
        frames = static_cast<int>(data.maxsize / kBytesPerFrame);
        if (buffer->requested > 0)
            frames = std::min(frames, static_cast<int>(buffer->requested));
        auto* out = static_cast<float*>(data.data);
        if (m_ring) {
            const int got = m_ring->read(out, frames);
            if (got < frames) {
                std::fill(out + 2 * got, out + 2 * frames, 0.0f);
                // The ring ran dry after it had been keeping up: a dropout.
                if (m_ringServed) {
                    m_xruns.fetch_add(1);
                    signal = true;
                }
            }
            m_ringServed = got == frames;
        } else {
            idle = render(out, frames);
        }
        data.chunk->offset = 0;
        data.chunk->stride = kBytesPerFrame;
        data.chunk->size = static_cast<uint32_t>(frames * kBytesPerFrame);
    }
    pw_stream_queue_buffer(m_stream, buffer);

    // The graph's clock advances by one cycle between two calls; more means cycles went by without us.
    pw_time time{};
    if (pw_stream_get_time_n(m_stream, &time, sizeof time) == 0 && time.rate.num > 0 && time.rate.denom > 0) {
        const std::uint64_t ticksPerSecond = time.rate.denom / time.rate.num;
        const std::uint64_t cycleTicks = static_cast<std::uint64_t>(frames) * ticksPerSecond
            / static_cast<std::uint64_t>(m_options.sampleRate);
        if (m_lastCycleTicks > 0 && time.ticks > m_lastTicks + m_lastCycleTicks + m_lastCycleTicks / 2) {
            m_xruns.fetch_add(1);
            signal = true;
        }
        m_lastTicks = time.ticks;
        m_lastCycleTicks = cycleTicks;
        if (ticksPerSecond > 0) {
            m_cycleUs.store(static_cast<long long>(cycleTicks * 1'000'000 / ticksPerSecond));
            m_delayUs.store(std::max<long long>(0, time.delay) * 1'000'000 / static_cast<long long>(ticksPerSecond));
        }
    }

    m_playedFrames.fetch_add(frames);
    m_framesSinceSignal += frames;
    // The control thread looks at the counts twice a second of sound, for the latency controller.
    if (m_framesSinceSignal >= m_options.sampleRate / 2) {
        m_framesSinceSignal = 0;
        signal = true;
    }
    if (m_ring) {
        // The control thread renders more once there is room for a block.
        if (m_ring->readable() + m_chunkFrames <= m_ringFrames && !m_fillRequested.exchange(true))
            signal = true;
    } else {
        // Paused once every source has been idle for longer than what the graph still holds of ours (so
        // that all of it has been heard), and after sound only once it has been idle for a while.
        m_idleFrames = idle ? m_idleFrames + frames : 0;
        if (idle && pauseDue(m_idleFrames, 2LL * frames + m_chunkFrames, m_sounded) && !m_wakeRequested.load()) {
            if (m_pauseRequest.exchange(generation + 1) != generation + 1)
                signal = true;
        }
    }
    if (signal)
        pw_loop_signal_event(m_loop, m_event);
}

// Keyboard, data thread: the sources' sound for this cycle. True when every source is idle.
bool PipeWireOutput::render(float* out, int frames) noexcept
{
    bool idle = true;
    for (int done = 0; done < frames;) {
        const int block = std::min(m_chunkFrames, frames - done);
        idle = m_mixer.mix(out + 2 * done, block) == SourceMixer::Mixed::Idle && idle;
        done += block;
    }
    m_sounded = m_sounded || audible(out, frames);
    return idle;
}

} // namespace audio
