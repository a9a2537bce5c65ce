/*
 * Tests the reference-counted 8-bit and 16-bit string template: the one shared empty buffer,
 * copy-on-write between holders, and the exclusive buffer handed out by GetBuffer until
 * ReleaseBuffer. It also covers editing, searching, number formatting, hexadecimal and Base64
 * encoding to and from LIBuffer objects, and UTF-8, UTF-16 and UTF-32 conversion.
 * AssertionRecorder counts the string code's assertions by path and number, and StderrCapture
 * holds back and returns what is written to standard error. BytesOf and BufferOf move bytes
 * between LIBuffer objects and vectors.
 */
#include "QZFramework/Utilities/Storage/StringT.h"

#include "QZFramework/ObjectBase/Exception.h"
#include "QZFramework/ObjectBase/Result.h"

#include "AssertionRecorder.h"
#include "StderrCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using QZ::LIBuffer;
using QZ::RCPtr;
using QZ::String;
using QZ::String16;
using QZTest::AssertionRecorder;

namespace {

// The path given to AssertionRecorder::Fired to pick out assertions raised by the string code.
const char* const kStringPath = "QZFramework/Utilities/Storage/StringT";

using Bytes = std::vector<unsigned char>;

// A null pointer and a buffer with null data both become an empty vector, so an empty result also
// covers a missing buffer.
Bytes BytesOf(const RCPtr<LIBuffer>& buffer)
{
    if (!buffer)
        return {};
    const unsigned char* p = static_cast<const unsigned char*>(buffer->GetData());
    return p ? Bytes(p, p + buffer->GetSize()) : Bytes();
}

// Creates a byte buffer of exactly the vector's size and skips the copy when there is nothing to
// copy.
RCPtr<LIBuffer> BufferOf(const Bytes& bytes)
{
    RCPtr<LIBuffer> buffer;
    QZ::LByteBuffer::Create(buffer, static_cast<std::uint32_t>(bytes.size()));
    if (!bytes.empty())
        std::memcpy(buffer->GetData(), bytes.data(), bytes.size());
    return buffer;
}

// Leaves out the terminating NUL, so the result matches decoded buffers, which hold only the text
// bytes.
Bytes Text(const char* text) { return Bytes(text, text + std::strlen(text)); }

} // namespace

// ---------------------------------------------------------------------------------------------
// Buffers: sharing, copy on write, the one empty buffer

TEST(StringT, EveryEmptyStringSharesOneBuffer)
{
    // The pointer of the shared empty string, which every empty result below must equal.
    const char* empty = String::GetEmptyString().GetCString();
    String byDefault;
    String assigned("abc");
    assigned.Assign("");
    String emptied("xyz");
    emptied.Empty();
    String released("abc");
    released.GetBuffer(10)[0] = 0;
    // ReleaseBuffer returns 0 after a GetBuffer. A NUL in the first character measures the text as
    // empty, which leads back to the shared empty buffer.
    EXPECT_EQ(released.ReleaseBuffer(), 0);
    String fromNull(static_cast<const char*>(nullptr));
    // A start equal to the length leaves no characters, which also gives the shared empty buffer.
    String substring(String("abc"), 3, 1);

    for (const String* s : {&byDefault, &assigned, &emptied, &released, &fromNull, &substring}) {
        EXPECT_EQ(s->GetCString(), empty);
        EXPECT_TRUE(s->IsEmpty());
        EXPECT_EQ(s->GetLength(), 0u);
        EXPECT_TRUE(*s == "");
        // Comparing with a null pointer counts as equal to the empty string.
        EXPECT_TRUE(*s == static_cast<const char*>(nullptr));
    }
}

TEST(StringT, CopiesShareAndWritersGetPrivateBuffers)
{
    String original("shared text");
    String copy(original);
    String assigned;
    assigned = original;
    // Both copy construction and assignment share the same character data, compared by pointer.
    EXPECT_EQ(copy.GetCString(), original.GetCString());
    EXPECT_EQ(assigned.GetCString(), original.GetCString());

    char* p = copy.GetBuffer(10);
    ASSERT_NE(p, nullptr);
    // GetBuffer on a shared string first moves the text into a private buffer, so writes through p
    // never reach original or assigned.
    EXPECT_NE(p, original.GetCString());
    EXPECT_TRUE(copy.IsBufferPrivate());
    std::strcpy(p, "xyz");
    EXPECT_EQ(copy.ReleaseBuffer(), 0);
    // After release the buffer is no longer private, and the length is measured again up to the
    // NUL.
    EXPECT_FALSE(copy.IsBufferPrivate());
    EXPECT_EQ(copy.GetLength(), 3u);
    EXPECT_TRUE(copy == "xyz");
    EXPECT_TRUE(original == "shared text");
    EXPECT_TRUE(assigned == "shared text");

    // Every change of a shared string leaves the other holders alone.
    String a(original);
    a.Append(String("!"));
    String b(original);
    b.Insert(0, String(">"));
    String c(original);
    c.Delete(0, 7);
    String d(original);
    d.ReplaceChars(" ", '_');
    String e(original);
    e.AppendChar('?');
    EXPECT_TRUE(a == "shared text!");
    EXPECT_TRUE(b == ">shared text");
    EXPECT_TRUE(c == "text");
    EXPECT_TRUE(d == "shared_text");
    EXPECT_TRUE(e == "shared text?");
    EXPECT_TRUE(original == "shared text");
}

TEST(StringT, ExclusiveBufferIsWrittenInPlaceAndCopiedByText)
{
    String s("hello");
    char* p = s.GetBuffer(100);
    std::strcpy(p, "hello world");
    // While the buffer is out, Assign writes into that same buffer instead of replacing it, so the
    // pointer stays equal to p.
    s.Assign("abc");
    EXPECT_EQ(s.GetCString(), p);
    EXPECT_EQ(s.GetLength(), 3u);
    EXPECT_TRUE(s == "abc");

    // A copy of a string whose buffer is out gets its own text, never the exclusive buffer.
    String copy(s);
    EXPECT_NE(copy.GetCString(), s.GetCString());
    EXPECT_FALSE(copy.IsBufferPrivate());
    String assigned("old");
    assigned = s;
    EXPECT_NE(assigned.GetCString(), s.GetCString());
    // Writing through p after the copies were made shows that they hold their own text, not the
    // exclusive buffer.
    p[0] = 'X';
    EXPECT_TRUE(copy == "abc");
    EXPECT_TRUE(assigned == "abc");

    // Longer text is cut to the buffer: 99 characters and the NUL.
    const std::string longText(200, 'q');
    s.Assign(longText.c_str());
    EXPECT_EQ(s.GetLength(), 99u);
    // Append past the 100-character buffer grows it: 99 plus 2 gives 101 characters, and the
    // buffer stays private until released.
    s.Append(String("++"));
    EXPECT_EQ(s.GetLength(), 101u);
    EXPECT_TRUE(s.IsBufferPrivate());
    EXPECT_EQ(s.ReleaseBuffer(), 0);
    EXPECT_EQ(s.GetLength(), 101u);
    EXPECT_EQ(std::string(s.GetCString()), std::string(99, 'q') + "++");
}

TEST(StringT, GetBufferTwiceAndReleaseWithoutGetBuffer)
{
    String s("abc");
    // Without a prior GetBuffer, ReleaseBuffer returns 1 and leaves the text as it was.
    EXPECT_EQ(s.ReleaseBuffer(), 1);
    ASSERT_NE(s.GetBuffer(), nullptr);
    AssertionRecorder asserts;
    QZTest::StderrCapture err;
    // A second GetBuffer while one is out is refused with null and an assertion. The first buffer
    // is still out, so the next ReleaseBuffer succeeds with 0.
    EXPECT_EQ(s.GetBuffer(5), nullptr);
    EXPECT_TRUE(asserts.Fired(kStringPath, 742));
    EXPECT_EQ(s.ReleaseBuffer(), 0);
    EXPECT_TRUE(s == "abc");
}

// Insert and AppendChar on a private buffer keep the whole text: the buffer grows and stays private.
TEST(StringT, ChangesOfAPrivateBufferKeepTheWholeText)
{
    struct Case
    {
        const char* name;
        std::function<QZ::QZRESULT(String&)> change;
        const char* expected;
    };
    const Case cases[] = {
        {"insert in the middle", [](String& s) { return s.Insert(2, String("-inserted-")); }, "ab-inserted-cd"},
        {"insert C text at the end", [](String& s) { return s.Insert(4, "0123456789", 10); }, "abcd0123456789"},
        {"append characters",
         [](String& s) {
             for (char c = 'e'; c <= 'z'; ++c)
                 s.AppendChar(c);
             return QZ::kResultOk;
         },
         "abcdefghijklmnopqrstuvwxyz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        String s;
        // GetBuffer(5) holds "abcd" and its NUL, so any change that adds text must grow the
        // private buffer.
        std::strcpy(s.GetBuffer(5), "abcd"); // exactly full
        EXPECT_EQ(c.change(s), QZ::kResultOk);
        EXPECT_TRUE(s.IsBufferPrivate());
        EXPECT_EQ(std::string(s.GetCString()), c.expected);
        EXPECT_EQ(s.ReleaseBuffer(), 0);
        EXPECT_EQ(std::string(s.GetCString()), c.expected);
        EXPECT_EQ(s.GetLength(), std::strlen(c.expected));
    }
}

// Sizes whose byte count does not fit a buffer (the product wraps in 32 bits) are refused: null,
// an assertion, and the string unchanged and still shared.
TEST(StringT, GetBufferRefusesSizesBeyondTheLargestBuffer)
{
    AssertionRecorder asserts;
    QZTest::StderrCapture err;
    // For the 8-bit string, 0xFFFFFFFF and 0x80000000 characters are both refused, and the string
    // keeps its shared "keep".
    for (std::uint32_t size : {0xFFFFFFFFu, 0x80000000u}) {
        String s("keep");
        EXPECT_EQ(s.GetBuffer(size), nullptr) << size;
        EXPECT_FALSE(s.IsBufferPrivate());
        EXPECT_TRUE(s == "keep");
    }
    // For 16-bit units, 0x80000001 units need 0x100000002 bytes, which wraps to 2 in 32 bits, and
    // 0x80000000 bytes for 0x40000000 units is also refused.
    for (std::uint32_t size : {0xFFFFFFFFu, 0x80000001u, 0x40000000u}) {
        String16 s("keep");
        EXPECT_EQ(s.GetBuffer(size), nullptr) << size;
        EXPECT_FALSE(s.IsBufferPrivate());
        EXPECT_TRUE(String(s) == "keep");
    }
    // Five refused sizes in total, one assertion each.
    EXPECT_EQ(asserts.Count(), 5u);
    EXPECT_TRUE(asserts.Fired(kStringPath, 747));
}

// Appending piece by piece: the text is whole, copies made on the way keep their text, and
// the result is an ordinary shared string sized to its text.
TEST(StringT, AppendingPieceByPieceKeepsEveryHolderIntact)
{
    String built;
    std::string expected;
    std::vector<std::pair<String, std::string>> snapshots;
    // 5000 rounds, with snapshots at i = 0, 997, 1994, 2991 and 3988. Each snapshot copy must keep
    // the text it had then while built goes on growing.
    for (int i = 0; i < 5000; ++i) {
        const std::string piece = std::to_string(i) + ",";
        if (i % 3 == 0)
            built.AppendChar('#'), expected += '#';
        else
            built.Append(String(piece.c_str())), expected += piece;
        if (i % 997 == 0)
            snapshots.emplace_back(built, expected);
    }
    EXPECT_EQ(std::string(built.GetCString()), expected);
    EXPECT_EQ(built.GetLength(), expected.size());
    // Growth by appending leaves an ordinary shared buffer, not a private one.
    EXPECT_FALSE(built.IsBufferPrivate());
    for (const auto& snapshot : snapshots)
        EXPECT_EQ(std::string(snapshot.first.GetCString()), snapshot.second);

    String self("ab");
    // Appending the string to itself doubles it each time: 2, 4, 8, 16, 32 characters.
    for (int i = 0; i < 4; ++i)
        self.Append(self);
    EXPECT_EQ(std::string(self.GetCString()), std::string("abababababababababababababababab"));
}

// Append reads the appended text straight from its string unless that string is the target or
// shares its buffer: every source, onto a shared and onto a private target, whose buffer grows
// (and may move) on the way, leaves the target whole and the source as it was.
TEST(StringT, AppendFromEverySourceKeepsBothTexts)
{
    enum class Source { Self, SharingCopy, Unrelated, PrivateOther, ConcatenatedWithItself };
    const Source sources[] = {Source::Self, Source::SharingCopy, Source::Unrelated, Source::PrivateOther,
        Source::ConcatenatedWithItself};
    for (const bool privateTarget : {false, true}) {
        for (const Source source : sources) {
            SCOPED_TRACE(testing::Message() << "source " << static_cast<int>(source) << (privateTarget ? ", private target" : ""));
            if (privateTarget && source == Source::ConcatenatedWithItself)
                continue; // assigning to a private buffer keeps its size: not an append
            String target("0123456789abcdef");
            String copy;
            String other("xyz");
            if (privateTarget) {
                // Seventeen bytes hold the 16 characters and the NUL exactly, so the first append
                // already has to grow the private buffer.
                ASSERT_NE(target.GetBuffer(17), nullptr);
            }
            if (source == Source::PrivateOther) {
                ASSERT_NE(other.GetBuffer(8), nullptr); // "xyz" in a private 8-byte buffer
            }
            std::string expected = "0123456789abcdef";
            // Six rounds. Self and SharingCopy double the text each round, from 16 to 1024
            // characters, so the buffer is reallocated several times.
            for (int round = 0; round < 6; ++round) {
                std::string appended;
                switch (source) {
                case Source::Self:
                    appended = target.GetCString();
                    target.Append(target);
                    break;
                case Source::SharingCopy:
                    copy = target; // shares the target's buffer (a private target's text is copied)
                    appended = copy.GetCString();
                    target.Append(copy);
                    EXPECT_EQ(std::string(copy.GetCString()), appended);
                    break;
                case Source::Unrelated:
                case Source::PrivateOther:
                    appended = "xyz";
                    target.Append(other);
                    EXPECT_STREQ(other.GetCString(), "xyz");
                    break;
                case Source::ConcatenatedWithItself:
                    appended = target.GetCString();
                    // The two-string constructor joins its arguments, and assigning the result
                    // replaces target's buffer with a new shared one.
                    target = String(target, target);
                    break;
                }
                expected += appended;
                ASSERT_EQ(std::string(target.GetCString()), expected) << "round " << round;
                ASSERT_EQ(target.GetLength(), expected.size());
            }
            // The target ends up private only when it started private.
            EXPECT_EQ(target.IsBufferPrivate(), privateTarget && source != Source::ConcatenatedWithItself);
            if (source == Source::PrivateOther) {
                EXPECT_TRUE(other.IsBufferPrivate());
            }
        }
    }
}

TEST(StringT, BufferConstructorNeverChangesTheBufferHandedOver)
{
    // A buffer holding exactly its text is shared.
    const RCPtr<LIBuffer> exact = BufferOf({'a', 'b', 0});
    // A buffer that holds its text and NUL exactly is used as it is: the string points at the
    // buffer's data.
    const String shared(exact);
    EXPECT_EQ(shared.GetCString(), static_cast<const char*>(exact->GetData()));
    EXPECT_TRUE(shared == "ab");

    // Bytes after the NUL, or no NUL at all: the string takes a trimmed copy.
    for (const Bytes& bytes : {Bytes{'a', 'b', 0, 'z', 'z'}, Bytes{'x', 'y'}}) {
        const RCPtr<LIBuffer> buffer = BufferOf(bytes);
        const String s(buffer);
        EXPECT_EQ(BytesOf(buffer), bytes);
        EXPECT_NE(s.GetCString(), static_cast<const char*>(buffer->GetData()));
        EXPECT_EQ(s.GetLength(), 2u);
        EXPECT_EQ(s.GetCString()[s.GetLength()], 0);
    }
    // A null pointer and a zero-size buffer both give an empty string.
    EXPECT_TRUE(String(RCPtr<LIBuffer>()).IsEmpty());
    EXPECT_TRUE(String(BufferOf({})).IsEmpty());
}

// Strings on many threads share one buffer; each thread's changes stay with its own strings.
TEST(StringT, ThreadsShareOneReadOnlyBuffer)
{
    const String source("common text");
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    // 8 threads by 500 rounds copy the same source, so its reference count changes from many
    // threads at once while its text must stay the same.
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&source, &mismatches, t] {
            for (int i = 0; i < 500; ++i) {
                String copy(source);
                String other;
                other = copy;
                if (copy.GetCString() != source.GetCString())
                    ++mismatches;
                copy.Append(String::FromNumber(t));
                // GetBuffer(4) keeps the first three characters "com" and a NUL, so writing 'X' at
                // index 0 gives "Xom".
                other.GetBuffer(4)[0] = 'X';
                other.ReleaseBuffer();
                String empty;
                empty.Assign("");
                if (!(copy == String::Format("common text%d", t)) || !(other == "Xom") || !(source == "common text"))
                    ++mismatches;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_TRUE(source == "common text");
}

// ---------------------------------------------------------------------------------------------
// Text operations

TEST(StringT, SubstringWindows)
{
    // A negative start counts back from the end. For "hello", -3 starts at index 2 and a count of
    // 2 gives "ll". For "abc", -5 lies two places before index 0, so a count of 3 keeps only "a",
    // and -10 keeps nothing. A count past the end is cut at the end.
    const struct
    {
        const char* text;
        int start;
        std::uint32_t count;
        const char* expected;
    } cases[] = {
        {"hello", -3, 2, "ll"}, {"abc", -5, 3, "a"},  {"abc", -10, 3, ""}, {"abc", 3, 1, ""},
        {"abc", 1, 100, "bc"},  {"abc", 0, 0, ""},    {"abc", 0, 3, "abc"}, {"abc", -1, 0xFFFFFFFFu, "c"},
        {"", 0, 5, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.start) + " " + std::to_string(c.count));
        EXPECT_STREQ(String(String(c.text), c.start, c.count).GetCString(), c.expected);
    }
    EXPECT_STREQ(String("hello").Mid(2).GetCString(), "llo");
    EXPECT_STREQ(String("hello").Mid(-2).GetCString(), "lo");
    // Mid with a start beyond the length gives the empty string.
    EXPECT_STREQ(String("hello").Mid(9).GetCString(), "");
}

TEST(StringT, InsertDeleteAndTheirRangeChecks)
{
    AssertionRecorder asserts;
    QZTest::StderrCapture err;
    String s("ace");
    // These steps build ">>abcdef". The count 1 inserts only the "d" of "dxx", and kWholeText
    // takes the whole C string.
    EXPECT_EQ(s.Insert(1, String("b")), QZ::kResultOk);
    EXPECT_EQ(s.Insert(3, "dxx", 1), QZ::kResultOk);
    EXPECT_EQ(s.Insert(5, String("f")), QZ::kResultOk);
    EXPECT_EQ(s.Insert(0, ">>", QZ::String::kWholeText), QZ::kResultOk);
    EXPECT_STREQ(s.GetCString(), ">>abcdef");
    EXPECT_EQ(asserts.Count(), 0u);

    // Position 9 is past the length of 8, so the call is refused with kResultInvalidArgument. The
    // String and C-text overloads each raise their own assertion.
    EXPECT_EQ(s.Insert(9, String("x")), QZ::kResultInvalidArgument);
    EXPECT_TRUE(asserts.Fired(kStringPath, 935));
    EXPECT_EQ(s.Insert(9, "x", 1), QZ::kResultInvalidArgument);
    EXPECT_TRUE(asserts.Fired(kStringPath, 879));

    // Delete returns a bool. Deleting (5, 1) from "abcdef" removes the final 'f'.
    EXPECT_TRUE(s.Delete(0, 2));
    EXPECT_TRUE(s.Delete(5, 1));
    EXPECT_STREQ(s.GetCString(), "abcde");
    asserts.Clear();
    // Each range reaches past the 5 characters of "abcde". All three are refused with one
    // assertion each, and the text stays unchanged.
    for (auto range : {std::pair<std::uint32_t, std::uint32_t>{5, 0}, {2, 4}, {0, 0xFFFFFFFFu}}) {
        EXPECT_FALSE(s.Delete(range.first, range.second));
    }
    EXPECT_EQ(asserts.Count(), 3u);
    EXPECT_TRUE(asserts.Fired(kStringPath, 1000));
    EXPECT_STREQ(s.GetCString(), "abcde");

    // A string inserted into itself.
    s.Insert(2, s);
    EXPECT_STREQ(s.GetCString(), "ababcdecde");
    s.Append(s);
    EXPECT_STREQ(s.GetCString(), "ababcdecdeababcdecde");
}

TEST(StringT, SearchTable)
{
    const String text("a\\b\\c.txt");
    EXPECT_EQ(text.Find(String("\\c")), 3);
    // The empty pattern is found at 0, but an empty set of characters for FindOneOf matches
    // nothing.
    EXPECT_EQ(text.Find(String("")), 0);
    EXPECT_EQ(text.Find(String("txt!")), -1);
    EXPECT_EQ(String("ab").Find(String("abc")), -1);
    EXPECT_EQ(text.FindOneOf(String(".\\")), 1);
    EXPECT_EQ(text.FindOneOf(String("")), -1);
    EXPECT_EQ(text.FindOneOf(String("z")), -1);
    EXPECT_EQ(text.ReverseFind('\\'), 3);
    EXPECT_EQ(text.ReverseFind('q'), -1);
    // Searching for NUL finds the terminator at index 9, the length of the text.
    EXPECT_EQ(text.ReverseFind('\0'), 9);

    String replaced(text);
    replaced.ReplaceChars("\\", '/');
    EXPECT_STREQ(replaced.GetCString(), "a/b/c.txt");
    // Replacing with a NUL character leaves the text unchanged.
    replaced.ReplaceChars("/", '\0');
    EXPECT_STREQ(replaced.GetCString(), "a/b/c.txt");

    // TrimRight removes any trailing characters in the set. An all-whitespace string becomes
    // empty, and an empty set removes nothing.
    EXPECT_STREQ(String("ab \r\n").TrimRight(String(" \t\r\n")).GetCString(), "ab");
    EXPECT_STREQ(String(" \t").TrimRight(String(" \t\r\n")).GetCString(), "");
    EXPECT_STREQ(String("ab").TrimRight(String("")).GetCString(), "ab");
}

TEST(StringT, SplitFirstToken)
{
    const struct
    {
        const char* text;
        const char* token;
        const char* rest;
    } cases[] = {
        {"  one two  three", "one", "two  three"},
        {"one", "one", ""},
        {"one ", "one", ""},
        {"   ", "", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        String s(c.text);
        // Leading delimiters are skipped and s keeps only the first token. The returned rest drops
        // the delimiters right after the token but keeps inner spacing such as "two  three".
        const String rest = s.SplitFirstToken(String(" "));
        EXPECT_STREQ(s.GetCString(), c.token) << c.text;
        EXPECT_STREQ(rest.GetCString(), c.rest) << c.text;
    }
}

TEST(StringT, ComparisonTable)
{
    // Case-sensitive comparison is by unsigned byte, so "Zeta" sorts before "alpha" ('Z' is 0x5A,
    // 'a' is 0x61). Without case, 'z' follows 'a'.
    const struct
    {
        const char* a;
        const char* b;
        bool caseSensitive;
        int sign;
    } cases[] = {
        {"abc", "ABD", false, -1}, {"abc", "ABC", false, 0},  {"abc", "ABC", true, 1},
        {"", "a", true, -1},       {"a", "", true, 1},        {"same", "same", true, 0},
        {"\xC3\xA9", "z", true, 1}, // bytes compare unsigned
        {"Zeta", "alpha", true, -1}, {"Zeta", "alpha", false, 1},
    };
    // Reduces any comparison result to -1, 0 or 1 so that only its sign is checked.
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(sign(String::Compare(String(c.a), String(c.b), c.caseSensitive)), c.sign);
        EXPECT_EQ(sign(QZ::CompareText(c.a, c.b, c.caseSensitive)), c.sign);
        if (c.caseSensitive)
            EXPECT_EQ(QZ::CompareStringsLess(String(c.a), String(c.b)), c.sign < 0);
        else
            EXPECT_EQ(QZ::CompareStringsLessNoCase(String(c.a), String(c.b)), c.sign < 0);
    }
    const String s("x");
    // Comparing a string with itself gives 0.
    EXPECT_EQ(String::Compare(s, s, true), 0);

    EXPECT_TRUE(String("abc") == "abc");
    EXPECT_FALSE(String("abc") == "abcd");
    EXPECT_FALSE(String("abc") == "");
    // A non-empty string is unequal to a null pointer.
    EXPECT_FALSE(String("abc") == static_cast<const char*>(nullptr));
    EXPECT_TRUE(String("abc") == String("abc"));
    EXPECT_TRUE(String("AbC").ToLower() == "abc");
    EXPECT_TRUE(String("a") + "b" + String("c") == "abc");
}

TEST(StringT, NumbersAndFormat)
{
    // For integers the second argument is the number of decimal places: 1234 with 2 gives "12.34",
    // and 5 with 2 gives ".05" with no leading zero. Zero or a negative value prints the plain
    // integer. For floating values it is the precision, six by default.
    const struct
    {
        String text;
        const char* expected;
    } cases[] = {
        {String::FromNumber(5u, 2), ".05"},
        {String::FromNumber(1234, 2), "12.34"},
        {String::FromNumber(12, 2), ".12"},
        {String::FromNumber(7, 0), "7"},
        {String::FromNumber(7, -1), "7"},
        {String::FromNumber(2.5, 3), "2.500"},
        {String::FromNumber(2.5f, 1), "2.5"},
        {String::FromNumber(1.5f), "1.500000"},
        {String::FromNumber(-3L, -1), "-3"},
        {String::FromNumber(4000000000UL, 3), "4000000.000"},
        {String::FromNumber(-9000000000LL, 0), "-9000000000"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(c.text.GetCString(), c.expected);

    const std::string big(20000, 'x');
    const String cut = String::Format("%s", big.c_str());
    // Format output is cut to 16383 characters, so the 20000 'x' characters do not all fit.
    EXPECT_EQ(cut.GetLength(), 16383u);
    // Outside text given as an argument is copied as it is, never read as a format.
    EXPECT_STREQ(String::Format("name %s", "%s%n%x").GetCString(), "name %s%n%x");
    String s;
    // AssignFormat replaces the current text with the formatted result.
    s.AssignFormat("%02d-%s", 7, "x");
    EXPECT_STREQ(s.GetCString(), "07-x");
}

// ---------------------------------------------------------------------------------------------
// Byte data as text

TEST(StringT, EncodesRfc4648Vectors)
{
    // Mode 0 is uppercase base16 and mode 1 is Base64. Each vector is decoded again, the hex also
    // in lower case, which the decoder accepts.
    const struct
    {
        const char* bytes;
        const char* base16;
        const char* base64;
    } vectors[] = {
        {"", "", ""},
        {"f", "66", "Zg=="},
        {"fo", "666F", "Zm8="},
        {"foo", "666F6F", "Zm9v"},
        {"foob", "666F6F62", "Zm9vYg=="},
        {"fooba", "666F6F6261", "Zm9vYmE="},
        {"foobar", "666F6F626172", "Zm9vYmFy"},
    };
    for (const auto& v : vectors) {
        SCOPED_TRACE(v.bytes);
        const std::uint32_t n = static_cast<std::uint32_t>(std::strlen(v.bytes));
        EXPECT_STREQ(String::EncodeBinaryData(0, v.bytes, n).GetCString(), v.base16);
        EXPECT_STREQ(String::EncodeBinaryData(1, v.bytes, n).GetCString(), v.base64);

        RCPtr<LIBuffer> hex;
        EXPECT_EQ(String(v.base16).DecodeBinaryData(0, hex, 0), QZ::kResultOk);
        EXPECT_EQ(BytesOf(hex), Text(v.bytes));
        RCPtr<LIBuffer> lowerHex;
        EXPECT_EQ(String(v.base16).ToLower().DecodeBinaryData(0, lowerHex, 0), QZ::kResultOk);
        EXPECT_EQ(BytesOf(lowerHex), Text(v.bytes));
        RCPtr<LIBuffer> b64;
        EXPECT_EQ(String(v.base64).DecodeBinaryData(1, b64, 0), QZ::kResultOk);
        EXPECT_EQ(BytesOf(b64), Text(v.bytes));
    }
    const unsigned char bytes[] = {0x0A, 0xFF};
    EXPECT_STREQ(String::EncodeBinaryData(0, bytes, 2).GetCString(), "0AFF");
    // Mode 2 is not an encoding, so the result is the empty string.
    EXPECT_STREQ(String::EncodeBinaryData(2, bytes, 2).GetCString(), "");
}

TEST(StringT, EncodeDecodeRoundTripOfAllByteValues)
{
    Bytes all(256);
    // Bytes run from 255 down to 0. The lengths 1 to 4 cover every Base64 remainder, and 256
    // covers every byte value.
    for (int i = 0; i < 256; ++i)
        all[i] = static_cast<unsigned char>(255 - i);
    for (std::uint32_t n : {0u, 1u, 2u, 3u, 4u, 100u, 255u, 256u}) {
        for (int mode : {0, 1}) {
            const String text = String::EncodeBinaryData(mode, all.data(), n);
            RCPtr<LIBuffer> out;
            EXPECT_EQ(text.DecodeBinaryData(mode, out, 0), QZ::kResultOk);
            EXPECT_EQ(BytesOf(out), Bytes(all.begin(), all.begin() + n)) << "mode " << mode << " n " << n;
        }
    }
}

TEST(StringT, DecodeIntoBuffersAtOffsets)
{
    // Hexadecimal grows a short buffer and keeps a longer one.
    RCPtr<LIBuffer> buffer = BufferOf({1, 2, 3});
    // Two bytes decoded at offset 2 need 4 bytes, so the 3-byte buffer grows. The longer buffer
    // below keeps its bytes after the decoded one.
    EXPECT_EQ(String("0aFf").DecodeBinaryData(0, buffer, 2), QZ::kResultOk);
    EXPECT_EQ(BytesOf(buffer), (Bytes{1, 2, 0x0A, 0xFF}));
    buffer = BufferOf({1, 2, 3, 4, 5, 6});
    EXPECT_EQ(String("AB").DecodeBinaryData(0, buffer, 1), QZ::kResultOk);
    EXPECT_EQ(BytesOf(buffer), (Bytes{1, 0xAB, 3, 4, 5, 6}));

    // Base64 ends the buffer at the decoded bytes.
    buffer = BufferOf({9, 9, 9, 9, 9, 9, 9, 9});
    // Base64 at offset 1 cuts the buffer to 1 + 1 = 2 bytes. Decoding into a null buffer at offset
    // 2 fills the two leading bytes with zero.
    EXPECT_EQ(String("QQ==").DecodeBinaryData(1, buffer, 1), QZ::kResultOk);
    EXPECT_EQ(BytesOf(buffer), (Bytes{9, 0x41}));
    RCPtr<LIBuffer> fresh;
    EXPECT_EQ(String("QUJD").DecodeBinaryData(1, fresh, 2), QZ::kResultOk);
    EXPECT_EQ(BytesOf(fresh), (Bytes{0, 0, 'A', 'B', 'C'}));
    // Reading stops at the first character outside the alphabet.
    RCPtr<LIBuffer> stopped;
    EXPECT_EQ(String("QUJD*UJD").DecodeBinaryData(1, stopped, 0), QZ::kResultOk);
    EXPECT_EQ(BytesOf(stopped), Text("ABC"));

    // A buffer that somebody else holds is not written: the decoder works on its own copy.
    const RCPtr<LIBuffer> other = BufferOf({1, 2, 3, 4});
    // mine and other hold the same buffer, which is why the decoder must write into a copy.
    RCPtr<LIBuffer> mine(other);
    EXPECT_EQ(String("FF").DecodeBinaryData(0, mine, 0), QZ::kResultOk);
    EXPECT_EQ(BytesOf(other), (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(BytesOf(mine), (Bytes{0xFF, 2, 3, 4}));
}

TEST(StringT, DecodeRefusesBadText)
{
    const struct
    {
        const char* text;
        int mode;
        QZ::QZRESULT result;
        bool traced;
    } cases[] = {
        {"0g", 0, QZ::kResultFailed, true}, {"abc", 0, QZ::kResultFailed, true}, {"g0", 0, QZ::kResultFailed, true},
        {"QQ=", 1, QZ::kResultFailed, true}, {"QUJ", 1, QZ::kResultFailed, true}, {"00", 2, QZ::kResultInvalidArgument, false},
        {"00", -1, QZ::kResultInvalidArgument, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        QZTest::StderrCapture err;
        RCPtr<LIBuffer> out;
        EXPECT_EQ(String(c.text).DecodeBinaryData(c.mode, out, 0), c.result);
        const std::string written = err.Stop();
        EXPECT_EQ(written == "Invalid String passed to StringT::DecodeBinaryData\n", c.traced) << written;
    }
    // Pairs before the bad one stay written.
    QZTest::StderrCapture err;
    RCPtr<LIBuffer> partial;
    // Three pairs give a 3-byte buffer. The first two pairs are written, and the bad third pair
    // leaves its byte at zero.
    EXPECT_EQ(String("4142zz").DecodeBinaryData(0, partial, 0), QZ::kResultFailed);
    EXPECT_EQ(BytesOf(partial), (Bytes{0x41, 0x42, 0}));
}

// ---------------------------------------------------------------------------------------------
// 16-bit strings and the conversions between the widths

namespace {

using Units = std::vector<unsigned short>;

// Takes GetLength units, so the terminator is left out.
Units UnitsOf(const String16& s) { return Units(s.GetCString(), s.GetCString() + s.GetLength()); }

String16 FromUnits(const Units& units)
{
    // The String16 pointer constructor reads up to a 0 unit, so one is appended.
    Units terminated(units);
    terminated.push_back(0);
    return String16(terminated.data());
}

} // namespace

TEST(StringT, ConvertsBetweenWidths)
{
    const String mixed("a\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E"); // a, e acute, euro, G clef
    const String16 wide(mixed);
    // The clef lies above 0xFFFF, so it becomes the surrogate pair 0xD834 0xDD1E, for five units
    // in all.
    EXPECT_EQ(UnitsOf(wide), (Units{0x61, 0xE9, 0x20AC, 0xD834, 0xDD1E}));
    EXPECT_STREQ(String(wide).GetCString(), mixed.GetCString());

    // Bad UTF-8 leaves the converted prefix.
    EXPECT_TRUE(String16(String("\xC3\x28")).IsEmpty());
    // Conversion stops at the bad byte and keeps what came before it: nothing for the first
    // string, "A" for the second.
    EXPECT_EQ(UnitsOf(String16(String("A\xC3\x28"))), Units{0x41});
    RCPtr<LIBuffer> out;
    EXPECT_EQ(QZ::ConvertToUTF16Buffer(out, "A\xC3\x28", -1), QZ::kResultFailed);
    // The call reports failure, but out still holds 4 bytes: the unit for "A" and a terminating
    // unit.
    EXPECT_EQ(out->GetSize(), 4u);

    // Lone surrogates: a single high one gives nothing; lenient mode passes others through.
    EXPECT_TRUE(String(static_cast<unsigned short>(0xD800)).IsEmpty());
    // A high surrogate followed by a non-surrogate is passed through as its own three-byte
    // sequence.
    EXPECT_STREQ(String(FromUnits({0xD800, 0x41})).GetCString(), "\xED\xA0\x80" "A");
    EXPECT_STREQ(String(static_cast<unsigned short>(0x20AC)).GetCString(), "\xE2\x82\xAC");
    EXPECT_TRUE(String(static_cast<unsigned short>(0)).IsEmpty());
    EXPECT_EQ(String(String16()).GetCString(), String::GetEmptyString().GetCString());
    EXPECT_EQ(String16(String()).GetCString(), String16::GetEmptyString().GetCString());

    // UTF-32 text.
    const QZ::Utf32Unit clef[] = {0x1D11E, 0x41, 0};
    RCPtr<LIBuffer> clef8;
    EXPECT_EQ(QZ::ConvertToUTF8Buffer(clef8, clef, -1), QZ::kResultOk);
    EXPECT_STREQ(String(clef8).GetCString(), "\xF0\x9D\x84\x9E" "A");
    RCPtr<LIBuffer> clef16;
    EXPECT_EQ(QZ::ConvertToUTF16Buffer(clef16, clef, 2), QZ::kResultOk);
    // Two code points give three units (a pair for the clef and one for 'A'), plus a terminating
    // unit: 4 units of 2 bytes, 8 bytes.
    EXPECT_EQ(clef16->GetSize(), 8u);
}

TEST(StringT, EightBitMembersTakingSixteenBitText)
{
    const unsigned short euro[] = {0x20AC, 0x41, 0, 0x42};
    String s("xy");
    // A 16-bit source with a unit count is converted to UTF-8. kWholeText stops at the 0 unit and
    // never reaches 0x42, and a count of 0 gives the shared empty buffer.
    s.Assign(euro, 1);
    EXPECT_STREQ(s.GetCString(), "\xE2\x82\xAC");
    s.Assign(euro, String::kWholeText);
    EXPECT_STREQ(s.GetCString(), "\xE2\x82\xAC" "A");
    s.Assign(euro, 0);
    EXPECT_EQ(s.GetCString(), String::GetEmptyString().GetCString());

    String t("ab");
    EXPECT_EQ(t.Insert(1, euro, 1), QZ::kResultOk);
    EXPECT_STREQ(t.GetCString(), "a\xE2\x82\xAC" "b");
    // A count of 10 still stops at the 0 unit, so only the euro sign and "A" are inserted.
    EXPECT_EQ(t.Insert(0, euro, 10), QZ::kResultOk);
    EXPECT_STREQ(t.GetCString(), "\xE2\x82\xAC" "Aa\xE2\x82\xAC" "b");
    AssertionRecorder asserts;
    QZTest::StderrCapture err;
    // Position 100 is beyond the text and is refused with an assertion.
    EXPECT_EQ(t.Insert(100, euro, 1), QZ::kResultInvalidArgument);
    EXPECT_TRUE(asserts.Fired(kStringPath, 907));

    // Reversal goes by 16-bit units: a pair comes back low surrogate first, which passes through,
    // and a high surrogate last, which ends the conversion.
    EXPECT_STREQ(String("abc").Reverse().GetCString(), "cba");
    // The two bytes of the e acute form one 16-bit unit, so they stay in order when reversed.
    EXPECT_STREQ(String("a\xC3\xA9").Reverse().GetCString(), "\xC3\xA9" "a");
    EXPECT_STREQ(String("\xF0\x9D\x84\x9E").Reverse().GetCString(), "\xED\xB4\x9E");
}

TEST(StringT, SixteenBitOperations)
{
    EXPECT_EQ(UnitsOf(String16::Reverse(FromUnits({0x61, 0x62, 0x63}))), (Units{0x63, 0x62, 0x61}));
    EXPECT_TRUE(String16::Reverse(String16()).IsEmpty());
    EXPECT_EQ(UnitsOf(String16::FromNumber(5u, 2)), (Units{'.', '0', '5'}));

    // The shared rules hold in units.
    String16 s = FromUnits({'h', 'e', 'l', 'l', 'o'});
    const String16 copy(s);
    EXPECT_EQ(copy.GetCString(), s.GetCString());
    // GetBuffer on a String16 that shares its buffer gives a private copy of three units, so copy
    // keeps "hello".
    unsigned short* p = s.GetBuffer(3);
    p[0] = 'X';
    p[1] = 0;
    s.ReleaseBuffer();
    EXPECT_EQ(UnitsOf(s), Units{'X'});
    EXPECT_EQ(UnitsOf(copy), (Units{'h', 'e', 'l', 'l', 'o'}));
    // Negative starts work the same in units: -3 on "hello" with count 2 gives "ll".
    EXPECT_EQ(UnitsOf(String16(copy, -3, 2)), (Units{'l', 'l'}));
    EXPECT_EQ(copy.Find(FromUnits({'l', 'o'})), 3);
    EXPECT_EQ(copy.GetLength(), 5u);

    RCPtr<LIBuffer> bytes;
    // Base64 decoding from 16-bit text gives the same bytes as from 8-bit text.
    EXPECT_EQ(String16(String("QUJD")).DecodeBinaryData(1, bytes, 0), QZ::kResultOk);
    EXPECT_EQ(BytesOf(bytes), Text("ABC"));

    // Both formatting calls on String16 must throw std::domain_error whose message starts with the
    // given prefix. A call that returns normally is a failure.
    for (auto format : {std::function<void()>([] { String16::Format(FromUnits({'%', 'd'}).GetCString(), 1); }),
                        std::function<void()>([] { String16 t; t.AssignFormat(FromUnits({'x'}).GetCString()); })}) {
        try {
            format();
            ADD_FAILURE() << "no exception";
        } catch (const std::domain_error& e) {
            const std::string text = e.what();
            EXPECT_EQ(text.rfind("Domain Error :  vsnwprintf only supported on Windows :  : "
                                 "QZFramework/Utilities/Storage/StringT : Line ", 0), 0u) << text;
        }
    }
}
