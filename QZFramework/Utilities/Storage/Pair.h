#pragma once
// Key and value pairs. Pair is a plain value, ordered by key and then by value (string pairs
// are elements of value arrays that list boxes and menus compare). LPair is its counted,
// taggable form: the entries of the hashed lists and the payload of a device parameter change;
// its text form prints the key only, through the KeyToString function it is made with.

#include "QZFramework/ObjectBase/TaggableObject.h"
#include "QZFramework/Utilities/Storage/StringT.h"

namespace QZ {

// The order of one member of a pair: the type's own operator<.
template <class X>
bool PairMemberLess(const X& left, const X& right)
{
    return left < right;
}

// Strings compare with the case-sensitive byte order (two strings on one buffer are equal).
template <class C, class L>
bool PairMemberLess(const StringT<C, L>& left, const StringT<C, L>& right)
{
    return StringT<C, L>::Compare(left, right, true) < 0;
}

template <class K, class V>
struct Pair
{
    K mKey;
    V mValue;

    // Keys first; values when the keys are equal.
    bool operator<(const Pair& other) const
    {
        if (PairMemberLess(mKey, other.mKey))
            return true;
        if (PairMemberLess(other.mKey, mKey))
            return false;
        return PairMemberLess(mValue, other.mValue);
    }
};

// The counted form of a pair: created with new, held through RCPtr, destroyed by its last
// Release. It has no copy on share (its shareable flag stays set).
template <class K, class V, StringT<char, unsigned short> (*KeyToString)(const K&), class Base = LTaggableObject>
class LPair : public Pair<K, V>, public virtual Base
{
public:
    LPair(const K& key, const V& value)
        : Pair<K, V>{key, value}
    {
    }

    // The key's text; the value is not shown.
    StringT<char, unsigned short> ToString() const override { return KeyToString(this->mKey); }

    ~LPair() override = default;
};

} // namespace QZ
