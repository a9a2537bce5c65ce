#pragma once
// A value that is also a counted, taggable object with a text form: list boxes and combo boxes
// keep their items' texts (and the tags attached to them) in these. The one instance in use wraps
// the 8-bit string, whose text form is a copy of itself:
//   QZ::LWrapperStringable<QZ::StringT<char, unsigned short>, &QZ::StringToString, QZ::LTaggableObject>

#include "QZFramework/ObjectBase/TaggableObject.h"
#include "QZFramework/Utilities/Storage/StringT.h"

namespace QZ {

// A copy of the string (sharing its buffer when that is shareable).
inline StringT<char, unsigned short> StringToString(const StringT<char, unsigned short>& text)
{
    return text;
}

template <class T, StringT<char, unsigned short> (*ToStringFn)(const T&), class Base = LTaggableObject>
class LWrapperStringable : public T, public virtual Base
{
public:
    explicit LWrapperStringable(const T& value)
        : T(value)
    {
    }

    StringT<char, unsigned short> ToString() const override { return ToStringFn(*this); }
};

} // namespace QZ
