/*
 * Checks the deny/allow prefix filter. A matching deny prefix always rejects; otherwise a message
 * is accepted when the allow list is empty or one allow prefix matches, and an empty prefix
 * matches every message. A second test checks that CreateCopy keeps its own lists.
 */
#include "QZFramework/MidiAndAudio/Midi/MidiFilter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using QZ::Array;
using QZ::MidiMessage;

// Builds a message from ints, each cast to one byte.
MidiMessage Make(std::initializer_list<int> bytes)
{
    std::vector<unsigned char> raw(bytes.begin(), bytes.end());
    return MidiMessage(raw.data(), static_cast<std::uint32_t>(raw.size()));
}

Array<MidiMessage> List(std::initializer_list<MidiMessage> prefixes)
{
    Array<MidiMessage> list;
    for (const MidiMessage& prefix : prefixes)
        list.Append(prefix);
    return list;
}

// Passes the message's raw bytes and count, as the service would.
bool Accepts(QZ::LMidiFilterByDenyAllowPrefixLists& filter, const MidiMessage& message)
{
    return filter.IsAccepted(message.GetData(), message.GetCount());
}

TEST(MidiFilterTest, DenyWinsThenAllowOrAnEmptyAllowList)
{
    struct Case
    {
        const char* what;
        Array<MidiMessage> deny;
        Array<MidiMessage> allow;
        MidiMessage message;
        bool accepted;
    };
    const MidiMessage identityReply = Make({0xF0, 0x7E, 0x00, 0x06, 0x02, 0xF7});
    // Each case builds a new filter from the two lists. For instance, the allow prefix F0 7E
    // rejects the lone byte F0, since the message is shorter than the prefix.
    const Case cases[] = {
        {"empty lists, empty message", {}, {}, MidiMessage(), true},
        {"empty lists, note on", {}, {}, Make({0x90, 0x3C, 0x40}), true},
        {"deny clock: clock", List({Make({0xF8})}), {}, Make({0xF8}), false},
        {"deny clock: note on", List({Make({0xF8})}), {}, Make({0x90, 0x3C, 0x40}), true},
        {"allow identity: reply", {}, List({Make({0xF0, 0x7E})}), identityReply, true},
        {"allow identity: note on", {}, List({Make({0xF0, 0x7E})}), Make({0x90, 0x3C, 0x40}), false},
        {"allow identity: shorter than the prefix", {}, List({Make({0xF0, 0x7E})}), Make({0xF0}), false},
        {"deny wins over allow", List({Make({0xB0})}), List({Make({0xB0, 0x07})}), Make({0xB0, 0x07, 0x40}), false},
        {"empty allow prefix", {}, List({MidiMessage()}), Make({0xE0, 0x00, 0x40}), true},
        {"empty allow prefix, denied", List({Make({0xE0})}), List({MidiMessage()}), Make({0xE0, 0x00, 0x40}), false},
        {"empty deny prefix", List({MidiMessage()}), {}, Make({0x90, 0x3C, 0x40}), false},
        {"second allow prefix", {}, List({Make({0x90}), Make({0x80})}), Make({0x80, 0x3C, 0x00}), true},
    };
    for (const Case& c : cases) {
        auto filter = QZ::LMidiFilterByDenyAllowPrefixLists::Create();
        filter->SetDenyPrefixes(c.deny);
        filter->SetAllowPrefixes(c.allow);
        EXPECT_EQ(Accepts(*filter, c.message), c.accepted) << c.what;
    }
}

TEST(MidiFilterTest, CopyIsIndependentOfTheOriginal)
{
    auto filter = QZ::LMidiFilterByDenyAllowPrefixLists::Create();
    filter->SetAllowPrefixes(List({Make({0xF0})}));
    // The original's lists are changed afterwards; the copy must still accept only F0 messages,
    // while the original now denies them.
    QZ::RCPtr<QZ::LMidiFilterByDenyAllowPrefixLists> copy(filter->CreateCopy());
    ASSERT_NE(copy.Get(), nullptr);
    filter->SetAllowPrefixes(List({Make({0x90})}));
    filter->SetDenyPrefixes(List({Make({0xF0})}));
    EXPECT_TRUE(Accepts(*copy, Make({0xF0, 0x7E})));
    EXPECT_FALSE(Accepts(*copy, Make({0x90, 0x3C, 0x40})));
    EXPECT_FALSE(Accepts(*filter, Make({0xF0, 0x7E})));
}

} // namespace
