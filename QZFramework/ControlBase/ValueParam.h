#pragma once
// QZ::LValueParam: a control's value after a change, normalised (0 to 1) and mapped through the
// control's range, attached to the value notifications. Objects come from a process-wide pool of
// reused blocks (growing by 4). Message thread only.

#include "QZFramework/ObjectBase/RefCountedObject.h"
#include "QZFramework/Utilities/Storage/StringT.h"

#include <cstddef>

namespace QZ {

class LValueParam : public virtual LRefCountedObject
{
public:
    LValueParam(double normalizedValue, double mappedValue);
    // "ValueParam = %lf" of the normalised value.
    String ToString() const override;

    static void* operator new(std::size_t size);
    static void operator delete(void* pointer);

    double mNormalizedValue;
    double mMappedValue;
};

} // namespace QZ
