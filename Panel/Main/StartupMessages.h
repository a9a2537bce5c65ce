#pragma once
// The messages start-up sends the control surface: the system-exclusive INIT message (the unit's
// maker id, then device 7F, product 0B, message 60, four data bytes 04 01 01 00) and the three
// plain messages that take the microphone's attenuation pad to 0 dB. The maker id comes from the
// application settings ("UnitManufacturerID" in "AppSettings.ini", six hex digits).

#include "QZFramework/MidiAndAudio/Midi/MidiMessage.h"
#include "QZFramework/Utilities/Storage/StringT.h"

namespace StartupMessages {

constexpr const char* kManufacturerIDKey = "UnitManufacturerID";
constexpr const char* kInitStart = "F0";
constexpr const char* kInitAfterManufacturerID = "7F0B60000404010100F7";
// Note off 38 and note off 37 on channel 16, then note on 36 with velocity 7F on channel 16.
constexpr const char* kMicrophonePadMessages[] = {"8F3800", "8F3700", "9F367F"};

// The bytes as upper-case hex digits, two per byte.
QZ::String ToHex(const QZ::MidiByteArray& bytes);
// The INIT message's hex text for the maker id.
QZ::String InitMessage(const QZ::MidiByteArray& manufacturerID);
// True with the three bytes of a text of six hex digits whose bytes are MIDI data bytes (below
// 0x80), so that the id can never end or break the system-exclusive message it is put in.
bool ParseManufacturerID(const QZ::String& text, QZ::MidiByteArray& manufacturerID);

} // namespace StartupMessages
