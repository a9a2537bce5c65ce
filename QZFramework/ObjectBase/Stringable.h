#pragma once
// The text form of an object: traces, list boxes and the thread machinery name objects with it.

namespace QZ {

template <class CharType, class LengthType>
class StringT;

class IStringable
{
public:
    virtual StringT<char, unsigned short> ToString() const = 0;

protected:
    // Objects are destroyed through the counted object base, whose destructor is virtual.
    ~IStringable() = default;
};

} // namespace QZ
