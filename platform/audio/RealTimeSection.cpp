#include "platform/audio/RealTimeSection.h"

namespace audio {

namespace {
// constinit: no dynamic initialisation, so reading it never allocates, even on a new thread.
constinit thread_local bool t_inside = false;
}

RealTimeSection::RealTimeSection() noexcept : m_outer(t_inside)
{
    t_inside = true;
}

RealTimeSection::~RealTimeSection()
{
    t_inside = m_outer;
}

bool RealTimeSection::active() noexcept
{
    return t_inside;
}

} // namespace audio
