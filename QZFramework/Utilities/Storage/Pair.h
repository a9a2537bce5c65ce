#pragma once
// Key and value pairs. Pair is a plain value, ordered by key and then by value (string pairs
// are elements of value arrays that list boxes and menus compare). LPair is its counted,
// taggable form: the entries of the hashed lists and the payload of a device parameter change;
// its text form prints the key only, through the KeyToString function it is made with.


namespace QZ {

// The order of one member of a pair: the type's own operator<.
template <class X>
bool PairMemberLess(const X& left, const X& right)
{
    return left < right;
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

} // namespace QZ
