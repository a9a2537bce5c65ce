/*
 * Runs a MIDI identity inquiry over one client: the protocol builds the universal non-real-time
 * identity request and parses an identity reply into a result record, and the inquirer sends the
 * request, waits and keeps the record under a mutex. The inquirer is its own client's receiver, so
 * replies reach it on the pool thread, and it parses only while Inquire has the listening flag
 * set. An accepted reply sets the event that Inquire waits on; the getters read the record only
 * after Inquire has marked it valid. Empty byte fields format as "N/A".
 */
#include "Panel/Engine/TestAppCommon/MidiInquirer.h"

#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/DebugTracer.h"
#include "QZFramework/Utilities/Storage/QZArray.h"

#include <cstring>

namespace QZ {

namespace {

constexpr int kMidiInquirerProgress = -1;

constexpr unsigned char kMidiInquirerSysExStart = 0xF0;
constexpr unsigned char kMidiInquirerSysExEnd = 0xF7;
constexpr unsigned char kUniversalNonRealTime = 0x7E;
constexpr unsigned char kGeneralInformation = 0x06;
constexpr unsigned char kIdentityRequest = 0x01;
constexpr unsigned char kIdentityReply = 0x02;

// Five header bytes plus the first manufacturer byte; a message of exactly this length passes the
// header checks but holds no reply data, so it is refused.
constexpr std::uint32_t kShortestMessage = 6;
constexpr std::uint32_t kFirmwareVersionBytes = 4;
constexpr std::uint32_t kReservedBytes = 4;
constexpr std::uint32_t kMfgDataBytes = 16;
// Bytes from the product id up to the manufacturing data's end (n of a reply without additional data).
constexpr std::uint32_t kFullRecordBytes = 28;

constexpr const char* kMidiInquirerNotAvailable = "N/A";
constexpr const char* kMidiInquirerUnknownFormat = "UNKNOWN FORMAT";

// The caller keeps from + count within the message; a zero count just empties out.
void CopyBytes(MidiByteArray& out, const MidiMessage& message, std::uint32_t from, std::uint32_t count)
{
    if (out.SetCount(count) >= 0 && count > 0)
        std::memcpy(out.GetData(), message.GetData() + from, count);
}

// Read unsigned so comparisons with constants such as 0xF0 hold for bytes above 0x7F.
unsigned Byte(const MidiMessage& message, std::uint32_t index)
{
    return static_cast<unsigned char>(message[index]);
}

} // namespace

void MidiInquiryResult::Clear()
{
    sysExChannel = 0;
    productID = 0;
    deviceID = 0;
    manufacturerID.SetCount(0);
    fwVersion.SetCount(0);
    reserved.SetCount(0);
    mfgData.SetCount(0);
    additionalData.SetCount(0);
}

// ---------------------------------------------------------------------------------------------
// Protocol

MidiMessage MidiInquiryProtocol::CreateRequestMessage(signed char sysExChannel) const
{
    const unsigned char request[]
        = { kMidiInquirerSysExStart, kUniversalNonRealTime, static_cast<unsigned char>(sysExChannel),
              kGeneralInformation, kIdentityRequest, kMidiInquirerSysExEnd };
    return MidiMessage(request, sizeof request);
}

QZRESULT MidiInquiryProtocol::ParseResponseMessage(const MidiMessage& message, MidiInquiryResult& result) const
{
    const std::uint32_t length = message.GetCount();
    if (length < kShortestMessage || Byte(message, 0) != kMidiInquirerSysExStart
        || Byte(message, 1) != kUniversalNonRealTime)
        return kResultInvalidArgument;
    // Fields are written as checks pass, so a refused message may still leave the channel, the
    // manufacturer id and other early fields changed in result.
    result.sysExChannel = message[2];
    if (Byte(message, 3) != kGeneralInformation || Byte(message, 4) != kIdentityReply || length == kShortestMessage)
        return kResultInvalidArgument;

    std::uint32_t off = 6;
    // A non-zero byte 5 is a one-byte manufacturer id; a zero starts a three-byte id (the zero and
    // two more), which moves the product id from index 6 to index 8.
    if (Byte(message, 5) != 0) {
        CopyBytes(result.manufacturerID, message, 5, 1);
    } else {
        if (length < 9)
            return kResultInvalidArgument;
        CopyBytes(result.manufacturerID, message, 5, 3);
        off = 8;
    }
    // The bytes from the product id up to the last byte, which is not examined.
    const std::uint32_t n = length - off - 1;
    // Example: a 37-byte reply with a one-byte id has off 6 and n 30, that is the 28-byte record
    // plus 2 bytes of additional data.
    if (n == 0)
        return kResultInvalidArgument;
    result.productID = message[off];
    // Emptied before the staged copies so that fields from an earlier reply cannot survive a
    // shorter one.
    result.fwVersion.SetCount(0);
    result.reserved.SetCount(0);
    result.mfgData.SetCount(0);
    result.additionalData.SetCount(0);
    result.deviceID = 0;
    // The threshold follows off: 10 with a one-byte id, 12 with a three-byte id.
    if (n < off + 4)
        return kResultInvalidArgument;
    // The two bytes after the product id form a 14-bit count, high 7 bits first, that must equal
    // the bytes after them up to the last byte; with n 30 they must be 0x00 0x1B (27).
    if (Byte(message, off + 1) * 128 + Byte(message, off + 2) != n - 3)
        return kResultInvalidArgument;
    CopyBytes(result.fwVersion, message, off + 3, kFirmwareVersionBytes);
    result.deviceID = message[off + 7];
    // Each later field has its own length gate, so a short reply is refused after the earlier
    // fields are filled.
    if (n < 12)
        return kResultInvalidArgument;
    CopyBytes(result.reserved, message, off + 8, kReservedBytes);
    // Only a full 28-byte record is accepted; anything beyond it, except the last byte, becomes
    // additionalData, here 2 bytes copied from index 34.
    if (n < kFullRecordBytes)
        return kResultInvalidArgument;
    CopyBytes(result.mfgData, message, off + 12, kMfgDataBytes);
    if (n > kFullRecordBytes)
        CopyBytes(result.additionalData, message, off + 28, length - 1 - (off + 28));
    return kResultOk;
}

IMidiInquiryProtocol::String MidiInquiryProtocol::FormatVersionPacked(const IArray<signed char>& bytes) const
{
    if (bytes.GetCount() == 0)
        return String(kMidiInquirerNotAvailable);
    if (bytes.GetCount() != kFirmwareVersionBytes)
        return String(kMidiInquirerUnknownFormat);
    // Bytes print as signed decimals, so 1, 2, 0, 3 gives "12.03".
    return String::Format("%d%d.%d%d", bytes[0], bytes[1], bytes[2], bytes[3]);
}

IMidiInquiryProtocol::String MidiInquiryProtocol::FormatVersionDotted(const IArray<signed char>& bytes) const
{
    if (bytes.GetCount() == 0)
        return String(kMidiInquirerNotAvailable);
    if (bytes.GetCount() != kFirmwareVersionBytes)
        return String(kMidiInquirerUnknownFormat);
    return String::Format("%d.%d.%d.%d", bytes[0], bytes[1], bytes[2], bytes[3]);
}

IMidiInquiryProtocol::String MidiInquiryProtocol::FormatHexText(const IArray<signed char>& bytes) const
{
    return BytesToHexString(bytes, -1);
}

IMidiInquiryProtocol::String MidiInquiryProtocol::FormatAdditionalData(const IArray<signed char>& bytes) const
{
    if (bytes.GetCount() == 0)
        return String(kMidiInquirerNotAvailable);
    // Only a single additional byte has a known format, printed as a signed decimal.
    if (bytes.GetCount() != 1)
        return String(kMidiInquirerUnknownFormat);
    return String::Format("%d", bytes[0]);
}

// ---------------------------------------------------------------------------------------------
// Inquirer

RCPtr<LMidiInquirer> LMidiInquirer::Create(const String& inputPortName, const String& outputPortName)
{
    RCPtr<LMidiInquirer> inquirer(new LMidiInquirer());
    inquirer->mMidiClientRCPtr =
        LMidiClient::Create(inputPortName, outputPortName, RCPtr<LMidiClientCallbackReceiver>(inquirer));
    // The client's reference back to the inquirer is the inquirer's own.
    inquirer->AdjustContainedRefCount(1);
    return inquirer;
}

LMidiInquirer::~LMidiInquirer() = default;

QZRESULT LMidiInquirer::RemoveContainedReferences()
{
    // Moving the pointer out first means a second call finds it empty and skips the close and the
    // count adjustment, keeping the +1 of Create and this -1 paired.
    if (mMidiClientRCPtr.Get() != nullptr) {
        RCPtr<LMidiClient> client = std::move(mMidiClientRCPtr);
        client->Close();
        // Clearing the receiver drops the client's reference back to the inquirer, the one counted
        // as contained in Create.
        client->SetCallbackReceiver(RCPtr<LMidiClientCallbackReceiver>());
        AdjustContainedRefCount(-1);
    }
    return LRefCountedObject::RemoveContainedReferences();
}

QZRESULT LMidiInquirer::Inquire(signed char sysExChannel, std::uint32_t attempts, std::int32_t timeoutMs)
{
    // The local copy keeps the client alive for the whole inquiry even if the member is cleared
    // meanwhile.
    const RCPtr<LMidiClient> client = mMidiClientRCPtr;
    gDebugTracer.TraceLine(kMidiInquirerProgress, "\nStarting MIDI inquiry");
    gDebugTracer.TraceLine(
        kMidiInquirerProgress, "  Inquiry output  : %s", client->GetInputPortName().GetCString());
    gDebugTracer.TraceLine(
        kMidiInquirerProgress, "  Inquiry input   : %s", client->GetOutputPortName().GetCString());
    {
        std::lock_guard<std::mutex> lock(mResultMutex);
        // Invalidated before anything is sent, so GetResult refuses during the inquiry and after
        // one that found no reply.
        mResultValid = false;
    }

    QZRESULT result = client->Open();
    if (result < 0) {
        gDebugTracer.TraceLine(kMidiInquirerProgress, "  Inquiry error   : failed to open MIDI ports");
    } else {
        // Only messages starting with the system-exclusive start byte pass, so other traffic never
        // reaches the parser; the client keeps this filter for later connects.
        RCPtr<LMidiFilterByDenyAllowPrefixLists> filter = LMidiFilterByDenyAllowPrefixLists::Create();
        Array<MidiMessage> allow;
        allow.Append(MidiMessage(static_cast<signed char>(kMidiInquirerSysExStart)));
        filter->SetAllowPrefixes(allow);
        client->SetMidiFilter(RCPtr<LIMidiFilter>(filter));
        {
            std::lock_guard<std::mutex> lock(mResultMutex);
            mResult.Clear();
        }
        const MidiMessage request = mProtocol.CreateRequestMessage(sysExChannel);
        const String requestText = BytesToHexString(request, -1);
        // With attempts 0 the loop does not run: the open result is returned and no result is
        // marked valid.
        for (std::uint32_t attempt = 1; attempt <= attempts; ++attempt) {
            // The event is reset before listening starts, so a reply accepted right after the flag
            // goes up cannot be wiped by the reset.
            mResponseEvent.Reset();
            mListening.store(true);
            gDebugTracer.TraceLine(
                kMidiInquirerProgress, "  Inquiry attempt : %d", static_cast<int>(attempt));
            gDebugTracer.TraceLine(kMidiInquirerProgress, "  Inquiry request : %s", requestText.GetCString());
            const QZRESULT sent = client->SendMessage(request);
            // A failed send ends the attempt without waiting and leaves listening on for the next
            // one.
            if (sent < 0) {
                gDebugTracer.TraceLine(kMidiInquirerProgress, "  Inquiry error   : inquire request failed");
                result = kResultFailed;
                continue;
            }
            // A zero from the wait is taken as the receiver's signal of an accepted reply; the
            // record becomes valid and the send result is returned.
            if (mResponseEvent.Wait(static_cast<std::uint32_t>(timeoutMs)) == 0) {
                std::lock_guard<std::mutex> lock(mResultMutex);
                mResultValid = true;
                result = sent;
                break;
            }
            gDebugTracer.TraceLine(kMidiInquirerProgress, "  Inquiry error   : no valid response");
            result = kResultFailed;
        }
        // Listening stops whatever the outcome, so replies arriving after the last wait are
        // ignored.
        mListening.store(false);
    }
    gDebugTracer.TraceLine(kMidiInquirerProgress, "Finished MIDI inquiry\n");
    // The client is closed on every path, including a failed open.
    client->Close();
    return result;
}

QZRESULT LMidiInquirer::GetResult(MidiInquiryResult& result) const
{
    std::lock_guard<std::mutex> lock(mResultMutex);
    // Refused until an inquiry has accepted a reply.
    if (!mResultValid)
        return kResultNotAllowed;
    result = mResult;
    return kResultOk;
}

LMidiInquirer::String LMidiInquirer::FirmwareVersionTextLocked() const
{
    // Format 1 gives dotted text; 0, and any other value after an assertion, give packed text.
    const std::int32_t format = mVersionFormat.load();
    if (format == 1)
        return mProtocol.FormatVersionDotted(mResult.fwVersion);
    if (format != 0)
        LogAssertion(MidiInquirerSource::kPath, MidiInquirerSource::kLineUnknownVersionFormat);
    return mProtocol.FormatVersionPacked(mResult.fwVersion);
}

LMidiInquirer::String LMidiInquirer::GetFirmwareVersionText() const
{
    std::lock_guard<std::mutex> lock(mResultMutex);
    // The empty array makes the packed formatter give "N/A".
    if (!mResultValid)
        return mProtocol.FormatVersionPacked(MidiByteArray());
    return FirmwareVersionTextLocked();
}

LMidiInquirer::String LMidiInquirer::GetAdditionalDataText() const
{
    std::lock_guard<std::mutex> lock(mResultMutex);
    // Both branches give "N/A" when there is no accepted additional data.
    if (mResultValid && mResult.additionalData.GetCount() > 0)
        return mProtocol.FormatAdditionalData(mResult.additionalData);
    return mProtocol.FormatAdditionalData(MidiByteArray());
}

void LMidiInquirer::OnMidiMessageReceived(const MidiMessage& message, std::uint32_t)
{
    // Checked once without the lock to drop messages cheaply, and again under it because Inquire
    // may stop listening between the two checks.
    if (!mListening.load())
        return;
    std::lock_guard<std::mutex> lock(mResultMutex);
    if (!mListening.load())
        return;
    gDebugTracer.TraceLine(
        kMidiInquirerProgress, "  Parsing message : %s", BytesToHexString(message, -1).GetCString());
    // A refused message leaves listening on; the fields it changed stay invalid until a reply is
    // accepted, which rewrites them all.
    if (mProtocol.ParseResponseMessage(message, mResult) < 0)
        return;
    gDebugTracer.TraceLine(kMidiInquirerProgress, "    ManufacturerID: %s",
        mProtocol.FormatHexText(mResult.manufacturerID).GetCString());
    gDebugTracer.TraceLine(
        kMidiInquirerProgress, "    ProductID     : %02X", static_cast<unsigned char>(mResult.productID));
    gDebugTracer.TraceLine(
        kMidiInquirerProgress, "    DeviceID      : %02X", static_cast<unsigned char>(mResult.deviceID));
    gDebugTracer.TraceLine(
        kMidiInquirerProgress, "    FWVersion     : %s", FirmwareVersionTextLocked().GetCString());
    gDebugTracer.TraceLine(kMidiInquirerProgress, "    Reserved      : %s",
        mProtocol.FormatHexText(mResult.reserved).GetCString());
    gDebugTracer.TraceLine(kMidiInquirerProgress, "    MfgData       : %s",
        mProtocol.FormatHexText(mResult.mfgData).GetCString());
    gDebugTracer.TraceLine(kMidiInquirerProgress, "    AdditionalData: %s",
        mProtocol.FormatHexText(mResult.additionalData).GetCString());
    // An accepted reply ends the listening: a later message must not overwrite it half-way.
    mListening.store(false);
    mResponseEvent.Set();
}

} // namespace QZ
