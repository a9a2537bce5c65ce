#pragma once
// Key and text pairs of a menu, written as a list of C texts, for the menu tests.

#include "QZFramework/Controls/MenuDescriptor.h"

#include <initializer_list>
#include <utility>
#include <vector>

namespace QZTest {

inline std::vector<QZ::LMenuDescriptor::Pair> Pairs(std::initializer_list<std::pair<const char*, const char*>> list)
{
    std::vector<QZ::LMenuDescriptor::Pair> pairs;
    for (const auto& pair : list)
        pairs.emplace_back(QZ::String(pair.first), QZ::String(pair.second));
    return pairs;
}

} // namespace QZTest
