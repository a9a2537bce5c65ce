#pragma once
// The key parameters of the control tree: QZ::LKeyParam (a key on its way through the tree, with
// the controls it has passed) and QZ::LSiblingKeyParam (a key that a control offers to its
// siblings' local hot keys, with the result a receiver sets when it used the key). Both come from
// the ordinary heap. Message thread only.

#include "QZFramework/ControlBase/ControlInterface.h"
#include "QZFramework/ObjectBase/RefCountedObject.h"
#include "QZFramework/System/KeyUtils.h"
#include "QZFramework/Utilities/Storage/RCPtrArray.h"
#include "QZFramework/Utilities/Storage/StringT.h"

#include <cstdint>

namespace QZ {

class LKeyParam : public virtual LRefCountedObject
{
public:
    // fromOutside: 1 for every key made outside the tree's Tab navigation, 0 only for the Tab key
    // that the navigation makes for Ctrl+Tab.
    LKeyParam(const KeyCode& key, std::uint8_t fromOutside);
    // The key's text form (KeyCodeToText).
    String ToString() const override;

    KeyCode mKey;
    std::uint8_t mFromOutside;
    RCPtrArray<IControl, 1u, 0u> mPath; // the controls the key has passed, in order
};

class LSiblingKeyParam : public virtual LRefCountedObject
{
public:
    static constexpr std::int32_t kNotHandled = -1;
    static constexpr std::int32_t kHandled = 0;

    LSiblingKeyParam(const KeyCode& key, const RCPtr<IControl>& origin);

    KeyCode mKey;
    RCPtr<IControl> mOrigin;           // the control that offers the key
    std::int32_t mResult = kNotHandled; // set to kHandled by the receiver that used the key
};

} // namespace QZ
