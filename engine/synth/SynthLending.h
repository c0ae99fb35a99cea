#pragma once
// Lends the keyboard's synth from its audio thread to the GUI thread; each of the two uses its own side.

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <thread>

namespace synth {

// What may read or free samples (program changes, resets, pinning and unpinning presets) runs on the GUI
// thread while it holds the synth. Asked to lend it, the audio thread renders a stretch of sound ahead
// into a stash, hands the synth over and plays from the stash meanwhile, so it neither waits nor skips.
class SynthLending {
public:
    // GUI thread. Runs `work` while holding the synth. `mixed`: an audio thread renders the synth (else
    // nobody else touches it, and it is taken at once); `silent`: it rendered nothing at its last block,
    // so there is nothing to render ahead, and it is taken between two blocks at once.
    template <typename Work>
    void borrow(bool mixed, bool silent, Work&& work);
    // GUI thread, while no audio thread renders the synth: forgets what was rendered ahead.
    void clearStash() noexcept { m_stashRead = m_stashEnd = 0; }

    // Audio thread. Adds to `out` what was rendered ahead before the synth was lent, advances `out` past
    // it and returns the frames of the block still to render.
    [[nodiscard]] int playStash(float*& out, int frames) noexcept;
    // Audio thread. Takes the synth for this block; false while the GUI thread holds it for longer than the
    // stash lasts (this block then goes without the synthesizer).
    [[nodiscard]] bool take() noexcept;
    // Audio thread, holding the synth: whether the GUI thread asks for it and a block of `frames` fits the stash.
    [[nodiscard]] bool wanted(int frames) const noexcept
    {
        return m_lendWanted.load(std::memory_order_acquire) && frames <= kStashFrames;
    }
    // Audio thread, holding the synth, when wanted(): unless the synth is silent, renders ahead into the
    // stash with `render(float* stereo, int frames)` and adds this block's part to `out`; then lends the synth.
    template <typename Render>
    void lend(float* out, int frames, bool silent, Render&& render) noexcept;
    // Audio thread, holding the synth: gives it back after a block.
    void release() noexcept { m_hold.store(Free, std::memory_order_release); }

private:
    // Who holds the synth: nobody (the audio thread may take it for a block), the audio thread inside a
    // block, or the GUI thread after the audio thread lent it.
    enum Hold : int { Free, Rendering, Lent };

    // How long the GUI thread waits for the audio thread to lend the synth before taking it between two
    // blocks itself: an output whose callback does not run (stopped, or pulled by a test) never lends.
    static constexpr auto kLendWait = std::chrono::milliseconds(50);
    // How far ahead the audio thread renders before lending the synth: longer than a program change
    // takes (a few milliseconds with the samples in the page cache, ~10 ms for the largest instruments),
    // and short, as notes played meanwhile sound only after the stash (43 ms at 48 kHz).
    static constexpr int kLendAheadFrames = 2048;
    static constexpr int kStashFrames = 8192;

    std::atomic<int> m_hold{Free};
    std::atomic<bool> m_lendWanted{false};
    // The audio thread's, or the GUI thread's while no audio thread renders.
    std::array<float, 2 * kStashFrames> m_stash{};
    int m_stashRead = 0;
    int m_stashEnd = 0;
};

template <typename Work>
void SynthLending::borrow(bool mixed, bool silent, Work&& work)
{
    if (mixed) {
        m_lendWanted.store(true, std::memory_order_release);
        const auto giveUp = silent ? std::chrono::steady_clock::now() : std::chrono::steady_clock::now() + kLendWait;
        while (m_hold.load(std::memory_order_acquire) != Lent) {
            if (std::chrono::steady_clock::now() < giveUp) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            int expected = Free;
            if (m_hold.compare_exchange_weak(expected, Lent, std::memory_order_acquire))
                break;
            std::this_thread::yield(); // inside a block: done within one
        }
    }
    work();
    if (mixed) {
        m_lendWanted.store(false, std::memory_order_relaxed);
        m_hold.store(Free, std::memory_order_release);
    }
}

template <typename Render>
void SynthLending::lend(float* out, int frames, bool silent, Render&& render) noexcept
{
    if (!silent) {
        const int ahead = frames > kLendAheadFrames ? frames : kLendAheadFrames;
        std::fill(m_stash.begin(), m_stash.begin() + 2 * ahead, 0.0f);
        render(m_stash.data(), ahead);
        for (int i = 0; i < 2 * frames; ++i)
            out[i] += m_stash[static_cast<std::size_t>(i)];
        m_stashRead = frames;
        m_stashEnd = ahead;
    }
    m_hold.store(Lent, std::memory_order_release);
}

} // namespace synth
