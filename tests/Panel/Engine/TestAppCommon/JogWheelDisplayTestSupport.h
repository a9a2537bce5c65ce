#pragma once
// What the jog-wheel display tests share: the two displays' required-port entries as the MIDI
// manager holds them, the MIDI 1.0 rules every system-exclusive message must keep, and a fixture
// with the simulated unit's processors whose required ports are resolved.

#include "Panel/Engine/TestAppCommon/MidiManager.h"
#include "Simulation/Unit/UnitMidi.h"

#include "MidiTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace QZTest {

using Bytes = std::vector<unsigned char>;

// The entry of display i (0 or 1) with the simulated unit's ids and port names.
inline QZ::MidiPortProperties DisplayProperties(int index)
{
    QZ::MidiPortProperties properties;
    properties.functionID = 1;
    properties.functionIndex = index;
    for (unsigned char byte : QZSim::kUnitManufacturerID)
        properties.manufacturerID.Append(static_cast<signed char>(byte));
    properties.productID = static_cast<signed char>(QZSim::kUnitProductID);
    properties.deviceID =
        static_cast<signed char>(index == 0 ? QZSim::kJogDisplayLeftDeviceID : QZSim::kJogDisplayRightDeviceID);
    const char* name = index == 0 ? QZSim::kJogDisplayLeftName : QZSim::kJogDisplayRightName;
    properties.inputPortName = name;
    properties.outputPortName = name;
    return properties;
}

// F0 first, F7 last, every byte between them a data byte, and the payload length field equal to
// what follows the header (unit manufacturer id of three bytes).
inline void ExpectSysExRules(const Bytes& message)
{
    ASSERT_GE(message.size(), 10u);
    EXPECT_EQ(message.front(), 0xF0);
    EXPECT_EQ(message.back(), 0xF7);
    for (std::size_t i = 1; i + 1 < message.size(); ++i)
        ASSERT_LT(message[i], 0x80) << "byte " << i;
    EXPECT_EQ(static_cast<std::size_t>((message[7] << 7) | message[8]), message.size() - 10);
}

inline const char* DisplayName(int index)
{
    return index == 0 ? QZSim::kJogDisplayLeftName : QZSim::kJogDisplayRightName;
}

class JogDisplayUnitFixture : public MidiUnitFixture
{
protected:
    void SetUp() override
    {
        StartUnit(ProcessorsOnly());
        ASSERT_EQ(mManager->ResolveRequiredPorts(), 0);
    }

    QZSim::UnitJogDisplay& Display(int index) { return *Midi().JogDisplay(DisplayName(index)); }
    // Messages the display received that are not identity requests.
    std::vector<Bytes> DisplayMessages(int index)
    {
        std::vector<Bytes> messages;
        for (const Bytes& message : Midi().Received(DisplayName(index)))
            if (message.size() > 1 && message[1] != 0x7E)
                messages.push_back(message);
        return messages;
    }
};

} // namespace QZTest
