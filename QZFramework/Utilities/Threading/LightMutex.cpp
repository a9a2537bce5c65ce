/*
 * Lock and Unlock each change the state with one sequentially consistent exchange, and only the
 * contended path touches the event.
 */
#include "QZFramework/Utilities/Threading/LightMutex.h"

#include "QZFramework/ObjectBase/Result.h"
#include "QZFramework/Utilities/Threading/EventData.h"

namespace QZ {

namespace {
constexpr std::int32_t kFree = 0;
constexpr std::int32_t kHeld = 1;
constexpr std::int32_t kContended = 2;
} // namespace

LightMutex::LightMutex()
    : mState(kFree), mEvent(LEventData::kWaitAuto)
{
    std::atomic_thread_fence(std::memory_order_seq_cst);
}

LightMutex::~LightMutex() = default;

void LightMutex::Lock()
{
    if (mState.exchange(kHeld, std::memory_order_seq_cst) == kFree)
        return;
    while (mState.exchange(kContended, std::memory_order_seq_cst) != kFree)
        mEvent.Wait(kInfinite);
}

void LightMutex::Unlock()
{
    // If the state was 2, setting the auto-reset event wakes one sleeper, whose next exchange
    // finds 0 and takes the lock.
    if (mState.exchange(kFree, std::memory_order_seq_cst) == kContended)
        mEvent.Set();
}

} // namespace QZ
