#pragma once
// Conversions between the framework's containers and standard ones, for comparing results of the
// board services in test expectations.

#include "QZFramework/Utilities/Storage/QZArray.h"
#include "QZFramework/Utilities/Storage/StringArrayT.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

namespace QZTest {

// The texts of a string array, in order (sorted when asked: listings come in the directory's order).
inline std::vector<std::string> Texts(const QZ::StringArray& array, bool sorted = false)
{
    std::vector<std::string> texts;
    for (std::uint32_t i = 0; i < array.GetCount(); ++i)
        texts.emplace_back(array.GetAt(i).GetCString());
    if (sorted)
        std::sort(texts.begin(), texts.end());
    return texts;
}

inline QZ::Array<unsigned char> Bytes(std::initializer_list<unsigned char> values)
{
    QZ::Array<unsigned char> array;
    for (unsigned char v : values)
        array.Append(v);
    return array;
}

inline std::vector<unsigned char> Vector(const QZ::Array<unsigned char>& array)
{
    std::vector<unsigned char> bytes;
    for (std::uint32_t i = 0; i < array.GetCount(); ++i)
        bytes.push_back(array.GetAt(i));
    return bytes;
}

} // namespace QZTest
