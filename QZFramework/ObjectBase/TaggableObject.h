#pragma once
// A counted object that carries a tag: any counted object its users attach to it (controls and
// list items keep per-item data there). Users read and replace mTag directly.

#include "QZFramework/ObjectBase/RefCountedObject.h"

namespace QZ {

class LTaggableObject : public virtual LRefCountedObject
{
public:
    LTaggableObject() = default;
    // Releases the tag.
    ~LTaggableObject() override = default;

    RCPtr<LRefCountedObject> mTag;
};

} // namespace QZ
