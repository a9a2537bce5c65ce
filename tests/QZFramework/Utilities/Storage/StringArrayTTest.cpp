/*
 * Tests splitting a string into a StringArray by a set of delimiter characters, through both
 * String::Tokenize and the array constructor. Also tests Find with and without case, and that
 * copied arrays share element buffers until one element is changed.
 */
#include "QZFramework/Utilities/Storage/StringArrayT.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using QZ::String;
using QZ::StringArray;

namespace {

// Turns the array into std::strings so that gtest can compare and print it.
std::vector<std::string> Items(const StringArray& array)
{
    std::vector<std::string> items;
    for (std::uint32_t i = 0; i < array.GetCount(); ++i)
        items.push_back(array.GetAt(i).GetCString());
    return items;
}

using Texts = std::vector<std::string>;

} // namespace

TEST(StringArrayT, TokenizeTable)
{
    // Empty fields between delimiters and before the first one are kept, but one trailing
    // delimiter adds no empty field. So "a,," gives "a" and one empty field, and an empty text
    // gives a single empty element.
    const struct
    {
        const char* text;
        const char* delimiters;
        Texts expected;
    } cases[] = {
        {"a,b,,c", ",", {"a", "b", "", "c"}},
        {",a", ",", {"", "a"}},
        {"a,", ",", {"a"}},
        {",", ",", {""}},
        {"abc", ",", {"abc"}},
        {"", ",", {""}},
        {"a;b,c", ",;", {"a", "b", "c"}},
        {"a,,", ",", {"a", ""}},
        {"line1\nline2\r\n", "\n", {"line1", "line2\r"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The two old elements show that Tokenize replaces what the array held. The count it
        // returns covers only the new elements.
        StringArray out;
        out.Add(String("old"));
        out.Add(String("elements"));
        EXPECT_EQ(String(c.text).Tokenize(out, String(c.delimiters)), c.expected.size());
        EXPECT_EQ(Items(out), c.expected);
        EXPECT_EQ(Items(StringArray(String(c.text), String(c.delimiters))), c.expected);
    }
    // Empty fields share the one empty buffer.
    StringArray out;
    String("a,,b").Tokenize(out, String(","));
    // The pointer is compared, not the text, so the empty field must use the shared empty buffer.
    EXPECT_EQ(out.GetAt(1).GetCString(), String::GetEmptyString().GetCString());
}

TEST(StringArrayT, FindWithAndWithoutCase)
{
    StringArray array;
    array.Add(String("a"));
    array.Add(String("b"));
    array.Add(String("B"));
    // The second argument turns on case sensitivity and the third is the start index. Without
    // case, "B" first matches "b" at index 1; with case, it matches only index 2.
    EXPECT_EQ(array.Find(String("B"), false, 0), 1);
    EXPECT_EQ(array.Find(String("B"), true, 0), 2);
    EXPECT_EQ(array.Find(String("b"), false, 2), 2);
    EXPECT_EQ(array.Find(String("a"), true, 1), -1);
    // A start index equal to the count finds nothing, and an empty array returns -1 even for the
    // empty string.
    EXPECT_EQ(array.Find(String("B"), false, 3), -1);
    EXPECT_EQ(StringArray().Find(String(""), true, 0), -1);
}

TEST(StringArrayT, CopiesShareElementBuffers)
{
    StringArray array;
    array.Add(String("shared"));
    const StringArray copy(array);
    // The copy points at the same character data as the source until a write.
    EXPECT_EQ(copy.GetAt(0).GetCString(), array.GetAt(0).GetCString());
    // Appending through the element returned by GetAt gives that element its own buffer, so the
    // copy keeps "shared".
    array.GetAt(0).Append(String("!"));
    EXPECT_STREQ(copy.GetAt(0).GetCString(), "shared");
    EXPECT_STREQ(array.GetAt(0).GetCString(), "shared!");
}
