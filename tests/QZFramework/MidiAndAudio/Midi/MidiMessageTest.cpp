/*
 * Checks MidiMessage and its helper functions: parsing hex text (with a traced error and an empty
 * result for malformed text), printing upper-case hex, switching between inline and heap storage
 * as the count changes, note-off equivalence and prefix matching. The helpers read bytes back as
 * ints and check where the data lives relative to the object.
 */
#include "QZFramework/MidiAndAudio/Midi/MidiMessage.h"

#include "StderrCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using QZ::MidiMessage;
using QZ::String;

std::vector<int> MessageBytes(const MidiMessage& message)
{
    std::vector<int> bytes;
    for (std::uint32_t i = 0; i < message.GetCount(); ++i)
        bytes.push_back(static_cast<unsigned char>(message[i]));
    return bytes;
}

// Whether the bytes live inside the message object (no heap buffer).
bool IsInline(const MidiMessage& message)
{
    // The bytes are inline when the data pointer falls within the object's own storage.
    const auto* data = reinterpret_cast<const char*>(message.GetData());
    const auto* object = reinterpret_cast<const char*>(&message);
    return data >= object && data < object + sizeof message;
}

MidiMessage MakeMessage(std::initializer_list<int> bytes)
{
    std::vector<unsigned char> raw(bytes.begin(), bytes.end());
    return MidiMessage(raw.data(), static_cast<std::uint32_t>(raw.size()));
}

// Text expected on stderr when malformed hex is parsed.
const char* const kInvalidTextTrace = "Invalid String passed to StringT::DecodeBinaryData";

TEST(MidiMessageTest, HexTextBecomesBytesOrAnEmptyMessage)
{
    struct Case
    {
        const char* text;
        std::vector<int> bytes;
        bool traced;
    };
    const Case cases[] = {
        {"BF057F", {0xBF, 0x05, 0x7F}, false},
        {"bf057f", {0xBF, 0x05, 0x7F}, false},
        {"", {}, false},
        {"F07E7F0601F7", {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7}, false},
        // text that is not wholly hex pairs gives nothing to send rather than zero bytes
        {"BF 5", {}, true},
        {"BF0", {}, true},
        {"0xBF", {}, true},
        {"8F38G0", {}, true},
    };
    for (const Case& c : cases) {
        // A new capture for each case, so one case's trace cannot be seen in another.
        QZTest::StderrCapture capture;
        const MidiMessage message = MidiMessage::FromHexString(String(c.text));
        EXPECT_EQ(MessageBytes(message), c.bytes) << c.text;
        EXPECT_EQ(capture.Stop().find(kInvalidTextTrace) != std::string::npos, c.traced) << c.text;
    }
}

TEST(MidiMessageTest, BytesBecomeUpperCaseHexText)
{
    EXPECT_STREQ(QZ::BytesToHexString(MakeMessage({0xBF, 0x05, 0x7F}), -1).GetCString(), "BF057F");
    EXPECT_STREQ(QZ::BytesToHexString(MidiMessage(), -1).GetCString(), "");
    // The second argument limits how many bytes are printed; -1 prints them all, and 2 prints only
    // F0 7E.
    EXPECT_STREQ(QZ::BytesToHexString(MakeMessage({0xF0, 0x7E, 0x7F, 0x06}), 2).GetCString(), "F07E");
}

TEST(MidiMessageTest, ShortMessagesStayInlineAndLongOnesMoveToTheHeap)
{
    std::string text;
    // Fifty-one pairs of A5 5A make 102 bytes, which are stored on the heap.
    for (int i = 0; i < 102; ++i)
        text += i % 2 == 0 ? "A5" : "5A";
    MidiMessage message = MidiMessage::FromHexString(String(text.c_str()));
    ASSERT_EQ(message.GetCount(), 102u);
    EXPECT_FALSE(IsInline(message));

    // Cutting the count to 3 moves the bytes back into the object.
    message.SetCount(3);
    EXPECT_EQ(MessageBytes(message), (std::vector<int>{0xA5, 0x5A, 0xA5}));
    EXPECT_TRUE(IsInline(message));

    const MidiMessage copy(message);
    EXPECT_EQ(MessageBytes(copy), MessageBytes(message));
    // The two-byte constructor gives program change C0 05.
    const MidiMessage twoBytes(static_cast<signed char>(0xC0), 5);
    EXPECT_EQ(MessageBytes(twoBytes), (std::vector<int>{0xC0, 0x05}));
}

TEST(MidiMessageTest, NoteOffEquivalence)
{
    struct Case
    {
        MidiMessage first;
        MidiMessage second;
        bool equivalent;
    };
    // A note off (8n k v) matches a note on with velocity 0 (9n k 00) on the same channel and key,
    // whatever the note off's velocity. Both messages must be exactly three bytes, and two note
    // offs do not match.
    const Case cases[] = {
        {MakeMessage({0x80, 0x3C, 0x00}), MakeMessage({0x90, 0x3C, 0x00}), true},
        {MakeMessage({0x8F, 0x3C, 0x40}), MakeMessage({0x9F, 0x3C, 0x00}), true},
        {MakeMessage({0x80, 0x3C, 0x00}), MakeMessage({0x90, 0x3C, 0x40}), false}, // a real note on
        {MakeMessage({0x81, 0x3C, 0x00}), MakeMessage({0x90, 0x3C, 0x00}), false}, // another channel
        {MakeMessage({0x80, 0x3D, 0x00}), MakeMessage({0x90, 0x3C, 0x00}), false}, // another note
        {MakeMessage({0x80, 0x3C}), MakeMessage({0x90, 0x3C, 0x00}), false},
        {MakeMessage({0x80, 0x3C, 0x00, 0x00}), MakeMessage({0x90, 0x3C, 0x00}), false},
        {MakeMessage({0x80, 0x3C, 0x00}), MakeMessage({0x80, 0x3C, 0x00}), false}, // two equal note offs
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QZ::IsEquivalentNoteOff(c.first, c.second), c.equivalent)
            << QZ::BytesToHexString(c.first, -1).GetCString() << " " << QZ::BytesToHexString(c.second, -1).GetCString();
        // Swapping the arguments must give the same answer.
        EXPECT_EQ(QZ::IsEquivalentNoteOff(c.second, c.first), c.equivalent);
    }
}

TEST(MidiMessageTest, PrefixTest)
{
    const MidiMessage sysEx = MakeMessage({0xF0, 0x7E, 0x7F, 0x06, 0x02, 0xF7});
    EXPECT_TRUE(QZ::MidiMessageStartsWith(sysEx, MakeMessage({0xF0, 0x7E})));
    EXPECT_TRUE(QZ::MidiMessageStartsWith(sysEx, sysEx));
    EXPECT_FALSE(QZ::MidiMessageStartsWith(sysEx, MakeMessage({0xF0, 0x7D})));
    EXPECT_FALSE(QZ::MidiMessageStartsWith(MakeMessage({0xF0, 0x7E}), MakeMessage({0xF0, 0x7E, 0x7F})));
    // An empty prefix matches any message, even an empty one, while a prefix longer than the
    // message never matches.
    EXPECT_TRUE(QZ::MidiMessageStartsWith(MakeMessage({0x90, 0x3C, 0x40}), MidiMessage()));
    EXPECT_TRUE(QZ::MidiMessageStartsWith(MidiMessage(), MidiMessage()));
}

} // namespace
