/*
 * Tests QZ::Pair: ordering compares keys and uses values only on equal keys, and Array copies hold
 * independent pairs.
 */
#include "QZFramework/Utilities/Storage/Pair.h"

#include "QZFramework/Utilities/Storage/QZArray.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// {1, "z"} < {2, "a"} holds because the key decides. Equal pairs compare not less in either
// direction.
TEST(Pair, OrdersByKeyThenByValue)
{
    using P = QZ::Pair<int, std::string>;
    const struct
    {
        P left;
        P right;
        bool less;
    } cases[] = {
        {{1, "z"}, {2, "a"}, true},  {{2, "a"}, {1, "z"}, false}, {{1, "a"}, {1, "b"}, true},
        {{1, "b"}, {1, "a"}, false}, {{1, "a"}, {1, "a"}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.left < c.right, c.less) << c.left.mKey << c.left.mValue << " < " << c.right.mKey << c.right.mValue;
}

// SetCount(1) makes a pair with an empty key. Changing the copy's value leaves the original's
// value alone.
TEST(Pair, PairsAreCopiedKeyAndValueInArrays)
{
    QZ::Array<QZ::Pair<std::string, std::string>> rows;
    rows.SetCount(1);
    EXPECT_EQ(rows.GetAt(0).mKey, "");
    rows.Append({"MIDIOUT_1", "903C7F"});
    QZ::Array<QZ::Pair<std::string, std::string>> copy(rows);
    copy.GetAt(1).mValue = "803C00";
    EXPECT_EQ(rows.GetAt(1).mValue, "903C7F");
    EXPECT_EQ(copy.GetAt(1).mKey, "MIDIOUT_1");
}

} // namespace
