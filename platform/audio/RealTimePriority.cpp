/*
 * Moves the calling thread to the SCHED_FIFO policy through pthread_setschedparam and reports
 * whether the system allowed it.
 */
#include "platform/audio/RealTimePriority.h"

#include <pthread.h>
#include <sched.h>

namespace audio {

bool raiseToRealTime(int priority) noexcept
{
    sched_param param{};
    param.sched_priority = priority;
    // pthread_setschedparam returns 0 on success and an error number otherwise, so any refusal
    // comes back as false.
    return pthread_setschedparam(pthread_self(), SCHED_FIFO | SCHED_RESET_ON_FORK, &param) == 0;
}

} // namespace audio
