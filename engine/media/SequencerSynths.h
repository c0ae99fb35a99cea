#pragma once
// The sequencer devices' synths over their life; used under the media engine's lock, and by a keeper thread.
//
// Made when a song plays, lent to its player, taken back once the song has stopped and rung out,
// destroyed. The GUI thread calls it, and so does a keeper thread of its own that looks in while a synth
// is lent; both hold the media engine's lock.

#include "engine/media/DeviceMixer.h"
#include "engine/media/SynthPool.h"

#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace media {

class SequencerPlayer;

// A synth holds some 25 MB (its instruments, drum kit and voices), so a song holds one only while it
// plays or rings out: the default tune is opened at start-up and often never played, and one that has
// ended is seldom played again. Nobody calls the engine once a song has ended (the progress display stops
// asking), so the keeper looks a few times a second, while some song holds a synth, whether it can go back.
//
// Devices are known by their slot in the DeviceMixer; a slot without a sequencer holds nothing here.
class SequencerSynths {
public:
    // `mixer`: the engine's, whose applied commands tell when a synth taken back may be destroyed.
    // `engineLock`: the engine's lock, held by every call here; `look`: what the keeper runs under it.
    SequencerSynths(const DeviceMixer& mixer, int sampleRate, std::mutex& engineLock, std::function<void()> look);
    ~SequencerSynths();
    SequencerSynths(const SequencerSynths&) = delete;
    SequencerSynths& operator=(const SequencerSynths&) = delete;

    // Ends the keeper; without the engine's lock, before the engine closes its devices.
    void stopKeeper();

    // A sequencer opened in `slot`: its synth is made when it first plays.
    void opened(int slot, const SequencerPlayer& player);
    // Before the device in `slot` plays or resumes: the command that lends its player a synth, when it has
    // none. The synth is made here: about 30 ms, more at the engine's first play, which reads the
    // SoundFont's preset data first.
    [[nodiscard]] std::optional<DeviceMixer::Command> lend(int slot);
    // Whether the device in `slot` holds a synth that it no longer needs: its song stopped or ended, and
    // nothing left ringing. Tells the truth once every command sent to the device has been applied.
    [[nodiscard]] bool resting(int slot) const;
    // The command that takes a synth back from its player.
    [[nodiscard]] static DeviceMixer::Command takeBackCommand();
    // The command that took the synth back from `slot` was posted as number `command`: the synth is
    // destroyed once the rendering side has applied it, and the next play gets a new one.
    void takenBack(int slot, uint64_t command);
    // Destroys a synth taken back from `slot` whose command has been applied.
    void releaseTakenBack(int slot);
    // The device in `slot` is closed: its synth goes with its player, once that is back (returned()).
    void closed(int slot);
    void returned(int slot);

private:
    struct Loan {
        const SequencerPlayer* player = nullptr; // null: no sequencer in the slot
        // The synth for the next play (made when first waited for), and whether its player has it.
        std::shared_future<fluid_synth_t*> synth;
        bool lent = false;
        // A synth taken back by command number `takeBackCommand`, destroyed once that is applied.
        std::shared_future<fluid_synth_t*> takenBack;
        uint64_t takeBackCommand = 0;
        // The synth of a closed device, destroyed with its player.
        std::shared_future<fluid_synth_t*> closing;
    };

    [[nodiscard]] bool holdsAny() const;
    void startKeeper();
    void keep();

    const DeviceMixer& m_mixer;
    const int m_sampleRate;
    std::unique_ptr<SynthPool> m_pool; // made at the first sequencer open
    std::array<Loan, DeviceMixer::kSlots> m_loans;

    std::mutex& m_engineLock;
    const std::function<void()> m_look;
    std::condition_variable m_keeperWake;
    bool m_stopKeeper = false;
    std::thread m_keeper; // started at the first play of a sequencer
};

} // namespace media
