/*
 * Tests the string table: storing and replacing strings by key, lookups, copies made from its
 * strings, and listing keys that start with a prefix in key order.
 */
#include "QZFramework/ControlBase/StringTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using QZ::LStringTable;
using QZ::RCPtr;
using QZ::String;

TEST(StringTable, SetLookupAndCopies)
{
    RCPtr<LStringTable> table(new LStringTable());
    // An empty key is refused; the first store of a key returns 0 and replacing it returns 1.
    EXPECT_EQ(QZ::kResultInvalidArgument, table->SetString(String(""), String("x")));
    EXPECT_EQ(0, table->SetString(String("NAME"), String("first")));
    EXPECT_EQ(1, table->SetString(String("NAME"), String("second")));
    String value("unchanged");
    // A failed lookup leaves the output string as it was.
    EXPECT_FALSE(table->Lookup(String("name"), value)); // keys compare case-sensitively
    EXPECT_STREQ("unchanged", value.GetCString());
    EXPECT_TRUE(table->Lookup(String("NAME"), value));
    EXPECT_STREQ("second", value.GetCString());
    EXPECT_TRUE(table->Contains(String("NAME")));
    EXPECT_FALSE(table->Contains(String("name")));
    EXPECT_FALSE(table->Contains(String("")));

    // A table created from another's strings is independent, so a change in the copy leaves the
    // original's value unchanged.
    RCPtr<LStringTable> copy = LStringTable::Create(table->GetStrings());
    copy->SetString(String("NAME"), String("changed"));
    table->Lookup(String("NAME"), value);
    EXPECT_STREQ("second", value.GetCString());
}

TEST(StringTable, KeysWithPrefixInKeyOrder)
{
    RCPtr<LStringTable> table(new LStringTable());
    for (const char* key : {"NAME", "MIDIOUT_2", "MIDIIN_1", "MIDIOUT_1", "MIDIOUT", "MIDIOUT_"})
        table->SetString(String(key), String("v"));
    QZ::StringArray keys;
    keys.Append(String("stale"));
    // The output array is emptied first. "MIDIOUT" lacks the prefix and is left out, while a key
    // equal to the prefix is kept.
    EXPECT_EQ(0, table->GetKeysWithPrefix(String("MIDIOUT_"), keys));
    std::vector<std::string> found;
    for (std::uint32_t i = 0; i < keys.GetCount(); ++i)
        found.push_back(keys[i].GetCString());
    EXPECT_EQ((std::vector<std::string>{"MIDIOUT_", "MIDIOUT_1", "MIDIOUT_2"}), found);
    // A prefix with no match leaves the array empty.
    table->GetKeysWithPrefix(String("Z"), keys);
    EXPECT_EQ(0u, keys.GetCount());
}

} // namespace
