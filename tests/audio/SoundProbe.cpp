// A small player for the sound-server tests and benchmarks: the program's own outputs, its media engine
// and its built-in synthesizer, driven from the command line instead of the window.
//
//   audio_sound_probe [--wav FILE] [--program N --note K] [--seconds S] [--old-sdl] [--silent]
//
// --wav plays FILE as the accompaniment from its start; --program/--note hold a note on the keyboard's
// synthesizer (--note -1: the synthesizer is open and plays nothing); --old-sdl uses one SDL output with a 256-frame buffer for both, as the program once did;
// --silent opens everything and plays nothing. Every 100 ms it prints "position MS at T connections K A"
// (the accompaniment's position, the wall-clock time in seconds, and how often each of the keyboard's and
// the accompaniment's streams has connected), and at the end "output K A" (which kind of output each role
// got: pipewire, pulseaudio or other), "latency MS", "underruns N", "connections N".
// It stops after S seconds or at SIGINT/SIGTERM.

#include "engine/media/MediaEngine.h"
#include "engine/synth/KeyboardOutputs.h"
#include "platform/audio/AudioOutput.h"
#include "platform/audio/PipeWireOutput.h"
#include "platform/audio/PulseOutput.h"
#include "platform/audio/SdlOutput.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

std::atomic<bool> g_stop{false};

// What a sound server's output reports; empty for an output that reports nothing.
struct OutputFigures {
    const char* kind = "other";
    double latencyMs = 0.0;
    long long underruns = 0;
    int connections = 0;
};

OutputFigures figures(audio::AudioOutput* output)
{
    if (auto* pipeWire = dynamic_cast<audio::PipeWireOutput*>(output))
        return {"pipewire", pipeWire->latencyMs(), pipeWire->underruns(), pipeWire->connections()};
    if (auto* pulse = dynamic_cast<audio::PulseOutput*>(output))
        return {"pulseaudio", pulse->latencyMs(), pulse->underruns(), pulse->connections()};
    return {};
}

void onSignal(int)
{
    g_stop.store(true);
}

} // namespace

int main(int argc, char** argv)
{
    std::string wav;
    int program = -1;
    int note = 60;
    double seconds = 1e9;
    bool oldSdl = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* next = i + 1 < argc ? argv[i + 1] : "";
        if (a == "--wav") { wav = next; ++i; }
        else if (a == "--program") { program = std::atoi(next); ++i; }
        else if (a == "--note") { note = std::atoi(next); ++i; }
        else if (a == "--seconds") { seconds = std::atof(next); ++i; }
        else if (a == "--old-sdl") { oldSdl = true; }
        else if (a == "--silent") {}
        else { std::fprintf(stderr, "unknown option %s\n", a.c_str()); return 2; }
    }
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);

    std::unique_ptr<audio::AudioOutput> keyboardSound;
    std::unique_ptr<audio::AudioOutput> accompanimentSound;
    audio::AudioOutput* keyboardOut = nullptr;
    audio::AudioOutput* accompanimentOut = nullptr;
    if (oldSdl) {
        keyboardSound = audio::SdlOutput::open({});
        keyboardOut = accompanimentOut = keyboardSound.get();
    } else {
        keyboardSound = audio::openOutput(audio::OutputRole::Keyboard);
        accompanimentSound = audio::openOutput(audio::OutputRole::Accompaniment);
        keyboardOut = keyboardSound.get();
        accompanimentOut = accompanimentSound.get();
    }
    if (!keyboardOut || !accompanimentOut) {
        std::fprintf(stderr, "no sound output\n");
        return 1;
    }

    std::unique_ptr<synth::KeyboardOutputs> devices;
    std::unique_ptr<midi::MidiPort> port;
    if (program >= 0) {
        devices = synth::KeyboardOutputs::create(keyboardOut);
        if (!devices->builtinSynth() || devices->builtinSynth()->waitUntilLoaded() != synth::BuiltinSynth::State::Ready) {
            std::fprintf(stderr, "no SoundFont\n");
            return 1;
        }
        port = devices->open(0);
        if (!port || !port->send(0xC0u | static_cast<unsigned>(program) << 8)
            || (note >= 0 && !port->send(0x90u | static_cast<unsigned>(note) << 8 | 0x7Fu << 16))) {
            std::fprintf(stderr, "the synthesizer refused the note\n");
            return 1;
        }
    }
    std::unique_ptr<media::MediaService> engine = media::createMediaEngine(accompanimentOut);
    std::string reply;
    if (!wav.empty()) {
        if (engine->open("waveaudio", wav, "probe") != 0 || engine->sendString("play probe from 0", reply) != 0) {
            std::fprintf(stderr, "cannot play %s\n", wav.c_str());
            return 1;
        }
    }
    std::printf("ready\n");
    std::fflush(stdout);

    auto connections = [](audio::AudioOutput* output) { return figures(output).connections; };
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!g_stop.load() && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!wav.empty() && engine->sendString("status probe position", reply) == 0) {
            const double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
            std::printf("position %s at %.3f connections %d %d\n", reply.c_str(), now, connections(keyboardOut),
                connections(accompanimentOut));
            std::fflush(stdout);
        }
    }
    const OutputFigures keyboard = figures(keyboardOut);
    const OutputFigures accompaniment = figures(accompanimentOut);
    std::printf("output %s %s\n", keyboard.kind, accompaniment.kind);
    std::printf("latency %.1f\nunderruns %lld\nconnections %d\n", keyboard.latencyMs, keyboard.underruns,
        keyboard.connections);
    std::printf("accompaniment-underruns %lld\naccompaniment-connections %d\n", accompaniment.underruns,
        accompaniment.connections);
    port.reset();
    devices.reset();
    engine.reset();
    return 0;
}
