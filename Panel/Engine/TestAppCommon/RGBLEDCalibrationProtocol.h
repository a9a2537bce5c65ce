#pragma once
// The RGB LED calibration kept in the control surface: per LED three 7-bit values for red, green
// and blue, adjusted by the operator on the calibration page and stored by the unit.
// QZ::RGBLEDCalibrationProtocol builds the messages of that exchange (start at a brightness level,
// request the data, the data message, store) and parses the unit's data reply;
// QZ::RGBLEDCalibrationEntry is one LED's entry with its colour arithmetic.
//
// Two forms, chosen by the address's sd52Calibration setting: the plain form (request 0x7B with no
// payload, data 0x7B both ways) and the SD52 form (the request is a start message, the unit
// replies with id 0x7A, the program sends data with id 0x03). Every message: F0, manufacturer id,
// device id, product id, message id, length (two 7-bit bytes), payload, F7. Data payload: the
// entries one after the other, [channel] (with the address's channel-byte setting), LED number,
// red, green, blue.
//
// Threads: the builders run on the caller's thread (the calibration view calls them on the message
// thread and, for encoder steps, on the MIDI delivery thread); the parser runs on the MIDI delivery
// thread and reads only the address, which does not change after set-up. The last level is the one
// member that changes afterwards, so it is atomic.

#include "Panel/Engine/TestAppCommon/MidiDeviceAddress.h"
#include "Panel/Engine/TestAppCommon/MidiProtocol.h"
#include "QZFramework/MidiAndAudio/Midi/MidiMessage.h"
#include "QZFramework/ObjectBase/Result.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace QZ {

namespace RGBLEDCalibrationProtocolSource {
constexpr const char* kPath = "Panel/Engine/TestAppCommon/RGBLEDCalibrationProtocol";
constexpr int kLineAdjustNegativeComponent = 235;
constexpr int kLineBalancedComponent = 250;
constexpr int kLineBalancedFirstOther = 251;
constexpr int kLineBalancedSecondOther = 252;
constexpr int kLineStartNoManufacturerID = 332;
constexpr int kLineRequestNoManufacturerID = 344;
constexpr int kLineSetNoManufacturerID = 365;
constexpr int kLineStoreNoManufacturerID = 390;
} // namespace RGBLEDCalibrationProtocolSource

// One LED's calibration: 5 bytes, copied as a value.
struct RGBLEDCalibrationEntry
{
    static constexpr signed char kMaxComponent = 127;

    // Set from the data only when the address has the channel-byte setting.
    signed char mChannel = 0;
    signed char mLEDNumber = static_cast<signed char>(0xFF);
    // Red, green, blue; each 0 to 127.
    signed char mColor[3] = {kMaxComponent, kMaxComponent, kMaxComponent};

    // A negative value (bit 7 set) becomes 0.
    void SetColor(signed char red, signed char green, signed char blue);
    void GetColor(signed char& red, signed char& green, signed char& blue) const;
    signed char GetComponent(int index) const { return mColor[index]; }
    // Adds a signed step, stopping at 0 and 127. A negative component asserts.
    void AdjustComponent(int index, int step);
    // Moves one component against the other two: lowering it first raises the other two as far as
    // the larger of them allows and lowers the component only by the rest; raising it up to 127
    // lowers the other two by the rest. A negative component asserts.
    void AdjustComponentBalanced(int index, int step);

    bool operator==(const RGBLEDCalibrationEntry& other) const;
    bool operator!=(const RGBLEDCalibrationEntry& other) const { return !(*this == other); }
};

using RGBLEDCalibrationEntries = std::vector<RGBLEDCalibrationEntry>;

class StartRGBLEDCalibrationMessage : public CommonMIDIHeader
{
public:
    static constexpr signed char kMessageID = 0x7A;
    // The level in percent (0 to 100).
    StartRGBLEDCalibrationMessage(const MidiDeviceAddress& address, signed char percent);
    void Serialize(IArray<signed char>& out) const override;

private:
    signed char mPercent;
};

class RequestRGBLEDCalibrationDataMessage : public CommonMIDIHeader
{
public:
    static constexpr signed char kMessageID = 0x7B;
    explicit RequestRGBLEDCalibrationDataMessage(const MidiDeviceAddress& address);
};

class StoreRGBLEDCalibrationDataMessage : public CommonMIDIHeader
{
public:
    static constexpr signed char kMessageID = 0x7C;
    explicit StoreRGBLEDCalibrationDataMessage(const MidiDeviceAddress& address);
};

class SetRGBLEDCalibrationDataMessage : public CommonMIDIHeader
{
public:
    static constexpr signed char kMessageID = 0x7B;
    SetRGBLEDCalibrationDataMessage(const MidiDeviceAddress& address, const RGBLEDCalibrationEntries& entries);
    void Serialize(IArray<signed char>& out) const override;

protected:
    SetRGBLEDCalibrationDataMessage(
        const MidiDeviceAddress& address, const RGBLEDCalibrationEntries& entries, signed char messageID);

private:
    signed char mHasChannel;
    RGBLEDCalibrationEntries mEntries;
};

class SetRGBLEDCalibrationDataMessageSD52 : public SetRGBLEDCalibrationDataMessage
{
public:
    static constexpr signed char kMessageID = 0x03;
    SetRGBLEDCalibrationDataMessageSD52(const MidiDeviceAddress& address, const RGBLEDCalibrationEntries& entries);
};

class RGBLEDCalibrationProtocol
{
public:
    // An address with an empty manufacturer id: set one before building messages.
    RGBLEDCalibrationProtocol() = default;
    explicit RGBLEDCalibrationProtocol(const MidiDeviceAddress& address) : mAddress(address) {}

    void SetDeviceAddress(const MidiDeviceAddress& address) { mAddress = address; }
    const MidiDeviceAddress& GetDeviceAddress() const { return mAddress; }

    // Every builder asserts when the manufacturer id is empty and builds the message all the same.
    // Keeps the level as given; the message carries it clamped to 0..1 in whole percent, truncated.
    MidiMessage CreateStartCalibrationMessage(double level);
    // Plain form: 0x7B without payload. SD52 form: a start message with the last level.
    MidiMessage CreateRequestCalibrationDataMessage();
    MidiMessage CreateSetCalibrationDataMessage(const RGBLEDCalibrationEntries& entries) const;
    MidiMessage CreateStoreCalibrationDataMessage() const;

    // 0 with the reply's entries in out, or 0x80000003. A message refused before its identity
    // (manufacturer and product id) was checked leaves out as it was, so a pad note or an encoder
    // step does not disturb entries parsed before; a refusal after that leaves out empty.
    QZRESULT ParseCalibrationDataMessage(const MidiMessage& message, RGBLEDCalibrationEntries& out) const;

    // The level given to the last start message (0 before the first).
    double GetLastLevel() const { return mLastLevel.load(); }

    // Bytes per entry on the wire for this address.
    std::uint32_t EntrySize() const;

private:
    bool IsSD52() const { return mAddress.sd52Calibration != 0; }
    void CheckManufacturerID(int line) const;

    MidiDeviceAddress mAddress;
    // Written by every start message, on the message thread and on the MIDI delivery thread.
    std::atomic<double> mLastLevel{0.0};
};

} // namespace QZ
