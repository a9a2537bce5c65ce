/*
 * Tests a tokenizer that takes text in pieces, returns only delimiter-closed tokens through
 * TakeTokens, and keeps the unfinished tail until Flush. Recorder logs each token passed to the
 * overridable OnToken hook, then calls the base version, so the test can compare what the hook saw
 * with what TakeTokens returns.
 */
#include "QZFramework/Utilities/Storage/StreamTokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using QZ::String;
using QZ::StringArray;

namespace {

using Texts = std::vector<std::string>;

// Copies each element into a std::string so that gtest can compare and print whole lists.
Texts Items(const StringArray& array)
{
    Texts items;
    for (std::uint32_t i = 0; i < array.GetCount(); ++i)
        items.push_back(array.GetAt(i).GetCString());
    return items;
}

// Sees every token through the virtual hook.
class Recorder : public QZ::StreamTokenizer
{
public:
    Recorder()
        : StreamTokenizer(String("\n"))
    {
    }
    void OnToken(const String& token) override
    {
        seen.push_back(token.GetCString());
        StreamTokenizer::OnToken(token);
    }
    Texts seen;
};

} // namespace

TEST(StreamTokenizer, LinesSplitOverPieces)
{
    Recorder tokenizer;
    tokenizer.AddText(String("ab"));
    // "ab" has no delimiter yet, so nothing is returned; the text is held until "c\n" closes the
    // token as "abc".
    EXPECT_TRUE(Items(tokenizer.TakeTokens()).empty());
    tokenizer.AddText(String("c\nde"));
    // The empty line between the two newlines gives no token, and "f" waits for Flush because no
    // delimiter follows it.
    tokenizer.AddText(String("\n\nf"));
    EXPECT_EQ(Items(tokenizer.TakeTokens()), (Texts{"abc", "de"}));
    // TakeTokens empties the queue, so a second call right after returns nothing.
    EXPECT_TRUE(Items(tokenizer.TakeTokens()).empty());
    tokenizer.Flush();
    EXPECT_EQ(Items(tokenizer.TakeTokens()), (Texts{"f"}));
    EXPECT_EQ(tokenizer.seen, (Texts{"abc", "de", "f"}));

    // A carriage return before the newline stays in the token, because only the delimiter
    // character is removed.
    tokenizer.AddText(String("x\r\n"));
    EXPECT_EQ(Items(tokenizer.TakeTokens()), (Texts{"x\r"}));
}

TEST(StreamTokenizer, ResetDropsOnlyTheUnfinishedLine)
{
    QZ::StreamTokenizer tokenizer(String("\n"));
    tokenizer.AddText(String("done\nab"));
    // Reset drops only the pending "ab"; "done" was already closed by its newline and is still
    // returned afterwards.
    tokenizer.Reset();
    tokenizer.Flush();
    EXPECT_EQ(Items(tokenizer.TakeTokens()), (Texts{"done"}));

    // Each character of the delimiter string separates tokens on its own. A second Flush with
    // nothing pending adds no empty token.
    QZ::StreamTokenizer several(String(";,"));
    several.AddText(String("a;b,c"));
    several.Flush();
    several.Flush();
    EXPECT_EQ(Items(several.TakeTokens()), (Texts{"a", "b", "c"}));
}
