#include "QZFramework/Utilities/Threading/EventData.h"

#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/Result.h"
#include "QZFramework/Utilities/Threading/Deadline.h"

#include <cerrno>

namespace QZ {
namespace {

constexpr const char* kEventDataSourcePath = "QZFramework/Utilities/Threading/EventData";
constexpr int kLineWaitInvalid = 161;

} // namespace

LEventData::LEventData()
{
    // The deadlines of Wait are monotonic, so the condition variable must be too.
    pthread_condattr_t conditionAttributes;
    pthread_condattr_init(&conditionAttributes);
    pthread_condattr_setclock(&conditionAttributes, CLOCK_MONOTONIC);
    pthread_cond_init(&mCondition, &conditionAttributes);
    pthread_condattr_destroy(&conditionAttributes);
}

LEventData::~LEventData()
{
    pthread_cond_destroy(&mCondition); // the mutex goes after it, as a member
}

int LEventData::Set(std::uint64_t mask)
{
    if (mask == 0)
        return 0;
    pthread_mutex_lock(&mMutex.mMutex);
    mSignalled |= mask;
    // Every waiter re-tests its own bits: waiters of different bits share this condition, and a
    // manual-reset event must release all of its waiters, so one wake-up is not enough.
    pthread_cond_broadcast(&mCondition);
    pthread_mutex_unlock(&mMutex.mMutex);
    return 1;
}

int LEventData::Reset(std::uint64_t mask)
{
    if (mask == 0)
        return 0;
    pthread_mutex_lock(&mMutex.mMutex);
    mSignalled &= ~mask;
    pthread_cond_broadcast(&mCondition);
    pthread_mutex_unlock(&mMutex.mMutex);
    return 1;
}

bool LEventData::IsSatisfied(std::uint64_t mask, bool any) const
{
    if (any)
        return (mSignalled & mask) != 0;
    return (mSignalled & mask) == mask;
}

void LEventData::WakeWaiters()
{
    pthread_cond_broadcast(&mCondition);
}

void LEventData::Lock()
{
    pthread_mutex_lock(&mMutex.mMutex);
}

void LEventData::Unlock()
{
    pthread_mutex_unlock(&mMutex.mMutex);
}

std::uint32_t LEventData::Wait(std::uint64_t mask, int waitMode, std::uint32_t timeoutMs)
{
    if (mask == 0)
        return 0xFFFFFFFFu;

    const bool any = waitMode == kWaitAny;
    pthread_mutex_lock(&mMutex.mMutex);
    if (!IsSatisfied(mask, any)) {
        int error = 0;
        if (timeoutMs == kInfinite) {
            // No deadline: no timer for the kernel to arm and cancel on every wait.
            while (!IsSatisfied(mask, any))
                pthread_cond_wait(&mCondition, &mMutex.mMutex);
        } else {
            const timespec deadline = MonotonicDeadline(timeoutMs);
            // Once the timed wait has failed the wait fails, even if the bits arrived in that
            // instant: they stay set for the next wait.
            while (error == 0 && !IsSatisfied(mask, any))
                error = pthread_cond_timedwait(&mCondition, &mMutex.mMutex, &deadline);
        }
        if (error != 0) {
            pthread_mutex_unlock(&mMutex.mMutex);
            if (error == EINVAL)
                LogAssertion(kEventDataSourcePath, kLineWaitInvalid);
            return kWaitTimeout;
        }
    }

    std::uint32_t result = 0;
    switch (waitMode) {
    case kWaitAuto:
    case kWaitAll:
        mSignalled &= ~mask;
        break;
    case kWaitAny:
        for (std::uint32_t bit = 0; bit < kMaximumWaitObjects; ++bit) {
            const std::uint64_t bitMask = std::uint64_t{1} << bit;
            if ((mSignalled & bitMask) != 0) {
                mSignalled &= ~bitMask;
                result = bit;
                break;
            }
        }
        break;
    default: // kWaitManual: the bits stay set
        break;
    }
    pthread_mutex_unlock(&mMutex.mMutex);
    return result;
}

void LEventData::RemoveBit(std::uint32_t index)
{
    pthread_mutex_lock(&mMutex.mMutex);
    mSignalled = RemoveBitFrom(mSignalled, index);
    pthread_mutex_unlock(&mMutex.mMutex);
}

std::uint64_t LEventData::RemoveBitFrom(std::uint64_t word, std::uint32_t index)
{
    if (index >= kMaximumWaitObjects)
        return word;
    const std::uint64_t below = index == 0 ? 0 : word & ((std::uint64_t{1} << index) - 1);
    const std::uint64_t above = index == 63 ? 0 : (word >> (index + 1)) << index;
    return below | above;
}

} // namespace QZ
