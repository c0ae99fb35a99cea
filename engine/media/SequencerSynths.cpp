/*
 * Manages each sequencer slot's synth over its life. It takes one from the pool when the sequencer
 * opens, lends it by a command, and on take-back sets it aside and takes a fresh one. The synth
 * set aside goes back to the pool only after the mixer has applied the take-back command. A closed
 * slot's synth goes back when returned() is called. A keeper thread, started at the first lend,
 * runs the callback under the engine lock while any slot holds a synth.
 */
#include "engine/media/SequencerSynths.h"

#include "engine/media/SequencerPlayer.h"

#include <algorithm>
#include <chrono>

namespace media {

namespace {

// Four looks a second: a song's synth goes back within a quarter of a second of its tail.
constexpr auto kKeeperPeriod = std::chrono::milliseconds(250);

} // namespace

// Nothing is started here: the pool waits for the first open and the keeper for the first lend.
SequencerSynths::SequencerSynths(const DeviceMixer& mixer, int sampleRate, std::mutex& engineLock,
                                 std::function<void()> look)
    : m_mixer(mixer),
      m_sampleRate(sampleRate),
      m_engineLock(engineLock),
      m_look(std::move(look))
{
}

SequencerSynths::~SequencerSynths()
{
    stopKeeper();
}

void SequencerSynths::stopKeeper()
{
    if (!m_keeper.joinable())
        return;
    {
        // Setting the flag under the lock the keeper waits with means the keeper cannot miss the
        // wake between its check and its wait.
        std::lock_guard lock(m_engineLock);
        m_stopKeeper = true;
    }
    m_keeperWake.notify_one();
    m_keeper.join();
}

void SequencerSynths::opened(int slot, const SequencerPlayer& player)
{
    if (!m_pool)
        m_pool = std::make_unique<SynthPool>(m_sampleRate);
    Loan& loan = m_loans[static_cast<size_t>(slot)];
    loan.player = &player;
    loan.synth = m_pool->acquire(player.song());
}

std::optional<DeviceMixer::Command> SequencerSynths::lend(int slot)
{
    Loan& loan = m_loans[static_cast<size_t>(slot)];
    // A slot without a sequencer has no valid future, and a synth already lent needs no second
    // command.
    if (!loan.synth.valid() || loan.lent)
        return std::nullopt;
    // The synth taken back has not gone back to the pool yet, since its command is still
    // unapplied, so it is lent again in place of the one acquired in takenBack().
    if (loan.takenBack.valid()) {
        // Played again before the synth was destroyed: the rendering side drops it and takes it again.
        loan.synth = std::move(loan.takenBack);
        loan.takenBack = {};
    }
    DeviceMixer::Command lend;
    lend.op = DeviceMixer::Command::Op::LendSynth;
    lend.synth = loan.synth.get();
    lend.presets = m_pool->presets(lend.synth);
    loan.lent = true;
    startKeeper();
    return lend;
}

bool SequencerSynths::resting(int slot) const
{
    const Loan& loan = m_loans[static_cast<size_t>(slot)];
    // A player that stopped but is still ringing out, or one never lent a synth, is not resting.
    return loan.lent && loan.player->mode() == DevicePlayer::Mode::Stopped && loan.player->resting();
}

DeviceMixer::Command SequencerSynths::takeBackCommand()
{
    // A LendSynth command whose synth field is left unset is what takes the player's synth away.
    DeviceMixer::Command takeBack;
    takeBack.op = DeviceMixer::Command::Op::LendSynth;
    return takeBack;
}

void SequencerSynths::takenBack(int slot, uint64_t command)
{
    Loan& loan = m_loans[static_cast<size_t>(slot)];
    loan.takenBack = std::move(loan.synth);
    loan.takeBackCommand = command;
    // A replacement is requested at once so that the next lend has one ready.
    loan.synth = m_pool->acquire(loan.player->song());
    loan.lent = false;
}

void SequencerSynths::releaseTakenBack(int slot)
{
    Loan& loan = m_loans[static_cast<size_t>(slot)];
    // The synth may be destroyed only once the rendering side has applied the take-back command,
    // because until then it may still render with it.
    if (loan.takenBack.valid() && m_mixer.applied() >= loan.takeBackCommand) {
        m_pool->release(loan.takenBack);
        loan.takenBack = {};
    }
}

void SequencerSynths::closed(int slot)
{
    Loan& loan = m_loans[static_cast<size_t>(slot)];
    // A synth on its way back is the one to destroy with the player; the one for the next play was never
    // made then.
    const std::shared_future<fluid_synth_t*> closing = loan.takenBack.valid() ? loan.takenBack : loan.synth;
    // Resetting the loan clears `lent` and `takenBack`, so holdsAny() stops counting this slot and
    // the keeper can fall back to an untimed wait.
    loan = Loan{};
    loan.closing = closing;
}

void SequencerSynths::returned(int slot)
{
    Loan& loan = m_loans[static_cast<size_t>(slot)];
    if (loan.closing.valid()) {
        m_pool->release(loan.closing);
        loan.closing = {};
    }
}

bool SequencerSynths::holdsAny() const
{
    return std::any_of(m_loans.begin(), m_loans.end(),
                       [](const Loan& loan) { return loan.lent || loan.takenBack.valid(); });
}

void SequencerSynths::startKeeper()
{
    // The thread is made only once. Later calls just wake it, so it moves from its untimed wait to
    // periodic looks.
    if (!m_keeper.joinable())
        m_keeper = std::thread([this] { keep(); });
    m_keeperWake.notify_one();
}

void SequencerSynths::keep()
{
    std::unique_lock lock(m_engineLock);
    // The lock is held while the callback runs and is released only inside the waits. The callback
    // must therefore not lock the engine lock again.
    while (!m_stopKeeper) {
        if (holdsAny())
            m_keeperWake.wait_for(lock, kKeeperPeriod);
        else
            m_keeperWake.wait(lock);
        if (!m_stopKeeper)
            m_look();
    }
}

} // namespace media
