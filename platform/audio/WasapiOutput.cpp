#include "platform/audio/WasapiOutput.h"

#include "platform/audio/StreamIdentity.h"
#include "platform/text/win32/WideText.h"
#include "platform/win32res/ResourceIds.h"

#include <windows.h>
#include <audioclient.h>
#include <audiopolicy.h>
#include <avrt.h>
#include <mmreg.h>
#include <mmdeviceapi.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace audio {

namespace {

constexpr REFERENCE_TIME kHundredNsPerSecond = 10'000'000;
// A device that went away is looked for again this often.
constexpr DWORD kReopenMs = 250;
// A running stream whose engine has not signalled for this long has lost its device.
constexpr DWORD kStalledMs = 2000;

// Each role is a session of its own, so the system's volume mixer lists the keyboard and the
// accompaniment apart and remembers each one's volume between runs.
constexpr GUID kKeyboardSession = {0x5b1f2a4e, 0x7c3d, 0x4e8a, {0x9d, 0x61, 0x2f, 0x0c, 0x84, 0x3a, 0x11, 0xe7}};
constexpr GUID kAccompanimentSession = {0x5b1f2a4e, 0x7c3d, 0x4e8a, {0x9d, 0x61, 0x2f, 0x0c, 0x84, 0x3a, 0x11, 0xe8}};
// KSDATAFORMAT_SUBTYPE_IEEE_FLOAT, whose definition would otherwise come from another library.
constexpr GUID kFloatSubtype = {0x00000003, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

template <typename T>
void release(T*& object)
{
    if (object)
        object->Release();
    object = nullptr;
}

long long performanceCounter()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

// Interleaved stereo floats, the form every source renders.
WAVEFORMATEXTENSIBLE stereoFloat(int rate)
{
    WAVEFORMATEXTENSIBLE format = {};
    format.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
    format.Format.nChannels = 2;
    format.Format.nSamplesPerSec = static_cast<DWORD>(rate);
    format.Format.wBitsPerSample = 32;
    format.Format.nBlockAlign = 2 * sizeof(float);
    format.Format.nAvgBytesPerSec = format.Format.nSamplesPerSec * format.Format.nBlockAlign;
    format.Format.cbSize = sizeof format - sizeof format.Format;
    format.Samples.wValidBitsPerSample = 32;
    format.dwChannelMask = SPEAKER_FRONT_LEFT | SPEAKER_FRONT_RIGHT;
    format.SubFormat = kFloatSubtype;
    return format;
}

bool isStereoFloat(const WAVEFORMATEX& format)
{
    if (format.nChannels != 2 || format.wBitsPerSample != 32)
        return false;
    if (format.wFormatTag == WAVE_FORMAT_IEEE_FLOAT)
        return true;
    return format.wFormatTag == WAVE_FORMAT_EXTENSIBLE &&
        IsEqualGUID(reinterpret_cast<const WAVEFORMATEXTENSIBLE&>(format).SubFormat, kFloatSubtype);
}

// Named for what it plays, so that a look at the process's threads tells them apart (Windows 10 and
// later have the call).
void nameThread(const wchar_t* name)
{
    using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
    if (HMODULE kernel = GetModuleHandleW(L"kernel32.dll"))
        if (auto set = reinterpret_cast<SetDescription>(
                reinterpret_cast<void*>(GetProcAddress(kernel, "SetThreadDescription"))))
            set(GetCurrentThread(), name);
}

} // namespace

struct WasapiOutput::Stream {
    IAudioClient* client = nullptr;
    IAudioRenderClient* render = nullptr;
    IAudioSessionControl* session = nullptr;
    HANDLE event = nullptr;
    UINT32 bufferFrames = 0;
    REFERENCE_TIME deviceLatency = 0;
    bool started = false;

    ~Stream()
    {
        if (client && started)
            client->Stop();
        release(session);
        release(render);
        release(client);
        if (event)
            CloseHandle(event);
    }
};

WasapiOutput::WasapiOutput(const Options& options) : m_options(options)
{
    if (options.logLatency)
        m_log.emplace(options.role == OutputRole::Keyboard ? "keyboard" : "accompaniment");
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    m_ticksPerSecond = std::max<long long>(1, frequency.QuadPart);
}

std::unique_ptr<WasapiOutput> WasapiOutput::open(const Options& options)
{
    std::unique_ptr<WasapiOutput> output(new WasapiOutput(options));
    output->m_wakeEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!output->m_wakeEvent)
        return nullptr;
    output->m_thread = std::thread([raw = output.get()] { raw->run(); });
    output->m_opened.wait(0);
    if (output->m_opened.load() != 1)
        return nullptr; // the destructor joins the thread, which has already ended
    return output;
}

WasapiOutput::~WasapiOutput()
{
    m_quit.store(true);
    if (m_wakeEvent)
        SetEvent(m_wakeEvent);
    if (m_thread.joinable())
        m_thread.join();
    if (m_wakeEvent)
        CloseHandle(m_wakeEvent);
}

bool WasapiOutput::addSource(AudioSource* source)
{
    if (!m_mixer.add(source))
        return false;
    wake();
    return true;
}

void WasapiOutput::removeSource(AudioSource* source)
{
    m_mixer.remove(source);
}

void WasapiOutput::wake() noexcept
{
    if (!m_wakeRequested.exchange(true))
        SetEvent(m_wakeEvent);
}

void WasapiOutput::settle(bool opened)
{
    if (m_opened.load() != 0)
        return;
    m_opened.store(opened ? 1 : 2);
    m_opened.notify_all();
}

void WasapiOutput::run()
{
    const bool keyboard = m_options.role == OutputRole::Keyboard;
    nameThread(keyboard ? L"keyboard sound" : L"accomp. sound");
    const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    // The system's multimedia scheduler runs the thread ahead of ordinary work.
    DWORD taskIndex = 0;
    HANDLE task = AvSetMmThreadCharacteristicsW(keyboard ? L"Pro Audio" : L"Audio", &taskIndex);

    const bool opened = openStream();
    settle(opened);
    while (opened && !m_quit.load()) {
        if (!m_stream) {
            // Once at once (a stream given up for a larger buffer comes straight back), then now and then.
            if (openStream() || (WaitForSingleObject(m_wakeEvent, kReopenMs), !m_quit.load() && openStream()))
                m_wakeRequested.store(true); // a source may have been left waiting meanwhile
            continue;
        }
        const HANDLE handles[] = {m_wakeEvent, m_stream->event};
        const bool paused = m_paused.load();
        const DWORD woke = WaitForMultipleObjects(paused ? 1 : 2, handles, FALSE, paused ? INFINITE : kStalledMs);
        if (m_quit.load())
            break;
        bool ok = woke != WAIT_TIMEOUT && woke != WAIT_FAILED;
        if (ok && m_wakeRequested.exchange(false)) {
            m_idleFrames = 0;
            if (m_paused.load())
                ok = resume();
        }
        if (ok && !m_paused.load())
            ok = service();
        if (!ok)
            closeStream();
    }
    closeStream();
    if (task)
        AvRevertMmThreadCharacteristics(task);
    if (SUCCEEDED(com))
        CoUninitialize();
    settle(false);
}

bool WasapiOutput::openStream()
{
    auto stream = std::make_unique<Stream>();
    IMMDeviceEnumerator* enumerator = nullptr;
    IMMDevice* device = nullptr;
    HRESULT hr = CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                                  reinterpret_cast<void**>(&enumerator));
    if (SUCCEEDED(hr))
        hr = enumerator->GetDefaultAudioEndpoint(eRender, eConsole, &device);
    release(enumerator);
    if (SUCCEEDED(hr))
        hr = device->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr, reinterpret_cast<void**>(&stream->client));
    if (FAILED(hr)) {
        release(device);
        return false;
    }

    WAVEFORMATEX* mix = nullptr;
    if (FAILED(stream->client->GetMixFormat(&mix)) || !mix) {
        release(device);
        return false;
    }
    // The rate the sources were set up for stays: a device that mixes at another one converts.
    const int rate = m_sampleRate.load() > 0 ? m_sampleRate.load() : static_cast<int>(mix->nSamplesPerSec);
    const bool native = isStereoFloat(*mix) && static_cast<int>(mix->nSamplesPerSec) == rate;
    CoTaskMemFree(mix);
    if (rate < 8000 || rate > 384000) {
        release(device);
        return false;
    }
    WAVEFORMATEXTENSIBLE format = stereoFloat(rate);
    const bool keyboard = m_options.role == OutputRole::Keyboard;
    const GUID* session = keyboard ? &kKeyboardSession : &kAccompanimentSession;
    stream->event = CreateEventW(nullptr, FALSE, FALSE, nullptr);

    // The keyboard's stream at the engine's smallest period, where the system offers a choice.
    UINT32 period = 0;
    bool lowLatency = false;
    IAudioClient3* client3 = nullptr;
    if (keyboard && native && !m_ordinaryOnly &&
        SUCCEEDED(stream->client->QueryInterface(__uuidof(IAudioClient3), reinterpret_cast<void**>(&client3)))) {
        UINT32 standard = 0, fundamental = 0, smallest = 0, largest = 0;
        if (SUCCEEDED(client3->GetSharedModeEnginePeriod(&format.Format, &standard, &fundamental, &smallest, &largest)) &&
            smallest > 0 &&
            SUCCEEDED(client3->InitializeSharedAudioStream(AUDCLNT_STREAMFLAGS_EVENTCALLBACK, smallest, &format.Format,
                                                           session))) {
            period = smallest;
            lowLatency = true;
        }
        release(client3);
        if (!lowLatency) {
            // A refused initialisation may leave the client unusable: start again with a fresh one.
            release(stream->client);
            hr = device->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr,
                                  reinterpret_cast<void**>(&stream->client));
            if (FAILED(hr)) {
                release(device);
                return false;
            }
        }
    }
    release(device);
    if (!lowLatency) {
        // A buffer larger than any queue the stream keeps: the controller moves the queue inside it.
        const double bufferMs = keyboard ? m_options.latency.maxMs + 20.0 : m_options.accompanimentBufferMs * 4 / 3;
        const auto duration = static_cast<REFERENCE_TIME>(bufferMs * kHundredNsPerSecond / 1000.0);
        DWORD flags = AUDCLNT_STREAMFLAGS_EVENTCALLBACK;
        if (!native)
            flags |= AUDCLNT_STREAMFLAGS_AUTOCONVERTPCM | AUDCLNT_STREAMFLAGS_SRC_DEFAULT_QUALITY;
        if (FAILED(stream->client->Initialize(AUDCLNT_SHAREMODE_SHARED, flags, duration, 0, &format.Format, session)))
            return false;
        REFERENCE_TIME standard = 0, smallest = 0;
        if (FAILED(stream->client->GetDevicePeriod(&standard, &smallest)))
            return false;
        period = static_cast<UINT32>(std::llround(static_cast<double>(standard) * rate / kHundredNsPerSecond));
    }
    if (!stream->event || FAILED(stream->client->SetEventHandle(stream->event)) ||
        FAILED(stream->client->GetBufferSize(&stream->bufferFrames)) || stream->bufferFrames == 0 ||
        FAILED(stream->client->GetService(__uuidof(IAudioRenderClient), reinterpret_cast<void**>(&stream->render))))
        return false;
    period = std::clamp<UINT32>(period, 1, stream->bufferFrames);
    stream->client->GetStreamLatency(&stream->deviceLatency);

    // The program's name and icon in the system's volume mixer, with what the stream plays.
    if (SUCCEEDED(stream->client->GetService(__uuidof(IAudioSessionControl),
                                             reinterpret_cast<void**>(&stream->session)))) {
        const std::wstring name = text::toWide(std::string(kApplicationName) + " - " + streamName(m_options.role));
        stream->session->SetDisplayName(name.c_str(), nullptr);
        wchar_t program[MAX_PATH] = {};
        const DWORD length = GetModuleFileNameW(nullptr, program, MAX_PATH);
        if (length > 0 && length < MAX_PATH) {
            const std::wstring icon = std::wstring(program) + L",-" + std::to_wstring(PIANO_IDI_WINDOW);
            stream->session->SetIconPath(icon.c_str(), nullptr);
        }
    }

    m_sampleRate.store(rate);
    m_periodFrames.store(static_cast<int>(period));
    m_lowLatencyClient.store(lowLatency);
    if (keyboard && !m_controller) {
        LatencyController::Options latency = m_options.latency;
        latency.sampleRate = rate;
        // Less than a period never reaches the engine in time.
        latency.minMs = std::max(latency.minMs, 1000.0 * period / rate);
        latency.maxMs = std::max(latency.maxMs, latency.minMs);
        m_controller.emplace(latency);
    }
    m_stream = std::move(stream);
    m_connections.fetch_add(1);
    m_lastWriteTicks = 0;
    m_idleFrames = 0;
    m_logPending = true;
    // Queued full before it starts, so the first period the engine takes is there.
    if (!write(static_cast<unsigned>(targetFrames())) || FAILED(m_stream->client->Start())) {
        m_stream.reset();
        return false;
    }
    m_stream->started = true;
    m_paused.store(false);
    publishLatency();
    return true;
}

void WasapiOutput::closeStream()
{
    m_stream.reset();
    m_paused.store(false);
}

int WasapiOutput::targetFrames() const
{
    const int rate = m_sampleRate.load();
    const int wanted = m_controller ? m_controller->bufferFrames()
                                    : static_cast<int>(std::lround(m_options.accompanimentBufferMs * rate / 1000.0));
    const int buffer = m_stream ? static_cast<int>(m_stream->bufferFrames) : wanted;
    return std::clamp(wanted, std::min(m_periodFrames.load(), buffer), buffer);
}

bool WasapiOutput::write(unsigned frames)
{
    if (frames == 0)
        return true;
    BYTE* data = nullptr;
    if (FAILED(m_stream->render->GetBuffer(frames, &data)) || !data)
        return false;
    auto* out = reinterpret_cast<float*>(data);
    bool idle = true;
    for (unsigned done = 0; done < frames;) {
        const int block = static_cast<int>(std::min<unsigned>(kChunkFrames, frames - done));
        idle = m_mixer.mix(out + 2 * done, block) == SourceMixer::Mixed::Idle && idle;
        done += static_cast<unsigned>(block);
    }
    if (FAILED(m_stream->render->ReleaseBuffer(frames, 0)))
        return false;
    m_rendered.fetch_add(frames);
    m_idleFrames = idle ? m_idleFrames + frames : 0;
    if (m_controller && m_controller->played(frames))
        m_logPending = true;
    return true;
}

// True when more time passed between `from` and `to` than `queued` frames and the period that the
// engine takes at once last: the engine ran dry in between and played silence.
bool WasapiOutput::ranDry(long long from, long long to, long long queued) const
{
    const double elapsed = static_cast<double>(to - from) / static_cast<double>(m_ticksPerSecond);
    return elapsed > static_cast<double>(queued + m_periodFrames.load()) / m_sampleRate.load();
}

void WasapiOutput::underrun()
{
    m_underruns.fetch_add(1);
    if (m_controller && m_controller->underrun())
        m_logPending = true;
}

// One period has gone to the engine: count an underrun if the queue ran dry before this wake or while
// the sources rendered, top the queue up to the target, and stop once all that is queued is the
// silence of idle sources.
bool WasapiOutput::service()
{
    UINT32 padding = 0;
    if (FAILED(m_stream->client->GetCurrentPadding(&padding)))
        return false;
    const long long now = performanceCounter();
    if (m_lastWriteTicks != 0 && padding == 0 && ranDry(m_lastWriteTicks, now, m_queuedAfterWrite))
        underrun();
    // A queue that has outgrown the low-latency stream's small buffer needs an ordinary stream.
    if (m_controller && m_lowLatencyClient.load() &&
        m_controller->bufferFrames() > static_cast<int>(m_stream->bufferFrames)) {
        m_ordinaryOnly = true;
        return false;
    }
    const int target = targetFrames();
    if (static_cast<int>(padding) < target) {
        if (!write(static_cast<unsigned>(target - static_cast<int>(padding))))
            return false;
        const long long written = performanceCounter();
        if (ranDry(now, written, padding))
            underrun();
        m_queuedAfterWrite = target;
        m_lastWriteTicks = written;
    }
    if (m_logPending)
        publishLatency();
    if (m_idleFrames > target + kChunkFrames && !m_wakeRequested.load())
        pause();
    return true;
}

void WasapiOutput::pause()
{
    // Stopped and emptied: what was queued is silence, and the next sound then starts at once.
    m_stream->client->Stop();
    m_stream->client->Reset();
    m_stream->started = false;
    m_lastWriteTicks = 0;
    m_paused.store(true);
}

// The engine's first period after a start comes when its clock has started, which no clock here sees:
// the first wake after it is not measured for an underrun (m_lastWriteTicks stays 0 until then).
bool WasapiOutput::resume()
{
    m_paused.store(false);
    m_idleFrames = 0;
    const int target = targetFrames();
    if (!write(static_cast<unsigned>(target)) || FAILED(m_stream->client->Start()))
        return false;
    m_stream->started = true;
    return true;
}

// On the stream's thread after a write, never inside the mixing; the log prints from its own thread.
void WasapiOutput::publishLatency()
{
    m_logPending = false;
    const double rate = m_sampleRate.load();
    const double queueMs = 1000.0 * targetFrames() / rate;
    const double periodMs = 1000.0 * m_periodFrames.load() / rate;
    const double deviceMs = static_cast<double>(m_stream->deviceLatency) / 10'000.0;
    const double totalMs = queueMs + periodMs + deviceMs;
    const auto totalUs = static_cast<long long>(totalMs * 1000.0);
    // The queue is the stream's buffer, the engine's period its block, the device's latency the server's.
    if (totalUs != m_latencyUs.exchange(totalUs) && m_log)
        m_log->report({totalMs, queueMs, periodMs, deviceMs});
}

} // namespace audio
