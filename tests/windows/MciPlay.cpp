// Plays a file through the MCI service with a pause in the middle, for a recording of the sound server:
// PLAY_MS of sound, PAUSE_MS of pause, RESUME_MS of sound again, then stop and close. Before the pause
// it prints what MCI says of the device ("mode playing position 1998"), so that a silent recording can
// be told apart from a device that did not play.
//
// Usage: mci_play TYPE FILE PLAY_MS PAUSE_MS RESUME_MS   (exit 0 when every command succeeded)

#include "platform/media/mci/MciService.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

int main(int argc, char** argv)
{
    if (argc != 6) {
        std::fprintf(stderr, "usage: mci_play TYPE FILE PLAY_MS PAUSE_MS RESUME_MS\n");
        return 2;
    }
    media::MciService mci;
    const auto wait = [](const char* ms) { std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(ms))); };
    std::string reply;
    uint32_t result = mci.open(argv[1], argv[2], "m");
    if (result != 0) {
        std::fprintf(stderr, "open %s as %s: %s\n", argv[2], argv[1], media::MciService::errorText(result).c_str());
        return 1;
    }
    const auto step = [&](const char* command) {
        if (result != 0)
            return;
        result = mci.sendString(command, reply);
        if (result != 0)
            std::fprintf(stderr, "%s: %s\n", command, media::MciService::errorText(result).c_str());
    };
    step("play m from 0");
    wait(argv[3]);
    std::string mode, position;
    if (result == 0 && mci.sendString("status m mode", mode) == 0 && mci.sendString("status m position", position) == 0)
        std::printf("mode %s position %s\n", mode.c_str(), position.c_str());
    std::fflush(stdout);
    step("pause m");
    wait(argv[4]);
    step("resume m");
    wait(argv[5]);
    step("stop m");
    step("close m");
    return result == 0 ? 0 : 1;
}
