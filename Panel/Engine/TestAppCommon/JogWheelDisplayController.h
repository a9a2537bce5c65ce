#pragma once
// The program's handle on one jog-wheel display: binds the display's required MIDI port to a MIDI
// client, builds the display's messages with its own protocol object and sends them. While open it
// also listens on the display's input for the echo of the decode command and traces it. The
// jog-wheel display test engine owns one per display and opens it for each burst of messages.
//
// Threads: no lock of its own; opening, closing and sending must be serialised by the caller. The
// echo arrives on the thread that distributes captured MIDI and only reads the port properties,
// which change only in Open (when no client, and so no echo, is active). A client's last release
// unregisters it and closes its ports (a closing input may wait for its device's thread): a caller
// that serialises with a lock of its own opens with a list and takes the client instead of closing,
// and lets go of what it collected after its unlock.

#include "Panel/Engine/TestAppCommon/JogWheelDisplayMidiProtocol.h"
#include "Panel/Engine/TestAppCommon/MidiClient.h"
#include "Panel/Engine/TestAppCommon/MidiManager.h"
#include "QZFramework/ObjectBase/RefCountedObject.h"
#include "QZFramework/Utilities/Storage/LBuffer.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace QZ {

class LJogWheelDisplayController : public LMidiClientCallbackReceiver
{
public:
    // A new, closed controller.
    static RCPtr<LJogWheelDisplayController> Create();
    ~LJogWheelDisplayController() override;

    // Closes, takes the properties for every later message and opens a client on the port of the
    // properties' functionID and functionIndex: the client's open result (negative: closed again).
    QZRESULT Open(const MidiPortProperties& properties);
    // The same for a caller that holds a lock: the clients this open lets go of (the one open
    // before, a new one that did not open) are appended to letGo instead of closing here.
    QZRESULT Open(const MidiPortProperties& properties, std::vector<RCPtr<LMidiClient>>& letGo);
    void Close();
    // Closes as Close does but hands over the client (empty while closed) instead of letting go of
    // it: its last reference, whose release closes its ports.
    RCPtr<LMidiClient> TakeClient();
    bool IsOpen() const { return mMidiClientRCPtr.Get() != nullptr; }

    // Each returns 0x8000FFFF while closed (nothing sent), else the client's send result.
    QZRESULT SetBrightness(double brightness);
    QZRESULT EnableImageDecoding();
    QZRESULT EnableDisplayElements(std::uint16_t elementMask, signed char artworkSlot, signed char reserved);
    QZRESULT SetDisplayElementARGB(signed char elementID, std::uint32_t argb);
    // Begin, data and commit messages in one send that stops at the first failure. The size is not
    // checked: a picture above the protocol's limit starts with an empty begin message.
    QZRESULT UploadAlbumArtworkPNG(signed char artworkSlot, const void* png, std::uint32_t size);
    // The same with the buffer's bytes; an empty pointer sends nothing and gives 0x80000003.
    QZRESULT UploadAlbumArtworkPNG(signed char artworkSlot, const RCPtr<LIBuffer>& png);

    // Traces the display's echo of the decode command; ignores everything else.
    void OnMidiMessageReceived(const MidiMessage& message, std::uint32_t timeStamp) override;
    // Lets go of the client's reference to this controller; the client itself stays until Close.
    QZRESULT RemoveContainedReferences() override;

private:
    LJogWheelDisplayController() = default;
    // The client's reference back to this controller, dropped once (by Close or by the reference
    // counting, whichever comes first).
    void DropClientReference();

    JogWheelDisplayMidiProtocol mProtocol;
    RCPtr<LMidiClient> mMidiClientRCPtr;
    // Set while the held client has this controller as its receiver (and so while the contained
    // count carries that reference).
    std::atomic<bool> mClientHoldsThis{false};
};

} // namespace QZ
