#pragma once
// Makes any allocation inside an audio callback's RealTimeSection end the process with a message; linked into
// every test program, so a source whose render() allocates fails whichever test renders it. Any thread.
//
// Linking the library replaces the global operator new and delete; its C variant (PIANO_GUARD_MALLOC)
// malloc and its family too, which catches the C libraries that render sound (FluidSynth, libsamplerate).
// Under a sanitizer, which owns the allocator, only the C variant guards, through the sanitizer's hooks.

#include <cstddef>

namespace audio::testing {

// Allocations and releases counted inside sections so far (the guard aborts at the first one unless it is
// suspended); lets a test prove the guard sees what it must.
long long allocationsInRealTime();

// While one of these lives on a thread, a violation there is counted instead of ending the process.
class CountInsteadOfAbort {
public:
    CountInsteadOfAbort();
    ~CountInsteadOfAbort();
    CountInsteadOfAbort(const CountInsteadOfAbort&) = delete;
    CountInsteadOfAbort& operator=(const CountInsteadOfAbort&) = delete;
};

} // namespace audio::testing
