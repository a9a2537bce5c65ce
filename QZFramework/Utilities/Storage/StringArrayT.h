#pragma once
// QZ::StringArrayT: the program's list of strings (command output lines, test log lines, string
// table keys, hex texts of messages). It is a QZ::Array of strings: copying the array shares the
// element buffers, it copies no text. No lock: one thread uses an array at a time.

#include "QZFramework/Utilities/Storage/QZArray.h"
#include "QZFramework/Utilities/Storage/StringT.h"

#include <cstdint>

namespace QZ {

template <class CharType, class OtherType>
class StringArrayT : public Array<StringT<CharType, OtherType> >
{
public:
    using Item = StringT<CharType, OtherType>;

    StringArrayT() = default;
    // The text split at every delimiter character (StringT::Tokenize).
    StringArrayT(const Item& text, const Item& delimiters) { text.Tokenize(*this, delimiters); }
    ~StringArrayT() override = default;

    // Index of the first element at or after start equal to text (without case: Compare gives 0);
    // -1 when none, or when start is not below the count.
    std::int32_t Find(const Item& text, bool caseSensitive, std::uint32_t start = 0) const
    {
        for (std::uint32_t i = start; i < this->GetCount(); ++i)
        {
            const Item& item = this->GetAt(i);
            if (caseSensitive ? item == text : Item::Compare(item, text, false) == 0)
                return static_cast<std::int32_t>(i);
        }
        return -1;
    }
};

using StringArray = StringArrayT<char, unsigned short>;

} // namespace QZ
