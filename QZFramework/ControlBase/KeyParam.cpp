/*
 * Defines the constructors and text form of the two key parameters, and compiles the
 * counted-pointer control arrays they hold whole once here.
 */
#include "QZFramework/ControlBase/KeyParam.h"

namespace QZ {

template class ConstRCPtrArray<IControl, 1u, 0u>;
template class RCPtrArray<IControl, 1u, 0u>;

LKeyParam::LKeyParam(const KeyCode& key, std::uint8_t fromOutside)
    : mKey(key)
    , mFromOutside(fromOutside)
{
}

String LKeyParam::ToString() const
{
    return KeyCodeToText(mKey);
}

LSiblingKeyParam::LSiblingKeyParam(const KeyCode& key, const RCPtr<IControl>& origin)
    : mKey(key)
    , mOrigin(origin)
{
}

} // namespace QZ
