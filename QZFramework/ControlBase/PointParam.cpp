/*
 * Builds the pointer parameter objects and their debug text, and gives each of the three classes
 * with modifiers its own reuse pool, one per class and growth step. Moves and buttons grow 32
 * blocks at a time, wheels 4. LPointParam itself defines no pool operators. The pools are
 * instantiated unlocked, so making and freeing these objects belongs to the message thread.
 */
#include "QZFramework/ControlBase/PointParam.h"

#include "QZFramework/Utilities/Storage/ReuseAllocator.h"

namespace QZ {

namespace {
// Pool growth steps: pointer moves and buttons are by far the most frequent payloads.
constexpr std::uint32_t kPointerPoolStep = 32;
// Wheel steps come less often, so their pool grows in smaller steps.
constexpr std::uint32_t kWheelPoolStep = 4;
// Made and released on the message thread only.
constexpr bool kPoolLocked = false;

// One pool per class and step: each class's operator new and operator delete name the same pair,
// so a block goes back to the pool it was taken from.
template <class T, std::uint32_t N>
ReuseAllocator<T, N>& PointParamPool()
{
    return GetReusePool<T, N, kPoolLocked>();
}
} // namespace

LPointParam::LPointParam(std::int32_t x, std::int32_t y)
    : mX(x)
    , mY(y)
{
}

String LPointParam::ToString() const
{
    return String::Format("point(%d, %d)", mX, mY);
}

LPointWithModifiersParam::LPointWithModifiersParam(std::int32_t x, std::int32_t y, std::uint32_t modifiers,
                                                   std::uint32_t pointerIndex)
    : LPointParam(x, y)
    , mModifiers(modifiers)
    , mPointerIndex(pointerIndex)
{
}

String LPointWithModifiersParam::ToString() const
{
    // For example, modifiers 0x09 (Ctrl and Shift) at point (3, 4) give "point(3, 4)  modifiers:
    // 0x00000009".
    return LPointParam::ToString() + String::Format("  modifiers: 0x%08x", mModifiers);
}

void* LPointWithModifiersParam::operator new(std::size_t size)
{
    return PointParamPool<LPointWithModifiersParam, kPointerPoolStep>().Allocate(size);
}

void LPointWithModifiersParam::operator delete(void* pointer)
{
    PointParamPool<LPointWithModifiersParam, kPointerPoolStep>().Free(pointer);
}

// The double-click flag is stored as one byte, always 1 or 0.
LMouseButtonParam::LMouseButtonParam(std::int32_t x, std::int32_t y, std::uint32_t modifiers,
                                     std::uint32_t pointerIndex, std::int32_t button, bool doubleClick,
                                     std::int32_t buttonsDown)
    : LPointWithModifiersParam(x, y, modifiers, pointerIndex)
    , mButton(button)
    , mDoubleClick(doubleClick ? 1 : 0)
    , mButtonsDown(buttonsDown)
{
}

void* LMouseButtonParam::operator new(std::size_t size)
{
    return PointParamPool<LMouseButtonParam, kPointerPoolStep>().Allocate(size);
}

void LMouseButtonParam::operator delete(void* pointer)
{
    PointParamPool<LMouseButtonParam, kPointerPoolStep>().Free(pointer);
}

LMouseWheelParam::LMouseWheelParam(std::int32_t x, std::int32_t y, std::uint32_t modifiers, std::int32_t direction)
    : LPointWithModifiersParam(x, y, modifiers, 0)
    , mDirection(direction)
{
}

String LMouseWheelParam::ToString() const
{
    // Only zero reads as down, so left (2) and right (3) also print "up".
    return LPointWithModifiersParam::ToString() + String::Format("  direction: %s", mDirection != 0 ? "up" : "down");
}

void* LMouseWheelParam::operator new(std::size_t size)
{
    return PointParamPool<LMouseWheelParam, kWheelPoolStep>().Allocate(size);
}

void LMouseWheelParam::operator delete(void* pointer)
{
    PointParamPool<LMouseWheelParam, kWheelPoolStep>().Free(pointer);
}

} // namespace QZ
