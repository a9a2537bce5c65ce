#pragma once
// QZ::LRGBLEDCalibrationView: the page on which the operator balances red, green and blue of the
// RGB-lit buttons and pads of both players and stores the balance in the control surface (look
// "TestApp.Calibration.RGBLEDsCalibrationView", a page of the calibration tab view).
//
// The page talks to the control surface on one MIDI client of function 0, index 0, with the
// calibration messages (start at a brightness, request the data, set data, store) and the
// all-LEDs-off message. The same port brings the operator's input: a button or pad pressed on the
// unit selects or deselects its LED; the encoder (control change 5 on channel 16) changes what the
// five select buttons on screen chose (brightness, red, green, blue, step size). Every change is
// sent at once, so the LEDs show the working values live; "saveButton" stores them, "clearButton"
// stores neutral values (127 each), and leaving the page stores back what was read on entering it.
//
// States: 0 no data (the error label says why), 1 selecting, 2 adjusting, 3 storing.
//
// Threads: creation, focus, the buttons and "NID_UPDATE_UI" run on the message thread; captured
// messages arrive on the MIDI delivery thread, which also sends the set and start messages of
// encoder steps. mMutex guards the entry sets, the selection and the state; neither thread holds
// it while it sends, posts or waits: both decide and copy under it and send after it. The sends
// go out in the order they were decided: every path that decides under mMutex what to send (an
// encoder step; entering, save, clear and leaving) holds mSendOrderMutex from before that until
// its messages are out, so the set the unit received last is the page's working set. Neither
// lock is held while the message thread waits for a reply (the delivery thread parses it with
// mMutex alone) or while a post goes out.
// Reading waits up to 500 ms for the reply and storing sleeps 400 ms after each store message:
// both go through a wait and a sleep that tests replace.
//
// The page is a test module only in form: its result is always 0 (untested).

#include "Panel/Engine/TestAppCommon/MidiClient.h"
#include "Panel/Engine/TestAppCommon/MidiDeviceAddress.h"
#include "Panel/Engine/TestAppCommon/RGBLEDCalibrationConfiguration.h"
#include "Panel/Engine/TestAppCommon/RGBLEDCalibrationProtocol.h"
#include "Panel/UI/TestAppCommon/TestModuleView.h"
#include "QZFramework/Controls/Button.h"
#include "QZFramework/Controls/Label.h"
#include "QZFramework/Utilities/Threading/Event.h"
#include "QZFramework/Utilities/Threading/Mutex.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace QZ {

namespace RGBLEDCalibrationViewTexts {
constexpr const char* kSourcePath = "Panel/UI/TestAppCommon/RGBLEDCalibrationView";
constexpr int kLineNoHandlerTable = 45;
constexpr int kLineBindBrightness = 64;
constexpr int kLineBindRed = 65;
constexpr int kLineBindGreen = 66;
constexpr int kLineBindBlue = 67;
constexpr int kLineBindAdjustment = 68;
constexpr int kLineBindClear = 70;
constexpr int kLineBindSave = 71;
constexpr int kLineBindUpdateUI = 73;
constexpr int kLineNoMidiClient = 76;
constexpr int kLinePortProperties = 80;
constexpr int kLineNoSelectionControl = 94;
constexpr int kLineSelectedWithoutEntry = 222;
constexpr int kLineSenderNotButton = 265;
constexpr int kLineColourWithoutEntry = 452;
constexpr int kLineNoLabel = 470;          // a label the skin lacks, skipped by every update
constexpr const char* kTraceActivates = "RGB LED Calibration Page activates";
constexpr const char* kTraceDeactivates = "RGB LED Calibration Page deactivates";
constexpr const char* kTraceAllLEDsOff = "  Sending ALL LEDS OFF message";
constexpr const char* kErrorOpen = "ERROR: Failed to open MIDI device";
constexpr const char* kErrorRead = "ERROR: Failed to read calibration data from device";
constexpr const char* kNotAvailable = "N/A";
constexpr const char* kRedFormat = "R: %d";
constexpr const char* kGreenFormat = "G: %d";
constexpr const char* kBlueFormat = "B: %d";
constexpr std::uint32_t kReplyTimeoutMs = 500;
constexpr std::uint32_t kStoreSleepMs = 400;
constexpr int kSimpleStep = 10;
constexpr int kFineStep = 1;
} // namespace RGBLEDCalibrationViewTexts

QZ_TEST_MODULE_CONTROLS_BEGIN
class LRGBLEDCalibrationView : public LTestModuleView, public LMidiClientCallbackReceiver
{
public:
    enum State : std::int32_t
    {
        kNoData = 0,
        kSelecting = 1,
        kAdjusting = 2,
        kStoring = 3
    };
    enum Parameter : std::int32_t
    {
        kBrightness = 0,
        kRed = 1,
        kGreen = 2,
        kBlue = 3,
        kAdjustmentMode = 4
    };
    // Which set StoreSet sends and stores.
    enum Set : std::int32_t
    {
        kNeutralSet = 0,
        kReadSet = 1,
        kWorkingSet = 2
    };

    // One LED: its channel byte and LED number.
    struct LEDID
    {
        signed char mChannel = 0;
        signed char mLEDNumber = 0;
        bool operator==(const LEDID& other) const
        {
            return mChannel == other.mChannel && mLEDNumber == other.mLEDNumber;
        }
    };

    // Waits for the event at most that long: true when it was set. Tests replace it.
    using WaitFunction = std::function<bool(Event& event, std::uint32_t timeoutMs)>;
    using SleepFunction = std::function<void(std::uint32_t milliseconds)>;

    LRGBLEDCalibrationView(LControl* parent, const String& name);
    ~LRGBLEDCalibrationView() override;

    // The test view's Initialize, the handler table, the children, the MIDI client, the device's
    // identity and the configuration; failures throw (see the lines above).
    QZRESULT Initialize() override;
    // Lets go of the client's reference to the page, then the test view's Destroy.
    QZRESULT Destroy() override;
    // The client's reference to the page is let go as well, so the pair does not keep itself.
    QZRESULT RemoveContainedReferences() override;
    // Activation reads the calibration; deactivation stores back what was read, turns all LEDs off
    // and closes the client. Then the inherited handling.
    void OnConditionsChanged(const RCPtr<LConditionsParam>& conditions) override;
    QZ_NOTIFICATION_CHAIN_LEVEL(QZ::LRGBLEDCalibrationView, QZ::LTestModuleView, mCreated)

    // Always 0.
    TestResult GetTestResult() override { return static_cast<TestResult>(0); }
    // MIDI thread: a calibration reply, a selection press or an encoder step.
    void OnMidiMessageReceived(const MidiMessage& message, std::uint32_t timeStamp) override;

    // Handlers (1).
    NotificationHandlerResultCode OnSelectButtonClicked(const RCPtr<LNotificationDistributor>& from,
                                                        const ConstRCPtr<LNotification>& notification);
    NotificationHandlerResultCode OnClearButtonClicked(const RCPtr<LNotificationDistributor>& from,
                                                       const ConstRCPtr<LNotification>& notification);
    NotificationHandlerResultCode OnSaveButtonClicked(const RCPtr<LNotificationDistributor>& from,
                                                      const ConstRCPtr<LNotification>& notification);
    NotificationHandlerResultCode OnUpdateUI(const RCPtr<LNotificationDistributor>& from,
                                             const ConstRCPtr<LNotification>& notification);

    // 0.25, 0.5, 0.75 for indices 0 to 2; 1.0 for any other.
    static double GetBrightnessFactor(std::int32_t index);
    // 10 in simple mode (0), 1 in fine mode.
    static int GetAdjustmentStep(std::int32_t mode);
    // The step of an encoder message: a decrement prefix with a value above 63 gives value - 128,
    // an increment prefix with a value of at most 63 gives the value; false otherwise.
    bool DecodeEncoderStep(const MidiMessage& message, int& step) const;

    void SetWaitFunction(WaitFunction wait);
    void SetSleepFunction(SleepFunction sleep);
    // Runs once, on the delivery thread, when the next encoder step has been decided and before it
    // is sent: tests hold the step there. Any thread.
    void SetStepBeforeEncoderSend(std::function<void()> step);

    // Snapshots for tests and the page's own drawing (taken under the mutex).
    std::int32_t GetState();
    std::int32_t GetSelectedParameter();
    std::int32_t GetBrightnessIndex();
    std::int32_t GetAdjustmentMode();
    std::vector<LEDID> GetSelectedLEDs();
    RGBLEDCalibrationEntries GetWorkingSet();
    RGBLEDCalibrationEntries GetReadSet();
    String GetErrorText();

private:
    // The client stops calling the page and its reference stops counting as contained (once).
    void LetGoOfClient();
    // The start message, and the set message of these entries; called with mSendOrderMutex held
    // and mMutex not held.
    void SendStartCalibration(double factor);
    void SendCalibrationEntries(const RGBLEDCalibrationEntries& entries);
    // When the page has data: the set (a copy taken under mMutex, which also marks the state
    // storing when asked) and the store message, in send order. False without data; after true the
    // caller lets the unit write its flash (mSleep).
    bool StoreSet(std::int32_t set, bool markStoring);
    // Start and request, the wait for the reply, then the read set made the working set and sent.
    void ReadCalibrationData();
    void ResetNeutralSet();
    static RGBLEDCalibrationEntry* FindEntry(RGBLEDCalibrationEntries& entries, const LEDID& led);
    static bool GetEntryColour(const RGBLEDCalibrationEntries& entries, const LEDID& led, int colour[3]);
    bool FindSelectedLED(const MidiMessage& message, LEDID& led) const;
    // A press or an encoder step, decided and sent in send order; tells what to post.
    void HandleInput(const MidiMessage& message, bool& postSelection, bool& postStep);
    void PostUpdateUI();
    void UpdateControls();
    // The store of save and clear: the given set when there is data, then a new read.
    void StoreAndReadAgain(std::int32_t set);
    // The label's text, or the assertion when the skin has no such label.
    void SetLabelText(const RCPtr<LLabel>& label, const String& text);

    RCPtr<LNotificationHandler<LRGBLEDCalibrationView>> mNotificationHandlerRCPtr;
    bool mClientHoldsPage = false;
    RCPtr<LMidiClient> mMidiClientRCPtr;
    RCPtr<LButton> mClearButtonRCPtr;
    RCPtr<LButton> mSaveButtonRCPtr;
    RCPtr<LButton> mSelectBrightnessButtonRCPtr;
    RCPtr<LButton> mSelectRedButtonRCPtr;
    RCPtr<LButton> mSelectGreenButtonRCPtr;
    RCPtr<LButton> mSelectBlueButtonRCPtr;
    RCPtr<LButton> mSelectAdjustmentButtonRCPtr;
    RCPtr<LLabel> mStateBrightnessLabelRCPtr;
    RCPtr<LLabel> mStateRedLabelRCPtr;
    RCPtr<LLabel> mStateGreenLabelRCPtr;
    RCPtr<LLabel> mStateBlueLabelRCPtr;
    RCPtr<LLabel> mStateAdjustmentLabelRCPtr;
    RCPtr<LLabel> mErrorLabelRCPtr;
    RGBLEDCalibrationEntries mNeutralSet;
    RGBLEDCalibrationEntries mReadSet;
    RGBLEDCalibrationEntries mWorkingSet;
    std::vector<LEDID> mSelectedLEDs;
    // The device's identity; the protocol builds every message from it and checks every reply.
    RGBLEDCalibrationProtocol mProtocol;
    RGBLEDCalibrationEntries mReceivedEntries;
    Event mReplyEvent;
    MidiMessage mDecrementPrefix;
    MidiMessage mIncrementPrefix;
    std::vector<RGBLEDSelectionMapping> mSelectionTable;
    Array<MidiMessage> mAllLEDsOffMessages;
    // Orders the sends of both threads (see Threads above); always taken before mMutex. A step's
    // send under it may give back the last reference to the page's render port when the message
    // thread closed the client meanwhile: the port's removal and its device's close take the MIDI
    // service's port-list lock, which is held only to open or remove a port and never while
    // waiting for the page, and they reach nothing of the page (the MIDI manager keeps the service
    // until the program's end). The message thread's sends give back no last reference: the
    // client's connection changes on the message thread alone.
    Mutex mSendOrderMutex;
    Mutex mMutex;
    std::int32_t mState = kNoData;
    std::int32_t mSelectedParameter = kBrightness;
    std::int32_t mBrightnessIndex = 3;
    std::int32_t mAdjustmentMode = 0;
    String mErrorText;
    WaitFunction mWait;
    SleepFunction mSleep;
    // Under mMutex; taken by the step it runs before.
    std::function<void()> mStepBeforeEncoderSend;
};
QZ_TEST_MODULE_CONTROLS_END

extern template void CreateControlT<LRGBLEDCalibrationView>(RCPtr<IControl>&, IControl*,
                                                            const RCPtr<LControlDescriptor>&);

} // namespace QZ
