/*
 * Checks that the allocation guard counts heap allocations made while an offline output renders
 * its sources, and none made outside. Source either adds a constant to the samples or allocates in
 * one of four ways. violationsWhilePulling attaches it, pulls 256 frames inside a
 * CountInsteadOfAbort scope and returns how far the guard's counter moved. Without that scope the
 * death test expects the process to end with the guard's message. The malloc case is only checked
 * when PIANO_GUARD_MALLOC is defined.
 */
#include "platform/audio/OfflineOutput.h"
#include "platform/audio/testing/AllocationGuard.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

enum class Work { Quiet, NewDelete, Vector, String, Malloc };

// A source that breaks the rule in the way it is told to, or keeps it.
class Source final : public audio::AudioSource {
public:
    explicit Source(Work work) : m_work(work) {}
    void render(float* out, int frames) noexcept override
    {
        switch (m_work) {
        case Work::Quiet:
            // The buffer holds interleaved stereo, two floats a frame, and this case only adds to
            // it.
            for (int i = 0; i < 2 * frames; ++i)
                out[i] += 0.25f;
            break;
        case Work::NewDelete:
            m_owned = std::make_unique<int[]>(static_cast<std::size_t>(frames));
            break;
        case Work::Vector:
            m_kept.assign(static_cast<std::size_t>(frames), 0.0f);
            break;
        case Work::String:
            // The text is longer than a small-string buffer, so the assignment must allocate.
            m_text = "a note that is longer than the small-string buffer " + std::to_string(frames);
            break;
        case Work::Malloc:
            // Reallocating on every render makes the malloc family show up too; the destructor
            // frees the last block.
            m_block = std::realloc(m_block, static_cast<std::size_t>(frames) * 8);
            break;
        }
    }
    ~Source() override { std::free(m_block); }

private:
    Work m_work;
    std::unique_ptr<int[]> m_owned;
    std::vector<float> m_kept;
    std::string m_text;
    void* m_block = nullptr;
};

long long violationsWhilePulling(Work work)
{
    audio::OfflineOutput output(48000, 64);
    Source source(work);
    // -1 flags a source the output would not take, and no count is measured for it.
    if (!output.addSource(&source))
        return -1;
    std::vector<float> buffer(2 * 256);
    const long long before = audio::testing::allocationsInRealTime();
    {
        // The counting scope ends before removeSource and the final read of the counter.
        audio::testing::CountInsteadOfAbort count;
        output.pull(buffer.data(), 256);
    }
    output.removeSource(&source);
    return audio::testing::allocationsInRealTime() - before;
}

TEST(AllocationGuard, SeesEveryKindOfAllocationInsideTheCallbackAndNothingOutside)
{
    EXPECT_EQ(violationsWhilePulling(Work::Quiet), 0);
    for (Work work : {Work::NewDelete, Work::Vector, Work::String})
        EXPECT_GE(violationsWhilePulling(work), 1) << static_cast<int>(work);
#ifdef PIANO_GUARD_MALLOC
    EXPECT_GE(violationsWhilePulling(Work::Malloc), 1);
#endif
    // Outside a callback allocation is free.
    const long long before = audio::testing::allocationsInRealTime();
    // An allocation made here, outside any callback, must leave the counter where it was.
    auto kept = std::make_unique<std::vector<int>>(1000);
    EXPECT_EQ(audio::testing::allocationsInRealTime(), before);
}

TEST(AllocationGuardDeathTest, AnAllocatingSourceEndsTheTest)
{
    EXPECT_DEATH(
        {
            audio::OfflineOutput output(48000, 64);
            Source source(Work::Vector);
            (void)output.addSource(&source);
            std::vector<float> buffer(2 * 64);
            output.pull(buffer.data(), 64);
        },
        "real-time rule broken: .* inside an audio callback");
}

} // namespace
