// Plays a tone through the program's WASAPI output for the recording of tests/windows/run.sh:
//   wasapi_play FREQUENCY PLAY_MS PAUSE_MS RESUME_MS
// The tone plays, goes idle (the stream must pause: exit code 2 when it did not), then plays again. At
// the end it prints the stream's rate, period, latency and underruns. Exit code 1 when no stream opens.

#include "ToneSource.h"
#include "platform/audio/WasapiOutput.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc < 5)
        return 1;
    const double hertz = std::atof(argv[1]);
    const DWORD playMs = static_cast<DWORD>(std::atoi(argv[2]));
    const DWORD pauseMs = static_cast<DWORD>(std::atoi(argv[3]));
    const DWORD resumeMs = static_cast<DWORD>(std::atoi(argv[4]));
    audio::WasapiOutput::Options options;
    options.role = audio::OutputRole::Keyboard;
    auto output = audio::WasapiOutput::open(options);
    if (!output) {
        std::printf("no WASAPI stream\n");
        return 1;
    }
    wine_test::ToneSource tone(hertz, output->sampleRate());
    if (!output->addSource(&tone))
        return 1;
    Sleep(playMs);
    tone.setPlaying(false);
    // The stream pauses once what it queued has played out.
    bool paused = false;
    for (DWORD waited = 0; waited < pauseMs; waited += 10) {
        Sleep(10);
        paused = paused || output->paused();
    }
    tone.setPlaying(true);
    output->wake();
    Sleep(resumeMs);
    output->removeSource(&tone);
    std::printf("rate %d period %d (%s) latency %.1f ms underruns %lld%s\n", output->sampleRate(),
                output->periodFrames(), output->lowLatencyClient() ? "IAudioClient3" : "IAudioClient",
                output->latencyMs(), output->underruns(), paused ? "" : "; never paused while idle");
    return paused ? 0 : 2;
}
