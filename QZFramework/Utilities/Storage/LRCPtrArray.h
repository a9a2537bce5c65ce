#pragma once
// An array of counted pointers that is itself a counted, taggable object, so that one list of
// shared objects is held by several owners through RCPtr and goes away with the last of them
// instead of being copied into each. The skin's look lists are of this kind: the skin reader makes
// one per look-list name, with one null position per look, fills it by index, and every control
// description that names the list shares it.
//
// As an array it is RCPtrArray unchanged (storage, counts, element operations, results and
// failures); it adds a name (empty unless its owner sets one), which ToString returns whether it is
// reached as an array or as a counted object. It has no copy: copies and undo requests throw the
// object base's "Logic Error"s. Made with new and put into an RCPtr at once; the last release
// destroys it, releasing its elements front to back. No lock, like every array.

#include "QZFramework/ObjectBase/RefCountedObject.h"
#include "QZFramework/ObjectBase/TaggableObject.h"
#include "QZFramework/Utilities/Storage/RCPtrArray.h"
#include "QZFramework/Utilities/Storage/StringT.h"

#include <cstdint>

namespace QZ {

template <class T, unsigned int G = 1u, unsigned int R = 0u>
class LRCPtrArray
    : public RCPtrArray<T, G, R>
    , public virtual LTaggableObject
{
public:
    // count null elements; reserve as for RCPtrArray. Look lists are made with their number of
    // looks and a reserve of 0.
    explicit LRCPtrArray(std::uint32_t count = 0u, std::uint32_t reserve = 0u)
        : LRefCountedObject()
        , LTaggableObject()
        , RCPtrArray<T, G, R>(count, reserve)
    {
    }

    LRCPtrArray(const LRCPtrArray&) = delete;
    LRCPtrArray& operator=(const LRCPtrArray&) = delete;

    ~LRCPtrArray() override = default;

    // A copy of the array's name; the elements are not described.
    StringT<char, unsigned short> ToString() const override { return mName; }

    StringT<char, unsigned short> mName;
};

} // namespace QZ
