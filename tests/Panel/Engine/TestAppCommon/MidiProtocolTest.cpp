/*
 * Tests CommonMIDIHeader framing. A message is F0, the ID bytes, two header bytes, a message ID, a
 * payload length in two seven-bit bytes, then whatever a subclass's Serialize appends, and finally
 * F7. TestMessage supplies a byte payload so that the framing can be compared byte by byte.
 * Lengths above 0x3FFF raise an assertion and yield no message. Serialize appends to its output,
 * while GetBytes replaces it.
 */
#include "Panel/Engine/TestAppCommon/MidiProtocol.h"

#include "AssertionRecorder.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using QZ::CommonMIDIHeader;
using QZ::MidiByteArray;

MidiByteArray Ids(std::initializer_list<int> bytes)
{
    MidiByteArray ids;
    for (int byte : bytes)
        ids.Append(static_cast<signed char>(byte));
    return ids;
}

// Converts through unsigned char so that bytes of 0x80 or more compare as positive values such as
// 0xF0, not as negatives.
std::vector<int> Bytes(const QZ::IArray<signed char>& array)
{
    std::vector<int> bytes;
    for (std::uint32_t i = 0; i < array.GetCount(); ++i)
        bytes.push_back(static_cast<unsigned char>(array[i]));
    return bytes;
}

// A message family: a payload after the header.
class TestMessage : public CommonMIDIHeader
{
public:
    // The message ID and payload length are set before any serialization, so the header already
    // carries both when Serialize runs.
    TestMessage(const MidiByteArray& ids, std::vector<int> payload)
        : CommonMIDIHeader(ids, 0x10, 0x42)
        , mPayload(std::move(payload))
    {
        SetMessageID(0x12);
        SetPayloadLength(static_cast<std::uint32_t>(mPayload.size()));
    }
    void Serialize(QZ::IArray<signed char>& out) const override
    {
        CommonMIDIHeader::Serialize(out);
        for (int byte : mPayload)
            out.Append(static_cast<signed char>(byte));
    }

private:
    std::vector<int> mPayload;
};

TEST(CommonMIDIHeaderTest, FramesHeaderAndPayload)
{
    EXPECT_EQ(Bytes(TestMessage(Ids({0x7D}), {}).ToMidiMessage()),
        (std::vector<int>{0xF0, 0x7D, 0x10, 0x42, 0x12, 0x00, 0x00, 0xF7}));
    EXPECT_EQ(Bytes(TestMessage(Ids({0x00, 0x7E, 0x51}), {0x01, 0x02}).ToMidiMessage()),
        (std::vector<int>{0xF0, 0x00, 0x7E, 0x51, 0x10, 0x42, 0x12, 0x00, 0x02, 0x01, 0x02, 0xF7}));
}

TEST(CommonMIDIHeaderTest, PayloadLengthIsTwoSevenBitBytes)
{
    struct Case
    {
        std::uint32_t length;
        int high;
        int low;
        bool asserts;
    };
    // Worked values: 200 = 1*128 + 72 gives 0x01 and 0x48. 0x3FFF = 127*128 + 127 is the largest
    // length that fits. 0x4000 keeps only 0x00 0x00, and 0x4081 = 129*128 + 1 keeps 0x01 0x01;
    // both of these assert.
    const Case cases[] = {
        {0, 0x00, 0x00, false},
        {200, 0x01, 0x48, false},
        {0x3FFF, 0x7F, 0x7F, false},
        {0x4000, 0x00, 0x00, true},
        {0x4081, 0x01, 0x01, true},
    };
    for (const Case& c : cases) {
        QZTest::AssertionRecorder asserts;
        CommonMIDIHeader header(Ids({0x7D}), 0x10, 0x42);
        header.SetPayloadLength(c.length);
        EXPECT_EQ(static_cast<unsigned char>(header.GetPayloadLengthHigh()), c.high) << c.length;
        EXPECT_EQ(static_cast<unsigned char>(header.GetPayloadLengthLow()), c.low) << c.length;
        EXPECT_EQ(asserts.Fired(QZ::MidiProtocolSource::kPath, QZ::MidiProtocolSource::kLinePayloadTooLong), c.asserts);
        // a length the header cannot carry is never framed with a wrong length
        EXPECT_EQ(header.ToMidiMessage().GetCount() == 0, c.asserts) << c.length;
    }
}

// Neither output carries F0 or F7. Serialize keeps the existing 0xAA in front, while GetBytes
// drops it and writes only the header and payload.
TEST(CommonMIDIHeaderTest, SerializeAppendsAndGetBytesStartsAfresh)
{
    const TestMessage message(Ids({0x7D}), {0x33});
    MidiByteArray out = Ids({0xAA});
    message.Serialize(out);
    EXPECT_EQ(Bytes(out), (std::vector<int>{0xAA, 0x7D, 0x10, 0x42, 0x12, 0x00, 0x01, 0x33}));
    message.GetBytes(out);
    EXPECT_EQ(Bytes(out), (std::vector<int>{0x7D, 0x10, 0x42, 0x12, 0x00, 0x01, 0x33}));
}

} // namespace
