#pragma once
// QZ::LMidiMonitorPanel: the list of MIDI messages arriving on one input port, newest last, each
// row with the local time the panel took the message over and its bytes in hex. The operator sees
// what a control of the unit really sends while its test runs. The MIDI test pages hold one as
// their child "midiMonitor" and switch its listening with their focus.
//
// The list lives in the parameter model, not in the panel: the panel is the IMidiMonitor module,
// whose one parameter is a packed array of entries (oldest first, at most MAX_NUM_OF_MESSAGES):
// each entry is [time [hour, minute, second] (int32 each), message [byte, ...] (uint8 each)].
// The MIDI thread only appends the captured message to a pending list under the panel's mutex;
// once per idle tick the message thread takes the pending messages over under the mutex, then,
// after it, converts them, merges them into the model's list and writes it through the main
// control (a delivery never waits for the device); when the model reports the list back, the
// list box rows are re-bound. A row's text is read from the model each time the row is bound
// (LMidiMonitorItemData), so nothing is formatted for rows the operator cannot see.
//
// Each write comes back from the unit a moment later, and a write's report may reach the model
// after the panel's next write. The model keeps the newest list: it drops the late report of an
// older write while a newer one waits for its own, so the panel keeps no list of its own and
// always merges onto the model's (the panel's last write, or a list cleared or set elsewhere).
//
// Look "TestApp.MidiMonitor" creates it (CreateControlT<QZ::LMidiMonitorPanel>).

#include "DeviceControl/GeneratedCode/Engine/Inc/ModuleInterfaces.h"
#include "Panel/Engine/TestAppCommon/MidiClient.h"
#include "Panel/UI/DeviceViewBindings.h"
#include "QZFramework/Controls/Label.h"
#include "QZFramework/Controls/Listbox.h"
#include "QZFramework/Controls/Panel.h"
#include "QZFramework/MidiAndAudio/Midi/MidiFilter.h"
#include "QZFramework/MidiAndAudio/Midi/MidiMessage.h"
#include "QZFramework/Notification/NotificationHandler.h"
#include "QZFramework/Notification/NotificationReceiveChain.h"
#include "QZFramework/ObjectBase/TaggableObject.h"
#include "QZFramework/Utilities/Storage/QZArray.h"
#include "QZFramework/Utilities/Threading/Mutex.h"

#include <cstdint>
#include <functional>

namespace QZ {

namespace MidiMonitorPanelTexts {
constexpr const char* kSourcePath = "Panel/UI/TestAppCommon/MidiMonitorPanel";
constexpr int kLineNoHandlerTable = 50;
constexpr int kLineRegisterStatus = 53;     // the connection handler's registration failed
constexpr int kLineNoListBox = 56;
constexpr int kLineNoMainControl = 147;     // ProcessIdle: the top-level control is not the main control
constexpr int kLineMergeTooLong = 186;      // the merged list is longer than the maximum
constexpr int kLineMaxBelowOne = 200;       // a maximum below 1 (250 is taken instead)
constexpr int kLineNoStatusText = 393;      // the status label lacks its parameter list or the key
constexpr int kLineStatusPayload = 423;     // the connection notification carries no status payload
constexpr int kLineFindNoChild = 446;
constexpr int kLineFindNotMonitor = 448;
constexpr std::int32_t kDefaultMaxNumOfMessages = 250;
constexpr const char* kParamMaxNumOfMessages = "MAX_NUM_OF_MESSAGES";
constexpr const char* kParamInputDeviceName = "MIDI_INPUT_DEVICE_NAME_LINUX";
constexpr const char* kParamAutoListening = "AUTO_SET_LISTENING_ON_VISIBILITY_CHANGE";
constexpr const char* kChildListBox = "listBox";
constexpr const char* kChildStatusLabel = "midiStatusLabel";
constexpr const char* kLabelConnected = "LABEL_MIDI_CONNECTED";
constexpr const char* kLabelDisconnected = "LABEL_MIDI_DISCONNECTED";
constexpr const char* kRowTimeFormat = "%02d::%02d::%02d  : ";
constexpr const char* kRowByteFormat = "%02X";
} // namespace MidiMonitorPanelTexts

// The local time of day a message was taken over, to the second.
struct MidiMonitorTime
{
    std::int32_t hour = 0;
    std::int32_t minute = 0;
    std::int32_t second = 0;
};

// The item object of one list row: its text is the entry's, read from the model when the row is
// bound ("09::05::07  : 903C7F"); empty when the entry is missing or not [time, bytes].
class LMidiMonitorItemData : public LTaggableObject
{
public:
    LMidiMonitorItemData(std::int32_t paramId, std::int32_t entryIndex)
        : mParamId(paramId)
        , mEntryIndex(entryIndex)
    {
    }
    StringT<char, unsigned short> ToString() const override;

    std::int32_t mParamId;
    std::int32_t mEntryIndex;
};

// The text of one entry of the list as a row shows it; empty for anything but [time, bytes].
StringT<char, unsigned short> MidiMonitorEntryText(const Variant& entry);

class LMidiMonitorPanel : public LPanel, public LMidiClientCallbackReceiver, public IMidiMonitor, public IMidiInputMonitor
{
public:
    // The local time of now; tests give a fixed clock.
    using LocalTimeSource = std::function<MidiMonitorTime()>;

    LMidiMonitorPanel(LControl* parent, const String& name);
    // Stops listening before the members go.
    ~LMidiMonitorPanel() override;

    // The panel's Initialize, the handler table, the children and the creation parameters; a
    // missing "listBox" or handler table throws.
    QZRESULT Initialize() override;
    void OnConditionsChanged(const RCPtr<LConditionsParam>& conditions) override;
    // Merges what arrived since the last tick into the model's list (see the header comment).
    void ProcessIdle() override;
    // Lets go of the client's reference, then the panel's Destroy.
    QZRESULT Destroy() override;
    // The client's reference to the panel is let go as well, so the pair does not keep itself.
    QZRESULT RemoveContainedReferences() override;
    QZ_NOTIFICATION_CHAIN_LEVEL(QZ::LMidiMonitorPanel, QZ::LPanel, mCreated)

    // --- own operations, in slot order ---
    // The list box update for the panel's own parameter and a packed array; anything else is
    // ignored. 0.
    std::int32_t SetParamValue(const ParamDescriptor& descriptor, const Variant& value, bool fromDevice) override;
    // Replaces the client when the name differs; keeps the listening state.
    void SetMidiInputDeviceName(const String& name) override;
    // 1 when nothing changes; else the start's result (listening on) or 0 (off).
    virtual QZRESULT SetListening(bool on);
    virtual void SetAutoListeningOnVisibilityChange(bool on);
    // The device view's name for the same setting.
    void SetAutoSetListeningOnVisibilityChange(bool on) override { SetAutoListeningOnVisibilityChange(on); }
    virtual bool GetAutoListeningOnVisibilityChange() const { return mAutoListeningOnVisibilityChange; }
    // Keeps a copy of the filter for every later open and installs the filter at once.
    virtual void SetMidiFilter(const RCPtr<LIMidiFilter>& filter);
    // A maximum below 1 is asserted and 250 taken, so the list never loses every entry.
    void SetMaxNumOfMessages(std::int32_t count) override;
    // MIDI thread: one locked append.
    void OnMidiMessageReceived(const MidiMessage& message, std::uint32_t timeStamp) override;
    virtual void UpdateConnectionStatusLabel();

    QZRESULT StartListening();
    QZRESULT StopListening();
    NotificationHandlerResultCode OnMidiInputDeviceConnectionStatusChanged(
        const RCPtr<LNotificationDistributor>& from, const ConstRCPtr<LNotification>& notification);

    bool IsListening() const { return mIsListening; }
    bool IsClientOpen() const { return mIsClientOpen; }
    std::int32_t GetMaxNumOfMessages() const { return mMaxNumOfMessages; }
    const RCPtr<LMidiClient>& GetMidiClient() const { return mMidiClientRCPtr; }
    const RCPtr<LListBox>& GetListBox() const { return mListBoxRCPtr; }
    void SetLocalTimeSource(LocalTimeSource source);
    // Messages waiting for the next tick.
    std::uint32_t GetPendingCount();

    // The list as kept after merging n new entries into c current ones with the maximum m: the
    // current entries from index max(0, c + n - m) on, then the last min(n, m) new ones. Current
    // entries that are no message ([time, bytes]; the model's first list is one empty text) are
    // left out before counting.
    static Variant MergeEntries(const Variant& current, const Variant* newEntries, std::uint32_t newCount,
                                std::int32_t maximum);
    // Whether the list has an entry that is a message ([time, bytes]).
    static bool HoldsAMessage(const Variant& list);

    // One entry of the list.
    static Variant MakeEntry(const MidiMonitorTime& time, const MidiMessage& message);
    // The local time of now from the system clock.
    static MidiMonitorTime SystemLocalTime();

private:
    // The client stops calling the panel and its reference stops counting as contained (once).
    void LetGoOfClient();

    RCPtr<LNotificationHandler<LMidiMonitorPanel>> mNotificationHandlerRCPtr;
    bool mClientHoldsPanel = false;
    bool mIsListening = false;
    bool mIsClientOpen = false;
    bool mAutoListeningOnVisibilityChange = false;
    std::int32_t mMaxNumOfMessages = MidiMonitorPanelTexts::kDefaultMaxNumOfMessages;
    Mutex mMutex;
    RCPtr<LMidiClient> mMidiClientRCPtr;
    Array<MidiMessage> mPendingMessages;
    RCPtr<LLabel> mMidiStatusLabelRCPtr;
    RCPtr<LListBox> mListBoxRCPtr;
    RCPtr<LIMidiFilter> mMidiFilterRCPtr;
    LocalTimeSource mLocalTime;
};

// The direct child of that name as a monitor panel; empty, with the assertions of lines 446 (no
// such child) and 448 (not a monitor panel), otherwise.
RCPtr<LMidiMonitorPanel> FindMidiMonitorPanel(const RCPtr<LControl>& parent, const String& name);
RCPtr<IMidiMonitor> FindMidiMonitor(const RCPtr<LControl>& parent, const String& name);

extern template void CreateControlT<LMidiMonitorPanel>(RCPtr<IControl>&, IControl*, const RCPtr<LControlDescriptor>&);

} // namespace QZ
