#pragma once
// Payloads of the checked list box's and the tree view's item notifications: an item index with
// an optional data object, and the same with a value (the check box's value).

#include "QZFramework/ObjectBase/RefCountedObject.h"
#include "QZFramework/Utilities/Storage/StringT.h"

#include <cstdint>

namespace QZ {

class LIndexedDataParam : public virtual LRefCountedObject
{
public:
    LIndexedDataParam(const RCPtr<LRefCountedObject>& data, std::int32_t index);
    // "LIndexedDataParam: Index = <index>, Data = " and the data's own text.
    String ToString() const override;

    RCPtr<LRefCountedObject> mData; // may be empty
    std::int32_t mIndex;
};

class LIndexedDataWithValueParam : public LIndexedDataParam
{
public:
    LIndexedDataWithValueParam(const RCPtr<LRefCountedObject>& data, std::int32_t index, double value);
    // The base's text, then " Value = " and the value with "%lf".
    String ToString() const override;

    double mValue;
};

} // namespace QZ
