#pragma once
// QZ::LConditionsParam: a control's condition bits before and after a change, with the pointer
// position, attached to the condition notifications. Every control keeps one, so its objects come
// from a process-wide pool of reused blocks (growing by 4). QZ::LItemConditionsParam adds the list
// row concerned; it inherits the pool's operators, and being larger than a pool block it is taken
// from and returned to the ordinary heap. Message thread only.

#include "QZFramework/ObjectBase/RefCountedObject.h"
#include "QZFramework/Utilities/Storage/StringT.h"

#include <cstddef>
#include <cstdint>

namespace QZ {

class LConditionsParam : public virtual LRefCountedObject
{
public:
    LConditionsParam(std::int32_t oldConditions, std::int32_t newConditions, double x, double y);
    // "(x, y)" of the pointer position, each with "%g".
    String ToString() const override;

    static void* operator new(std::size_t size);
    static void operator delete(void* pointer);

    std::int32_t mOldConditions;
    std::int32_t mNewConditions;
    double mX;
    double mY;
};

class LItemConditionsParam : public LConditionsParam
{
public:
    LItemConditionsParam(std::int32_t oldConditions, std::int32_t newConditions, double x, double y,
                         std::int32_t itemIndex, std::int32_t activeLook, bool pointerOver);

    std::int32_t mItemIndex;  // the row's item
    std::int32_t mActiveLook; // the row control's active look index
    bool mPointerOver;        // the pointer is directly over the row control
};

} // namespace QZ
