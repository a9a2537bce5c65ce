/*
 * Drives one jog-wheel display through a MIDI client that holds this controller as its receiver.
 * Open creates that client, raises the contained count for its back-reference and sets
 * mClientHoldsThis. TakeClient, Close and RemoveContainedReferences each drop that reference
 * through DropClientReference, which the atomic flag limits to once. The send methods refuse while
 * closed and otherwise pass on messages built by mProtocol. Incoming messages are only compared
 * with the decode command's echo.
 */
#include "Panel/Engine/TestAppCommon/JogWheelDisplayController.h"

#include "Panel/Engine/TestAppCommon/EncoderMidiClient.h"
#include "QZFramework/ObjectBase/DebugTracer.h"

namespace QZ {

namespace {
constexpr int kJogWheelDisplayControllerProgress = -1;
constexpr const char* kEchoTrace = "Received \"Enable Images Decoding\" message back from wheel display: deviceID=%02X";
} // namespace

RCPtr<LJogWheelDisplayController> LJogWheelDisplayController::Create()
{
    return RCPtr<LJogWheelDisplayController>(new LJogWheelDisplayController());
}

LJogWheelDisplayController::~LJogWheelDisplayController()
{
    Close();
}

QZRESULT LJogWheelDisplayController::Open(const MidiPortProperties& properties)
{
    // Any client the open lets go of is collected here and released when this overload returns.
    std::vector<RCPtr<LMidiClient>> letGo;
    return Open(properties, letGo);
}

QZRESULT LJogWheelDisplayController::Open(const MidiPortProperties& properties, std::vector<RCPtr<LMidiClient>>& letGo)
{
    // The previous client is taken first, so its back-reference is dropped before the new client
    // adds one and the count carries at most one.
    if (IsOpen())
        letGo.push_back(TakeClient());
    mProtocol.SetPortProperties(properties);
    mMidiClientRCPtr = LMidiClient::CreateForFunction(
        properties.functionID, properties.functionIndex, RCPtr<LMidiClientCallbackReceiver>(this));
    // The client's reference back to this controller is this controller's own.
    AdjustContainedRefCount(1);
    // The flag is set only after the count is raised, so DropClientReference lowers only a count
    // that was really raised.
    mClientHoldsThis.store(true);
    const QZRESULT result = mMidiClientRCPtr->Open();
    // A failed open hands the new client over at once, leaving the controller closed, so IsOpen is
    // false.
    if (result < 0)
        letGo.push_back(TakeClient());
    return result;
}

void LJogWheelDisplayController::DropClientReference()
{
    // exchange lets only the first of Close, TakeClient or the reference counting undo the
    // back-reference, even when they race.
    if (!mClientHoldsThis.exchange(false))
        return;
    AdjustContainedRefCount(-1);
    mMidiClientRCPtr->SetCallbackReceiver(RCPtr<LMidiClientCallbackReceiver>());
}

void LJogWheelDisplayController::Close()
{
    // The last reference to the client closes its ports, here.
    TakeClient();
}

RCPtr<LMidiClient> LJogWheelDisplayController::TakeClient()
{
    if (mMidiClientRCPtr.Get() == nullptr)
        return RCPtr<LMidiClient>();
    DropClientReference();
    // Moving out empties the member, so IsOpen turns false and later sends return
    // kResultNotAllowed.
    return std::move(mMidiClientRCPtr);
}

QZRESULT LJogWheelDisplayController::RemoveContainedReferences()
{
    // Only the back-reference goes here; the client stays held until Close or TakeClient.
    if (mMidiClientRCPtr.Get() != nullptr)
        DropClientReference();
    return LRefCountedObject::RemoveContainedReferences();
}

QZRESULT LJogWheelDisplayController::SetBrightness(double brightness)
{
    if (!IsOpen())
        return kResultNotAllowed;
    return mMidiClientRCPtr->SendMessage(mProtocol.CreateSetDisplayBrightnessMessage(brightness));
}

QZRESULT LJogWheelDisplayController::EnableImageDecoding()
{
    if (!IsOpen())
        return kResultNotAllowed;
    return mMidiClientRCPtr->SendMessage(mProtocol.CreateEnableImageDecodingMessage());
}

QZRESULT LJogWheelDisplayController::EnableDisplayElements(
    std::uint16_t elementMask, signed char artworkSlot, signed char reserved)
{
    if (!IsOpen())
        return kResultNotAllowed;
    return mMidiClientRCPtr->SendMessage(mProtocol.CreateEnableDisplayElementsMessage(elementMask, artworkSlot, reserved));
}

QZRESULT LJogWheelDisplayController::SetDisplayElementARGB(signed char elementID, std::uint32_t argb)
{
    if (!IsOpen())
        return kResultNotAllowed;
    return mMidiClientRCPtr->SendMessage(mProtocol.CreateSetDisplayElementARGBMessage(elementID, argb));
}

QZRESULT LJogWheelDisplayController::UploadAlbumArtworkPNG(signed char artworkSlot, const void* png, std::uint32_t size)
{
    if (!IsOpen())
        return kResultNotAllowed;
    // One ordered send that stops at the first failure; the data messages are sent from the array
    // the protocol built, since copying a 16 KB message into another array costs more than the
    // packing.
    std::uint32_t checksum = 0;
    // The data messages are built first because they yield the checksum the commit message needs;
    // they are still sent after the begin message.
    const Array<MidiMessage> data = mProtocol.CreateUploadAlbumArtworkPNGDataMessages(png, size, checksum);
    QZRESULT result = mMidiClientRCPtr->SendMessage(mProtocol.CreateBeginAlbumArtworkPNGUploadMessage(size));
    if (result < 0)
        return result;
    result = mMidiClientRCPtr->SendMessages(data);
    if (result < 0)
        return result;
    return mMidiClientRCPtr->SendMessage(mProtocol.CreateCommitAlbumArtworkPNGUploadMessage(artworkSlot, checksum));
}

QZRESULT LJogWheelDisplayController::UploadAlbumArtworkPNG(signed char artworkSlot, const RCPtr<LIBuffer>& png)
{
    // A picture that could not be made has no bytes to read.
    if (png.Get() == nullptr)
        return kResultInvalidArgument;
    // The buffer's bytes and size feed the raw-pointer overload unchanged.
    return UploadAlbumArtworkPNG(artworkSlot, png->GetData(), png->GetSize());
}

void LJogWheelDisplayController::OnMidiMessageReceived(const MidiMessage& message, std::uint32_t)
{
    // The echo is rebuilt from the current port properties, so it matches only a byte-for-byte
    // equal decode command.
    const MidiMessage echo = mProtocol.CreateEnableImageDecodingMessage();
    if (IsSameMidiMessage(message, echo))
        gDebugTracer.TraceLine(kJogWheelDisplayControllerProgress, kEchoTrace,
            static_cast<unsigned>(mProtocol.GetPortProperties().deviceID & 0xFF));
}

} // namespace QZ
