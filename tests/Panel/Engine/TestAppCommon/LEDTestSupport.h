#pragma once
// What the LED and calibration tests share: the control surface's port entries (the built-in one
// and its variants), the simulated unit set up to speak each variant, and a check of a message
// against the MIDI 1.0 system-exclusive rules.

#include "Panel/Engine/TestAppCommon/MidiDeviceAddress.h"
#include "Panel/Engine/TestAppCommon/MidiManager.h"

#include "MidiTestSupport.h"

#include <string>
#include <vector>

namespace QZTest {

enum class PortVariant
{
    Default,      // three-byte id, RGB bytes 255, 1, 0
    NoChannel,    // RGB bytes 255, 0, 0
    SD52,         // RGB bytes 255, 1, 1
    OneByteID     // a one-byte manufacturer id (the non-commercial one), channel byte
};

// The elements of a framework array, for range loops.
template <class T>
std::vector<T> Items(const QZ::IArray<T>& array)
{
    std::vector<T> items;
    for (std::uint32_t i = 0; i < array.GetCount(); ++i)
        items.push_back(array.GetAt(i));
    return items;
}

inline QZ::MidiPortProperties ControlSurfaceEntry(PortVariant variant = PortVariant::Default)
{
    QZ::MidiPortProperties entry = QZ::LMidiManager::BuiltInRequiredPorts()[0];
    entry.inputPortName = QZSim::kControlSurfaceName;
    entry.outputPortName = QZSim::kControlSurfaceName;
    if (variant == PortVariant::NoChannel)
        entry.trailingByte2 = 0;
    if (variant == PortVariant::SD52)
        entry.trailingByte3 = 1;
    if (variant == PortVariant::OneByteID) {
        entry.manufacturerID.Clear();
        entry.manufacturerID.Append(0x7D);
    }
    return entry;
}

// The unit's processors, the control surface speaking the variant.
inline QZSim::SimulatedUnitSettings UnitFor(PortVariant variant)
{
    QZSim::SimulatedUnitSettings settings = ProcessorsOnly();
    QZSim::UnitLedSettings& leds = settings.midi.devices[0].leds;
    leds.hasChannel = variant != PortVariant::NoChannel;
    leds.sd52 = variant == PortVariant::SD52;
    if (variant == PortVariant::OneByteID)
        settings.midi.manufacturerID = {0x7D};
    return settings;
}

inline const char* Name(PortVariant variant)
{
    switch (variant) {
    case PortVariant::Default:
        return "default";
    case PortVariant::NoChannel:
        return "no channel byte";
    case PortVariant::SD52:
        return "SD52";
    case PortVariant::OneByteID:
        return "one-byte id";
    }
    return "?";
}

// Empty when the message keeps the system-exclusive rules: F0 first, F7 last, data bytes below
// 0x80 between them, a manufacturer id of one byte or 00 and two more, and a length field (the two
// 7-bit bytes after device, product and message id) equal to the payload's size.
inline std::string SysExRuleBreach(const MidiBytes& m)
{
    if (m.size() < 2 || m.front() != 0xF0 || m.back() != 0xF7)
        return "not framed by F0 and F7";
    for (std::size_t i = 1; i + 1 < m.size(); ++i)
        if (m[i] >= 0x80)
            return "byte " + std::to_string(i) + " is no data byte";
    const std::size_t idLength = m[1] == 0 ? 3 : 1;
    const std::size_t header = 1 + idLength + 5;
    if (m.size() < header + 1)
        return "too short for its header";
    const std::size_t length = m[header - 2] * 128u + m[header - 1];
    if (length != m.size() - header - 1)
        return "length field " + std::to_string(length) + " for a payload of " + std::to_string(m.size() - header - 1);
    return std::string();
}

} // namespace QZTest
