#pragma once
// Real-time scheduling for the calling thread, where the system allows it to this process.

namespace audio {

// Puts the calling thread under SCHED_FIFO at `priority` (children it forks start as ordinary threads);
// false where the process may not (no privilege, no RLIMIT_RTPRIO), and the thread stays as it was.
bool raiseToRealTime(int priority) noexcept;

} // namespace audio
