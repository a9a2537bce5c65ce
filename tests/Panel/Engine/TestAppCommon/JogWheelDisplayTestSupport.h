#pragma once
// What the jog-wheel display tests share: the two displays' required-port entries as the MIDI
// manager holds them, and the MIDI 1.0 rules every system-exclusive message must keep.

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

} // namespace QZTest
