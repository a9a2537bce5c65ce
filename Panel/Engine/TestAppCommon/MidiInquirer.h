#pragma once
// The MIDI identity inquiry: the codec of the identity request and of the unit's identity reply,
// the parsed reply, and the object that runs one inquiry on a pair of MIDI ports and waits for the
// answer. The MIDI manager asks every candidate port at start-up; the version labels, the
// serial-number view and the jog-wheel display engine ask the ports they need.
//
// The unit's reply: F0 7E channel 06 02, the manufacturer id (1 byte, or 00 and two more), the
// product id, two 7-bit length bytes (high first) counting the bytes from the firmware version up to
// the last byte, then firmware version (4), device id (1), reserved (4), manufacturing data (16)
// and additional data (the rest; the control surface sends its hardware revision), then F7.

#include "Panel/Engine/TestAppCommon/MidiClient.h"
#include "QZFramework/MidiAndAudio/Midi/MidiMessage.h"
#include "QZFramework/ObjectBase/RefCountedObject.h"
#include "QZFramework/Utilities/Storage/StringT.h"
#include "QZFramework/Utilities/Threading/Event.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace QZ {

namespace MidiInquirerSource {
constexpr const char* kPath = "Panel/Engine/TestAppCommon/MidiInquirer";
constexpr int kLineUnknownVersionFormat = 254;
} // namespace MidiInquirerSource

struct MidiInquiryResult
{
    signed char sysExChannel = 0;
    MidiByteArray manufacturerID;
    signed char productID = 0;
    signed char deviceID = 0;
    MidiByteArray fwVersion;
    MidiByteArray reserved;
    MidiByteArray mfgData;
    MidiByteArray additionalData;

    void Clear();
};

class IMidiInquiryProtocol
{
public:
    using String = StringT<char, unsigned short>;

    // F0 7E channel 06 01 F7 (channel 0x7F asks every device).
    virtual MidiMessage CreateRequestMessage(signed char sysExChannel) const = 0;
    // 0 for an acceptable reply; 0x80000003 otherwise, with the fields read up to the rejection
    // left written in result.
    virtual QZRESULT ParseResponseMessage(const MidiMessage& message, MidiInquiryResult& result) const = 0;
    // "N/A" for no bytes, "UNKNOWN FORMAT" for other than four; else "%d%d.%d%d" / "%d.%d.%d.%d".
    virtual String FormatVersionPacked(const IArray<signed char>& bytes) const = 0;
    virtual String FormatVersionDotted(const IArray<signed char>& bytes) const = 0;
    // Two upper-case hex digits per byte.
    virtual String FormatHexText(const IArray<signed char>& bytes) const = 0;
    // "N/A" for no bytes, "%d" of one byte, else "UNKNOWN FORMAT".
    virtual String FormatAdditionalData(const IArray<signed char>& bytes) const = 0;

protected:
    ~IMidiInquiryProtocol() = default;
};

class MidiInquiryProtocol : public IMidiInquiryProtocol
{
public:
    MidiMessage CreateRequestMessage(signed char sysExChannel) const override;
    QZRESULT ParseResponseMessage(const MidiMessage& message, MidiInquiryResult& result) const override;
    String FormatVersionPacked(const IArray<signed char>& bytes) const override;
    String FormatVersionDotted(const IArray<signed char>& bytes) const override;
    String FormatHexText(const IArray<signed char>& bytes) const override;
    String FormatAdditionalData(const IArray<signed char>& bytes) const override;
};

class LMidiInquirer : public LMidiClientCallbackReceiver
{
public:
    using String = StringT<char, unsigned short>;

    // An inquirer with its own (closed) client on the two ports; it is the client's receiver.
    static RCPtr<LMidiInquirer> Create(const String& inputPortName, const String& outputPortName);
    ~LMidiInquirer() override;
    // Lets go of the client, which holds this inquirer as its receiver.
    QZRESULT RemoveContainedReferences() override;

    // Opens the client, sends the identity request up to `attempts` times and waits up to timeoutMs
    // after each for an acceptable reply; closes the client. The send's result once a reply came;
    // the open's result when the ports do not open; else 0x80000008. Blocks its caller.
    QZRESULT Inquire(signed char sysExChannel, std::uint32_t attempts, std::int32_t timeoutMs);
    // 0 with the reply of the last Inquire; 0x8000FFFF when it got none.
    QZRESULT GetResult(MidiInquiryResult& result) const;

    // 0 packed (the default), 1 dotted; any other format asserts when read and gives the packed form.
    void SetVersionFormat(std::int32_t format) { mVersionFormat.store(format); }
    // The reply's version in the chosen format; "N/A" unless the last Inquire accepted a reply (the
    // fields a rejected message left behind belong to no unit).
    String GetFirmwareVersionText() const;
    // The reply's one additional byte as "%d" (the control surface's hardware revision); "N/A"
    // unless the last Inquire accepted a reply that carried additional data.
    String GetAdditionalDataText() const;

    // The client's pool thread: parses while an attempt waits.
    void OnMidiMessageReceived(const MidiMessage& message, std::uint32_t timeStamp) override;

private:
    LMidiInquirer() = default;
    // Called with mResultMutex held.
    String FirmwareVersionTextLocked() const;

    std::atomic<std::int32_t> mVersionFormat{0};
    MidiInquiryProtocol mProtocol;
    // Guards mResult: the parser writes on the pool thread while the caller may read after its wait.
    mutable std::mutex mResultMutex;
    MidiInquiryResult mResult;
    bool mResultValid = false;
    // Written by the caller's thread, read by the delivery thread.
    std::atomic<bool> mListening{false};
    Event mResponseEvent{LEventData::kWaitAuto};
    RCPtr<LMidiClient> mMidiClientRCPtr;
};

} // namespace QZ
