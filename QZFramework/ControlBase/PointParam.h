#pragma once
// The pointer parameters that controls and root windows attach to their pointer notifications:
// QZ::LPointParam (a position), QZ::LPointWithModifiersParam (with modifier flags and the pointer
// index), QZ::LMouseButtonParam (a button press or release) and QZ::LMouseWheelParam (a wheel
// step). Pointer moves and buttons are the most frequent payloads: their classes take their
// objects from process-wide pools of reused blocks (growing by 32 blocks; wheel by 4), so a steady
// stream of events allocates nothing. Made and released on the message thread only: the pools
// take no lock.

#include "QZFramework/ObjectBase/RefCountedObject.h"
#include "QZFramework/Utilities/Storage/StringT.h"

#include <cstddef>
#include <cstdint>

namespace QZ {

class LPointParam : public virtual LRefCountedObject
{
public:
    LPointParam(std::int32_t x, std::int32_t y);
    // "point(x, y)".
    String ToString() const override;

    std::int32_t mX;
    std::int32_t mY;
};

class LPointWithModifiersParam : public LPointParam
{
public:
    LPointWithModifiersParam(std::int32_t x, std::int32_t y, std::uint32_t modifiers, std::uint32_t pointerIndex);
    // The point text and "  modifiers: 0x%08x".
    String ToString() const override;

    static void* operator new(std::size_t size);
    static void operator delete(void* pointer);

    std::uint32_t mModifiers;    // the framework's modifier flags (Ctrl 0x01, Shift 0x08, Alt 0x40)
    std::uint32_t mPointerIndex; // the touch or mouse source, 0 to 9
};

class LMouseButtonParam : public LPointWithModifiersParam
{
public:
    // button: 1 left, 2 middle, 4 right; buttonsDown: the mask of buttons held.
    LMouseButtonParam(std::int32_t x, std::int32_t y, std::uint32_t modifiers, std::uint32_t pointerIndex,
                      std::int32_t button, bool doubleClick, std::int32_t buttonsDown);

    static void* operator new(std::size_t size);
    static void operator delete(void* pointer);

    std::int32_t mButton;
    std::uint8_t mDoubleClick; // 1 for the press of a double click and the release after it
    std::int32_t mButtonsDown;
};

class LMouseWheelParam : public LPointWithModifiersParam
{
public:
    enum Direction : std::int32_t
    {
        kDown = 0,
        kUp = 1,
        kLeft = 2,
        kRight = 3,
    };

    LMouseWheelParam(std::int32_t x, std::int32_t y, std::uint32_t modifiers, std::int32_t direction);
    // The modifiers text and "  direction: up" (any non-zero direction) or "  direction: down".
    String ToString() const override;

    static void* operator new(std::size_t size);
    static void operator delete(void* pointer);

    std::int32_t mDirection;
};

} // namespace QZ
