/*
 * Builds condition parameters and gives LConditionsParam class-level new and delete that take
 * their blocks from a reuse pool kept for that class with a growth step of 4. The pool is fetched
 * without locking (the third template argument is false), so every allocation and release must
 * happen on the message thread.
 */
#include "QZFramework/ControlBase/ConditionsParam.h"

#include "QZFramework/Utilities/Storage/ReuseAllocator.h"

namespace QZ {

namespace {
constexpr std::uint32_t kConditionsParamPoolStep = 4;

ReuseAllocator<LConditionsParam, kConditionsParamPoolStep>& ConditionsParamPool()
{
    return GetReusePool<LConditionsParam, kConditionsParamPoolStep, false>(); // message thread only
}
} // namespace

LConditionsParam::LConditionsParam(std::int32_t oldConditions, std::int32_t newConditions, double x, double y)
    : mOldConditions(oldConditions)
    , mNewConditions(newConditions)
    , mX(x)
    , mY(y)
{
}

String LConditionsParam::ToString() const
{
    // Only the pointer position is shown, never the condition bits; for example x 12, y 3.5 gives
    // "(12, 3.5)".
    return String::Format("(%g, %g)", mX, mY);
}

// Derived classes inherit this operator, so their allocations also go to the pool's Allocate,
// which receives their larger size.
void* LConditionsParam::operator new(std::size_t size)
{
    return ConditionsParamPool().Allocate(size);
}

// Every release goes back to the same pool that Allocate used.
void LConditionsParam::operator delete(void* pointer)
{
    ConditionsParamPool().Free(pointer);
}

LItemConditionsParam::LItemConditionsParam(std::int32_t oldConditions, std::int32_t newConditions, double x, double y,
                                           std::int32_t itemIndex, std::int32_t activeLook, bool pointerOver)
    : LConditionsParam(oldConditions, newConditions, x, y)
    , mItemIndex(itemIndex)
    , mActiveLook(activeLook)
    , mPointerOver(pointerOver)
{
}

} // namespace QZ
