#pragma once
// QZ::LMidiCommunicatingTestModuleMultiLookLabel: the status label that is also the test module of
// one control of the unit's control surface (a button, a touch sensor, a switch, an LED). It holds a
// MIDI client on the control surface's port (required port 0, index 0), sends its automatic
// messages each time it becomes active (to light the control's LED, for example), and follows the
// captured MIDI through a fixed sequence of expected messages, one step after the other.
//
// The result (0 untested, 1 failed, 2 passed, 3 testing, 4 inconclusive) is the label's own
// parameter (its first id as an IMidiCommunicatingTestModule): the label writes it through the main
// control and reads it back from the root-module engine; it shows it as a look (0 to 3) when the
// model reports the stored value back (SetParamValue). Without an engine the result reads 5.
//
// Creation parameters (texts of the label; the look numbers from the descriptor's CreateParamList):
//   "ALL_LED_ON_LOOK" (5), "ALL_LED_OFF_LOOK" (on - 1, or 4 when on is 0),
//   "CYCLED_LED_START_LOOK" + "CYCLED_LED_END_LOOK" (both or neither; default: the on look);
//   "MIDIOUT_*": output index n = position among these keys in ascending key text;
//   "MIDIIN_*": expected message of step n, in the same order ("MIDIIN_10" comes before "MIDIIN_2");
//   "AUTO_MIDIOUT_*": sent, in key order, whenever the label starts its MIDI communication;
//   "MIDI_TEST_MESSAGE_IGNORE_SPECIFIC*" / "MIDI_TEST_MESSAGE_IGNORE_PREFIX*": messages ignored.
//   Values are hex text ("9F247F").
//
// Use: the control factory creates it (CreateControlT<QZ::LMidiCommunicatingTestModuleMultiLookLabel>,
// instantiated in the .cpp); the owning page binds it to an id of its module, adds expected messages,
// output messages, ignore prefixes and a filter (AddExpectedMidiInMessage, AddMidiOutMessage,
// AddIgnorePrefixMessage, SetMidiFilter), and switches the input on with SetEnableMidiInput(true)
// while the operator is to test the control (input is off after creation). It reports results with
// "NID_NEW_TEST_MODULE_TEST_RESULT"; ResetTest starts it again.
//
// Threads: captured messages arrive on the MIDI service's delivery thread (OnMidiMessageReceived),
// where the label judges them and writes results; the label's state that this thread shares with
// the message thread is guarded by one recursive mutex (mMutex), taken by every judgement,
// SetParamValue and ResetTest; the input flag and the step index are atomic. Controls are changed
// only on the message thread: a judgement that wants another look or arrow records it
// (RequestLooks) and posts "NID_UPDATE_UI" to the "application" center, whose delivery applies the
// last wanted looks. Set-up (the message lists, the filter) happens on the message thread before
// the input is switched on.

#include "DeviceControl/GeneratedCode/Engine/Inc/ModuleInterfaces.h"
#include "Panel/Engine/TestAppCommon/MidiClient.h"
#include "Panel/Engine/TestAppCommon/TestModule.h"
#include "Panel/UI/TestAppCommon/TestModuleView.h"
#include "Panel/UI/TestAppCommon/TestStatusMultiLookLabel.h"
#include "QZFramework/MidiAndAudio/Midi/MidiFilter.h"
#include "QZFramework/MidiAndAudio/Midi/MidiMessage.h"
#include "QZFramework/Notification/NotificationHandler.h"
#include "QZFramework/Notification/NotificationReceiveChain.h"
#include "QZFramework/Utilities/Storage/QZArray.h"
#include "QZFramework/Utilities/Threading/Mutex.h"

#include <atomic>
#include <cstdint>
#include <map>

namespace QZ {

namespace MidiCommunicatingTestLabelTexts {
constexpr const char* kSourcePath = "Panel/UI/TestAppCommon/MidiCommunicatingTestModuleMultiLookLabel";
constexpr int kLineBaseInitialize = 45;  // the status label's Initialize failed
constexpr int kLineNoHandlerTable = 48;
constexpr int kLineNoClient = 147;       // thrown: "Null Pointer : Failed to create MIDI client"
constexpr int kLineCycledLooks = 244;    // cycled end look below the start look
constexpr int kLineNoEngine = 333;       // GetTestResult without a root-module engine
constexpr int kLineResetNoMainControl = 346;
constexpr int kLineWriteNoMainControl = 377;
constexpr const char* kNoClientDetail = "Null Pointer : Failed to create MIDI client";
constexpr const char* kTraceSetEnable = "LMidiCommunicatingTestModuleMultiLookLabel %s SetEnableMidiInput(%s)";
constexpr int kTraceLevel = -1;

constexpr const char* kAllLedOnLook = "ALL_LED_ON_LOOK";
constexpr const char* kAllLedOffLook = "ALL_LED_OFF_LOOK";
constexpr const char* kCycledLedStartLook = "CYCLED_LED_START_LOOK";
constexpr const char* kCycledLedEndLook = "CYCLED_LED_END_LOOK";
constexpr const char* kMidiOutPrefix = "MIDIOUT_";
constexpr const char* kMidiInPrefix = "MIDIIN_";
constexpr const char* kAutoMidiOutPrefix = "AUTO_MIDIOUT_";
constexpr const char* kIgnoreSpecificPrefix = "MIDI_TEST_MESSAGE_IGNORE_SPECIFIC";
constexpr const char* kIgnorePrefixPrefix = "MIDI_TEST_MESSAGE_IGNORE_PREFIX";
constexpr const char* kDirectionArrowName = "directionArrowMultiLookLabel";

constexpr std::int32_t kResultWithoutEngine = 5;
constexpr std::int32_t kControlSurfaceFunction = 0;
constexpr std::int32_t kControlSurfaceIndex = 0;
constexpr QZRESULT kResultNoEntry = static_cast<QZRESULT>(0x80000008);
} // namespace MidiCommunicatingTestLabelTexts

// Looks a judgement on the MIDI thread wants shown; -1 leaves a part as it is.
struct MidiTestLabelLooks
{
    std::int32_t labelLook = -1;
    std::int32_t arrowLook = -1;
    std::int32_t arrowVisible = -1; // 0 hidden, 1 shown
};

QZ_TEST_MODULE_CONTROLS_BEGIN
class LMidiCommunicatingTestModuleMultiLookLabel : public LTestStatusMultiLookLabel,
                                                   public ITestModule,
                                                   public IMidiCommunicatingTestModule,
                                                   public LMidiClientCallbackReceiver
{
public:
    using MessageTable = std::map<std::uint32_t, Array<MidiMessage>>;

    LMidiCommunicatingTestModuleMultiLookLabel(LControl* parent, const String& name);
    ~LMidiCommunicatingTestModuleMultiLookLabel() override;

    // --- creation and lifetime ---
    // The status label's Initialize, the handler table (with the "NID_UPDATE_UI" registration at
    // the "application" center), the creation parameters and the closed client; throws "Runtime
    // Error" (line 147) when no client can be made.
    QZRESULT Initialize() override;
    QZ_NOTIFICATION_CHAIN_LEVEL(QZ::LMidiCommunicatingTestModuleMultiLookLabel, QZ::LControl, mCreated)
    // Starts the MIDI communication when the label becomes enabled while visible or visible while
    // enabled (through all ancestors).
    void OnConditionsChanged(const RCPtr<LConditionsParam>& conditions) override;
    // Starts it when the label is visible and enabled, then the base's.
    void ProcessRootWindowAquired() override;
    // The client stops calling the label; then the control's Destroy.
    QZRESULT Destroy() override;
    QZRESULT RemoveContainedReferences() override;

    // --- look by result: 0->0, 1->1, 2->2, 3 and 4->3; other values asserted, 0 ---
    std::int32_t GetLookForTestResult(std::int32_t result) override;

    // --- MIDI input ---
    // Stores the flag (traced at level -1) and passes it to the client; returns 0.
    virtual std::int32_t SetEnableMidiInput(bool enable);
    virtual bool IsMidiInputEnabled();

    // --- the module ---
    // The label's own id: selects the look for the reported result. Any id: the result goes up
    // the tree ("NID_NEW_TEST_MODULE_TEST_RESULT"). Message thread. 0.
    std::int32_t SetParamValue(const ParamDescriptor& descriptor, const Variant& value, bool fromDevice) override;
    // The model's value as int8; 5 (asserted, line 333) without an engine.
    TestResult GetTestResult() override;
    // Writes 0, rewinds to step 0, reopens the client when visible.
    void ResetTest() override;

    // --- message lists (0x80000008 when an index has no entry; the out array is then untouched) ---
    virtual std::int32_t GetMidiOutMessages(std::uint32_t index, Array<MidiMessage>& out);
    virtual std::int32_t AddMidiOutMessage(std::uint32_t index, const IIterable<signed char>& bytes);
    virtual std::uint32_t GetMidiOutCount();
    virtual bool IsExpectedMidiInMessage(std::uint32_t index, const MidiMessage& message);
    virtual std::int32_t GetExpectedMidiInMessages(std::uint32_t index, Array<MidiMessage>& out);
    virtual std::int32_t AddExpectedMidiInMessage(std::uint32_t index, const IIterable<signed char>& bytes);
    virtual std::uint32_t GetExpectedMidiInCount();
    virtual void AddIgnorePrefixMessage(const IIterable<signed char>& bytes);

    // --- the client ---
    // Filter, capture following the label's visibility, then Open (its result).
    virtual std::int32_t OpenMidiClient();
    virtual std::int32_t CloseMidiClient();

    // --- look numbers offered to the owner ---
    virtual std::int32_t GetAllLedOnLook();
    virtual std::int32_t GetAllLedOffLook();
    virtual std::int32_t GetCycledLedStartLook();
    virtual std::int32_t GetCycledLedEndLook();
    // end - start + 1; -1 when the off look is negative or (asserted, line 244) end < start.
    virtual std::int32_t GetCycledLedLookCount();

    // OpenMidiClient, then every automatic message (each whatever the last one gave); the last
    // send's result, or the open's when there is none.
    virtual std::int32_t StartMidiCommunication();
    virtual void StopMidiCommunication();

    // The delivery thread's entry: judged when input is on and the message is not ignored. It holds
    // the root-module engine until it has let go of mMutex, so no release under the lock is the
    // engine's last.
    void OnMidiMessageReceived(const MidiMessage& message, std::uint32_t timeStamp) override;
    // The judgement; called with mMutex held. Subclasses replace it.
    virtual std::int32_t ProcessMidiMessage(const MidiMessage& message);
    // Writes the result through the main control (asserted, line 377, when there is none).
    virtual void SetTestResult(std::int32_t result);

    virtual StringT<char, unsigned short> GetMidiInputPortName();
    virtual StringT<char, unsigned short> GetMidiOutputPortName();
    virtual std::int32_t GetCurrentMidiInIndex();
    virtual void SetCurrentMidiInIndex(std::int32_t index);

    bool IsIgnoredMidiMessage(const MidiMessage& message);
    // Sends the messages of the output index in order, stopping after the first failure; the last
    // send's result, or 0x80000008 (nothing sent) when the index has none.
    std::int32_t SendMidiOutMessages(std::uint32_t index);
    RCPtr<LIMidiFilter> GetMidiFilter();
    void SetMidiFilter(const RCPtr<LIMidiFilter>& filter);

    // The client (for the owning page and the tests).
    const RCPtr<LMidiClient>& GetMidiClient() const { return mMidiClientRCPtr; }
    // The handler of "NID_UPDATE_UI": applies the looks last wanted for this label. 1 when it was
    // this label's, else 0.
    NotificationHandlerResultCode OnUpdateUI(const RCPtr<LNotificationDistributor>& from,
                                             const ConstRCPtr<LNotification>& notification);

protected:
    // Records looks to show and posts "NID_UPDATE_UI" unless one is on its way; they are shown when
    // it is delivered (or at the next ApplyRequestedLooks). Later requests win part by part. Any
    // thread.
    void RequestLooks(const MidiTestLabelLooks& looks);
    // Message thread: the same, shown at once together with what still waits.
    void ShowLooksNow(const MidiTestLabelLooks& looks);
    // Message thread: shows what was requested and not yet shown.
    void ApplyRequestedLooks();
    // Finds the direct child "directionArrowMultiLookLabel" (kept when it is a multi-look label).
    void FindDirectionArrow();
    // Rewinds what a subclass keeps of a running test; called by ResetTest with mMutex held.
    virtual void RewindJudgement() {}
    // Reads a whole creation-parameter value as a decimal number (no number: 0).
    static std::int32_t ReadDecimal(const String& text);

    // Guards the judgement's state against SetParamValue and ResetTest on the message thread.
    mutable Mutex mMutex;
    RCPtr<LMultiLookLabel> mDirectionArrowRCPtr;

private:
    static std::int32_t AddMessage(MessageTable& table, std::uint32_t index, const IIterable<signed char>& bytes);
    static std::int32_t GetMessages(const MessageTable& table, std::uint32_t index, Array<MidiMessage>& out);
    void ReadLookNumbers();
    void ReadMessageParams();
    void ReleaseClientReference();
    void MergeRequestedLooks(const MidiTestLabelLooks& looks);

    RCPtr<LNotificationHandler<LMidiCommunicatingTestModuleMultiLookLabel>> mNotificationHandlerRCPtr;
    RCPtr<LMidiClient> mMidiClientRCPtr;
    MessageTable mExpectedMidiInMessages;
    MessageTable mMidiOutMessages;
    Array<MidiMessage> mIgnoreSpecificMessages;
    Array<MidiMessage> mIgnorePrefixMessages;
    Array<MidiMessage> mAutoMidiOutMessages;
    RCPtr<LIMidiFilter> mMidiFilterRCPtr;
    std::atomic<std::int32_t> mCurrentMidiInIndex{0};
    std::int32_t mAllLedOnLook = 5;
    std::int32_t mAllLedOffLook = 4;
    std::int32_t mCycledLedStartLook = 5;
    std::int32_t mCycledLedEndLook = 5;
    std::atomic<bool> mMidiInputEnabled{false};

    // Looks requested off the message thread and not yet shown (under mMutex), and whether an
    // update is on its way.
    MidiTestLabelLooks mRequestedLooks;
    std::atomic<bool> mUpdatePosted{false};
    std::atomic<bool> mClientHoldsLabel{false};
    RCPtr<LNotificationCenter> mUpdateCenterRCPtr;
};
QZ_TEST_MODULE_CONTROLS_END

extern template void CreateControlT<LMidiCommunicatingTestModuleMultiLookLabel>(RCPtr<IControl>&, IControl*,
                                                                                const RCPtr<LControlDescriptor>&);

} // namespace QZ
