// The indexed-data payloads and their text forms.
#include "QZFramework/Controls/IndexedDataParam.h"

namespace QZ {

LIndexedDataParam::LIndexedDataParam(const RCPtr<LRefCountedObject>& data, std::int32_t index)
    : mData(data)
    , mIndex(index)
{
}

// An empty data object leaves the text ending in "Data = ". Example: index 3 with no data gives
// "LIndexedDataParam: Index = 3, Data = ".
String LIndexedDataParam::ToString() const
{
    String text = String::Format("LIndexedDataParam: Index = %d, Data = ", mIndex);
    if (mData)
        text = text + mData->ToString();
    return text;
}

LIndexedDataWithValueParam::LIndexedDataWithValueParam(const RCPtr<LRefCountedObject>& data, std::int32_t index,
                                                       double value)
    : LIndexedDataParam(data, index)
    , mValue(value)
{
}

// The value follows the data's text directly, separated by one space.
String LIndexedDataWithValueParam::ToString() const
{
    return LIndexedDataParam::ToString() + String::Format(" Value = %lf", mValue);
}

} // namespace QZ
