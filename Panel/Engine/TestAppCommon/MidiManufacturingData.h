#pragma once
// The control surface's manufacturing data: 16 bytes holding the unit's serial number (15
// printable characters and a 0), reported in every identity reply and replaced by the
// system-exclusive message 0x79. The serial-number view programs it with a
// MidiManufacturingDataProgrammer built on its stack from the control surface's required-port entry,
// then reads it back with a fresh identity inquiry on the same ports (the unit may ignore or
// alter a write: only the read-back tells).
//
// Wire form: F0, manufacturer id, device id, product id, 79, 00, 10, the 16 bytes unchanged, F7.
// The data bytes travel without 7-bit packing, so every one must be below 0x80: a higher byte
// would end the message early on the unit's MIDI input and reach the unit as further messages.
// The builder therefore refuses such bytes, and Program refuses anything but 15 printable ASCII
// characters and a final 0 before it opens a port.

#include "Panel/Engine/TestAppCommon/MidiDeviceAddress.h"
#include "Panel/Engine/TestAppCommon/MidiManager.h"
#include "Panel/Engine/TestAppCommon/MidiProtocol.h"
#include "QZFramework/MidiAndAudio/Midi/MidiMessage.h"
#include "QZFramework/ObjectBase/Result.h"
#include "QZFramework/Utilities/Storage/StringT.h"

namespace QZ {

class SetManufacturingDataMIDIMessage : public CommonMIDIHeader
{
public:
    static constexpr signed char kMessageID = 0x79;
    static constexpr std::uint32_t kDataLength = 16;

    // data: exactly kDataLength bytes (the rest is not read; missing bytes are 0).
    SetManufacturingDataMIDIMessage(const MidiDeviceAddress& address, const IArray<signed char>& data);
    ~SetManufacturingDataMIDIMessage() override = default;

    void Serialize(IArray<signed char>& out) const override;

private:
    signed char mData[kDataLength] = {};
};

class IMidiManufacturingDataProtocol
{
public:
    using String = StringT<char, unsigned short>;

    // The 0x79 message; empty unless the data has exactly 16 bytes and the message would carry no
    // byte of 0x80 or more between F0 and F7.
    virtual MidiMessage CreateSetManufacturingDataMessage(const IArray<signed char>& mfgData) const = 0;
    // The first 15 bytes; empty unless exactly 16 bytes.
    virtual MidiByteArray ManufacturingDataToSerialNumber(const IArray<signed char>& mfgData) const = 0;
    // The 15 bytes and a 0; empty unless exactly 15 bytes.
    virtual MidiByteArray SerialNumberToManufacturingData(const IArray<signed char>& serialNumber) const = 0;
    // "N/A" for none, the 15 characters for 15 bytes, "UNKNOWN FORMAT" otherwise.
    virtual String SerialNumberToString(const IArray<signed char>& serialNumber) const = 0;

protected:
    ~IMidiManufacturingDataProtocol() = default;
};

class MidiManufacturingDataProtocol : public IMidiManufacturingDataProtocol
{
public:
    MidiMessage CreateSetManufacturingDataMessage(const IArray<signed char>& mfgData) const override;
    MidiByteArray ManufacturingDataToSerialNumber(const IArray<signed char>& mfgData) const override;
    MidiByteArray SerialNumberToManufacturingData(const IArray<signed char>& serialNumber) const override;
    String SerialNumberToString(const IArray<signed char>& serialNumber) const override;

    void SetDeviceAddress(const MidiDeviceAddress& address) { mAddress = address; }
    MidiDeviceAddress GetDeviceAddress() const { return mAddress; }

private:
    MidiDeviceAddress mAddress;
};

class MidiManufacturingDataProgrammer
{
public:
    MidiManufacturingDataProgrammer() = default;
    virtual ~MidiManufacturingDataProgrammer() = default;

    // Copies the entry (its port names are written to) and sets the codec's address from it.
    void SetPortProperties(const MidiPortProperties& properties);
    MidiByteArray GetManufacturingData(const IArray<signed char>& serialNumber) const;
    MidiByteArray GetSerialNumber(const IArray<signed char>& mfgData) const;

    // True for 15 bytes of 0x20 to 0x7E followed by a 0: the only data Program sends.
    static bool IsProgrammable(const IArray<signed char>& mfgData);

    // Sends the 0x79 message on the entry's ports and returns at once (no read-back):
    // 0 when sent; 0x80000003 (nothing opened, nothing sent) for data IsProgrammable refuses;
    // 0x80000008 without a client; Open's or the send's negative code otherwise.
    virtual QZRESULT Program(const IArray<signed char>& mfgData);

private:
    MidiPortProperties mPortProperties;
    MidiManufacturingDataProtocol mProtocol;
};

} // namespace QZ
