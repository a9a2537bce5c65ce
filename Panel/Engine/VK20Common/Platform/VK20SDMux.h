#pragma once
// The SD multiplexer (internal or external SD card on the SD controller), the unit's serial number
// in the boot-loader environment ("serial#"), and the super-capacitor's ADC channel. Free
// functions, caller's thread, no state.

#include "QZFramework/Utilities/Storage/StringT.h"

#include <cstdint>

namespace QZ {
namespace VK20 {

enum SDMuxState
{
    kSDMuxInternal = 0,
    kSDMuxExternal = 1
};

bool SDMuxStateToString(int state, String& text);
bool SDMuxStateFromString(const String& text, int& state);
bool IsSDMuxAvailable();
bool GetSDMuxState(int& state);
// Writes the state and then waits 200 ms for the switch, also when the write failed.
bool SetSDMuxState(int state);

// Stores the serial number with fw_setenv. Only numbers made of letters, digits and "._/-"
// (1 to 64 of them) are accepted; the tool runs without a shell. True only when fw_setenv ran and
// exited with 0.
bool SetSerialNumber(const String& serialNumber);
// Reads "serial#" with fw_printenv; false (text empty) when the tool fails or prints no value.
bool GetSerialNumber(String& serialNumber);
// Whether a serial number may be written into the unit.
bool IsValidSerialNumber(const String& serialNumber);

// The raw ADC channel 0 reading (0 and false when the file cannot be read).
bool ReadADCRawValue(std::int32_t& value);
bool IsADCAvailable();
// The raw reading of a fully charged super-capacitor.
std::int32_t GetSuperCapADCFullScale();

} // namespace VK20
} // namespace QZ
