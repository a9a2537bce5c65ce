// The RGB LED calibration page: selection and encoder input from the MIDI thread, reading, saving
// and clearing on the message thread.
#include "Panel/UI/TestAppCommon/RGBLEDCalibrationView.h"

#include "Panel/Engine/TestAppCommon/ApplicationAccess.h"
#include "Panel/Engine/TestAppCommon/MidiManager.h"
#include "Panel/UI/TestAppCommon/UIUtils.h"
#include "Panel/UI/TestAppCommon/ViewActivation.h"
#include "QZFramework/ControlBase/ConditionsParam.h"
#include "QZFramework/Notification/NotificationClient.h"
#include "QZFramework/Notification/NotificationIds.h"
#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/DebugTracer.h"
#include "QZFramework/ObjectBase/Exception.h"
#include "QZFramework/Utilities/Threading/EventData.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

namespace QZ {

using namespace RGBLEDCalibrationViewTexts;

template void CreateControlT<LRGBLEDCalibrationView>(RCPtr<IControl>&, IControl*, const RCPtr<LControlDescriptor>&);

namespace {

// Encoder values above this are decrements and values up to it are increments (see
// DecodeEncoderStep).
constexpr int kEncoderValueMiddle = 63;

bool WaitForEvent(Event& event, std::uint32_t timeoutMs)
{
    // The default wait: true only when the event's Wait returns 0 within the timeout.
    return event.Wait(timeoutMs) == 0;
}

void SleepFor(std::uint32_t milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

int Wrap(int value, int modulo)
{
    // Keeps the result in 0..modulo-1 for negative input too, e.g. Wrap(-1, 4) = 3 and Wrap(5, 4)
    // = 1.
    return ((value % modulo) + modulo) % modulo;
}

// The label's own creation parameter; empty for no label or no key.
String LabelParam(const RCPtr<LLabel>& label, const char* key)
{
    return label && key != nullptr ? label->GetCreateParam(String(key)) : String();
}

template <class T>
RCPtr<T> ChildAs(LControl* parent, const char* name)
{
    // Gives a null pointer when no child has the name or it is not a T, so the button and label
    // members may be null.
    return RCPtr<T>(dynamic_cast<T*>(parent->FindChildByName(String(name)).Get()));
}

} // namespace

// The wait and sleep functions start as the real ones; SetWaitFunction and SetSleepFunction
// replace them.
LRGBLEDCalibrationView::LRGBLEDCalibrationView(LControl* parent, const String& name)
    : LTestModuleView(parent, name)
    , mReplyEvent(LEventData::kWaitAuto)
    , mWait(&WaitForEvent)
    , mSleep(&SleepFor)
{
}

LRGBLEDCalibrationView::~LRGBLEDCalibrationView() = default;

QZRESULT LRGBLEDCalibrationView::Initialize()
{
    const QZRESULT base = LTestModuleView::Initialize();
    if (base < 0)
        return base;
    mNotificationHandlerRCPtr =
        RCPtr<LNotificationHandler<LRGBLEDCalibrationView>>(new LNotificationHandler<LRGBLEDCalibrationView>(this));
    if (!mNotificationHandlerRCPtr)
        ThrowRuntimeError(
            ExceptionText(kRuntimeErrorKind, "Null Pointer : Failed to create norification handler",
                RGBLEDCalibrationViewTexts::kSourcePath, RGBLEDCalibrationViewTexts::kLineNoHandlerTable)
                .c_str());

    mClearButtonRCPtr = ChildAs<LButton>(this, "clearButton");
    mSaveButtonRCPtr = ChildAs<LButton>(this, "saveButton");
    mSelectBrightnessButtonRCPtr = ChildAs<LButton>(this, "selectBrightnessButton");
    mSelectRedButtonRCPtr = ChildAs<LButton>(this, "selectRedButton");
    mSelectGreenButtonRCPtr = ChildAs<LButton>(this, "selectGreenButton");
    mSelectBlueButtonRCPtr = ChildAs<LButton>(this, "selectBlueButton");
    mSelectAdjustmentButtonRCPtr = ChildAs<LButton>(this, "selectAdjustmentButton");
    mStateBrightnessLabelRCPtr = ChildAs<LLabel>(this, "stateBrightnessLabel");
    mStateRedLabelRCPtr = ChildAs<LLabel>(this, "stateRedLabel");
    mStateGreenLabelRCPtr = ChildAs<LLabel>(this, "stateGreenLabel");
    mStateBlueLabelRCPtr = ChildAs<LLabel>(this, "stateBlueLabel");
    mStateAdjustmentLabelRCPtr = ChildAs<LLabel>(this, "stateAdjustmentLabel");
    mErrorLabelRCPtr = ChildAs<LLabel>(this, "errorLabel");

    struct Binding
    {
        // A reference to the member, so each binding reads the pointer assigned just above.
        const RCPtr<LButton>& button;
        NotificationHandlerResultCode (LRGBLEDCalibrationView::*handler)(const RCPtr<LNotificationDistributor>&,
                                                                         const ConstRCPtr<LNotification>&);
        int line;
    };
    const Binding bindings[] = {
        {mSelectBrightnessButtonRCPtr, &LRGBLEDCalibrationView::OnSelectButtonClicked, kLineBindBrightness},
        {mSelectRedButtonRCPtr, &LRGBLEDCalibrationView::OnSelectButtonClicked, kLineBindRed},
        {mSelectGreenButtonRCPtr, &LRGBLEDCalibrationView::OnSelectButtonClicked, kLineBindGreen},
        {mSelectBlueButtonRCPtr, &LRGBLEDCalibrationView::OnSelectButtonClicked, kLineBindBlue},
        {mSelectAdjustmentButtonRCPtr, &LRGBLEDCalibrationView::OnSelectButtonClicked, kLineBindAdjustment},
        {mClearButtonRCPtr, &LRGBLEDCalibrationView::OnClearButtonClicked, kLineBindClear},
        {mSaveButtonRCPtr, &LRGBLEDCalibrationView::OnSaveButtonClicked, kLineBindSave},
    };
    // Each failing registration throws with its own binding's line constant.
    for (const Binding& binding : bindings)
        ThrowIfFailed(mNotificationHandlerRCPtr->AddHandler(binding.handler,
                                                            RCPtr<LNotificationDistributor>(binding.button.Get()),
                                                            NID_LEFT_CLICK, 0),
                      RGBLEDCalibrationViewTexts::kSourcePath, binding.line);
    const RCPtr<LNotificationCenter> center = ApplicationAccess::GetApplicationNotificationCenter();
    // Registered on the application notification center, which PostUpdateUI posts to, so the MIDI
    // thread's changes are shown by UpdateControls through this handler.
    ThrowIfFailed(mNotificationHandlerRCPtr->AddHandler(&LRGBLEDCalibrationView::OnUpdateUI,
                                                        RCPtr<LNotificationDistributor>(center.Get()), NID_UPDATE_UI, 0),
                  RGBLEDCalibrationViewTexts::kSourcePath, kLineBindUpdateUI);

    // The page is the client's callback receiver; the extra contained reference and the flag are
    // given up again by LetGoOfClient.
    mMidiClientRCPtr = LMidiClient::CreateForFunction(0, 0, RCPtr<LMidiClientCallbackReceiver>(this));
    if (!mMidiClientRCPtr)
        ThrowRuntimeError(ExceptionText(kRuntimeErrorKind, "Null Pointer : Failed to create MIDI client",
            RGBLEDCalibrationViewTexts::kSourcePath, RGBLEDCalibrationViewTexts::kLineNoMidiClient)
                              .c_str());
    AdjustContainedRefCount(1);
    mClientHoldsPage = true;

    MidiPortProperties properties;
    // A failure only logs an assertion; the address is then built from whatever the properties
    // hold.
    if (GetMidiPortProperties(0, 0, properties) < 0)
        LogAssertion(RGBLEDCalibrationViewTexts::kSourcePath, kLinePortProperties);
    mProtocol.SetDeviceAddress(MidiDeviceAddress::FromPortProperties(properties));

    // Copied into members so that the MIDI thread's decoding reads the page's own copies under
    // mMutex.
    const RGBLEDCalibrationConfiguration& configuration = GetRGBLEDCalibrationConfiguration();
    mDecrementPrefix = configuration.GetDecreaseMessagePrefix();
    mIncrementPrefix = configuration.GetIncreaseMessagePrefix();
    mSelectionTable = configuration.GetSelectionMappings();
    mAllLEDsOffMessages = configuration.GetAllLEDsOffMessages();
    // Every selection row must name an existing control, or creation throws.
    for (const RGBLEDSelectionMapping& row : mSelectionTable)
        if (!FindControlByPath(this, row.mControlPath))
            ThrowRuntimeError(ExceptionText(kRuntimeErrorKind, "Null Pointer : Failed to find child control",
                RGBLEDCalibrationViewTexts::kSourcePath, kLineNoSelectionControl)
                                  .c_str());
    {
        ScopedMutexLock lock(&mMutex);
        // Index 3 is the 1.0 brightness factor; mode 0 is the simple step.
        mBrightnessIndex = 3;
        mAdjustmentMode = 0;
        mSelectedParameter = kBrightness;
    }
    UpdateControls();
    return base;
}

void LRGBLEDCalibrationView::LetGoOfClient()
{
    // Called from both Destroy and RemoveContainedReferences, each before the base's.
    LetGoOfReceiverReference<LMidiClientCallbackReceiver>(*this, mMidiClientRCPtr, mClientHoldsPage);
}

QZRESULT LRGBLEDCalibrationView::Destroy()
{
    LetGoOfClient();
    return LTestModuleView::Destroy();
}

QZRESULT LRGBLEDCalibrationView::RemoveContainedReferences()
{
    LetGoOfClient();
    return LTestModuleView::RemoveContainedReferences();
}

void LRGBLEDCalibrationView::SetWaitFunction(WaitFunction wait)
{
    // An empty function restores the real wait rather than leaving none.
    mWait = wait ? std::move(wait) : WaitFunction(&WaitForEvent);
}

void LRGBLEDCalibrationView::SetSleepFunction(SleepFunction sleep)
{
    mSleep = sleep ? std::move(sleep) : SleepFunction(&SleepFor);
}

void LRGBLEDCalibrationView::SetStepBeforeEncoderSend(std::function<void()> step)
{
    ScopedMutexLock lock(&mMutex);
    // The swap leaves the caller's argument holding the previous step.
    mStepBeforeEncoderSend.swap(step);
}

// ---------------------------------------------------------------- activation

void LRGBLEDCalibrationView::OnConditionsChanged(const RCPtr<LConditionsParam>& conditions)
{
    RCPtr<LControl> keep(this);
    // Gaining focus opens the client and reads the unit; losing it restores the unit's
    // calibration, turns all LEDs off and closes the client, then the base sees the change in
    // either case.
    const FocusMove move = GetFocusMove(conditions);
    if (move == FocusMove::Gained)
    {
        gDebugTracer.TraceLine(-1, "%s", RGBLEDCalibrationViewTexts::kTraceActivates);
        if (mMidiClientRCPtr->Open() < 0)
        {
            {
                ScopedMutexLock lock(&mMutex);
                mState = kNoData;
                mErrorText = String(kErrorOpen);
            }
            UpdateControls();
        }
        else
        {
            ReadCalibrationData();
        }
    }
    else if (move == FocusMove::Lost)
    {
        gDebugTracer.TraceLine(-1, "%s", RGBLEDCalibrationViewTexts::kTraceDeactivates);
        // Sends back and stores the set read on activation, so unsaved adjustments do not stay in
        // the unit; false in kNoData, and then there is no sleep.
        if (StoreSet(kReadSet, false))
            mSleep(kStoreSleepMs);
        gDebugTracer.TraceLine(-1, "%s", kTraceAllLEDsOff);
        mMidiClientRCPtr->SendMessages(mAllLEDsOffMessages);
        mMidiClientRCPtr->Close();
    }
    LTestModuleView::OnConditionsChanged(conditions);
}

// ---------------------------------------------------------------- messages

double LRGBLEDCalibrationView::GetBrightnessFactor(std::int32_t index)
{
    switch (index)
    {
    case 0:
        return 0.25;
    case 1:
        return 0.5;
    case 2:
        return 0.75;
    default:
        return 1.0;
    }
}

int LRGBLEDCalibrationView::GetAdjustmentStep(std::int32_t mode)
{
    // Mode 0 is the simple step, any other mode the fine one.
    return mode == 0 ? kSimpleStep : kFineStep;
}

void LRGBLEDCalibrationView::SendStartCalibration(double factor)
{
    mMidiClientRCPtr->SendMessage(mProtocol.CreateStartCalibrationMessage(factor));
}

void LRGBLEDCalibrationView::SendCalibrationEntries(const RGBLEDCalibrationEntries& entries)
{
    mMidiClientRCPtr->SendMessage(mProtocol.CreateSetCalibrationDataMessage(entries));
}

bool LRGBLEDCalibrationView::StoreSet(std::int32_t set, bool markStoring)
{
    RGBLEDCalibrationEntries entries;
    // Held across both sends so the set and its store command reach the unit with no other set
    // between them.
    ScopedMutexLock order(&mSendOrderMutex);
    {
        ScopedMutexLock lock(&mMutex);
        // Nothing has been read, so there is no set to store and nothing is sent.
        if (mState == kNoData)
            return false;
        if (markStoring)
            mState = kStoring;
        // Any set other than the neutral or read one selects the working set.
        entries = set == kNeutralSet ? mNeutralSet : (set == kReadSet ? mReadSet : mWorkingSet);
    }
    SendCalibrationEntries(entries);
    mMidiClientRCPtr->SendMessage(mProtocol.CreateStoreCalibrationDataMessage());
    return true;
}

void LRGBLEDCalibrationView::ReadCalibrationData()
{
    {
        // The start message reloads the unit's working values from its store and the request
        // reads them: a step's set between the two would be read back as the unit's calibration.
        ScopedMutexLock order(&mSendOrderMutex);
        std::int32_t brightness = 0;
        {
            ScopedMutexLock lock(&mMutex);
            brightness = mBrightnessIndex;
        }
        SendStartCalibration(GetBrightnessFactor(brightness));
        // Reset before the request goes out so that an earlier reply's Set cannot end this wait.
        mReplyEvent.Reset();
        mMidiClientRCPtr->SendMessage(mProtocol.CreateRequestCalibrationDataMessage());
    }
    // Waited on outside both locks, since OnMidiMessageReceived needs mMutex to store the reply
    // and set the event.
    if (mWait(mReplyEvent, kReplyTimeoutMs))
    {
        RGBLEDCalibrationEntries working;
        ScopedMutexLock order(&mSendOrderMutex);
        {
            ScopedMutexLock lock(&mMutex);
            mReadSet = mReceivedEntries;
            // All three sets start as the read values; ResetNeutralSet then raises each neutral
            // entry to the full value in every component, keeping its LEDs.
            mNeutralSet = mReadSet;
            mWorkingSet = mReadSet;
            ResetNeutralSet();
            mSelectedLEDs.clear();
            mState = kSelecting;
            working = mWorkingSet;
        }
        // The unit is sent the working set, which at this point equals what was read.
        SendCalibrationEntries(working);
    }
    else
    {
        // A timeout leaves the sets as they were and shows the read error.
        ScopedMutexLock lock(&mMutex);
        mState = kNoData;
        mErrorText = String(kErrorRead);
    }
    UpdateControls();
}

void LRGBLEDCalibrationView::ResetNeutralSet()
{
    for (RGBLEDCalibrationEntry& entry : mNeutralSet)
        entry.SetColor(RGBLEDCalibrationEntry::kMaxComponent, RGBLEDCalibrationEntry::kMaxComponent,
                       RGBLEDCalibrationEntry::kMaxComponent);
}

RGBLEDCalibrationEntry* LRGBLEDCalibrationView::FindEntry(RGBLEDCalibrationEntries& entries, const LEDID& led)
{
    // The first entry with the LED's channel and number; null when the set has none.
    for (RGBLEDCalibrationEntry& entry : entries)
        if (entry.mChannel == led.mChannel && entry.mLEDNumber == led.mLEDNumber)
            return &entry;
    return nullptr;
}

bool LRGBLEDCalibrationView::GetEntryColour(const RGBLEDCalibrationEntries& entries, const LEDID& led, int colour[3])
{
    for (const RGBLEDCalibrationEntry& entry : entries)
        if (entry.mChannel == led.mChannel && entry.mLEDNumber == led.mLEDNumber)
        {
            for (int i = 0; i < 3; ++i)
                colour[i] = entry.GetComponent(i);
            return true;
        }
    return false;
}

bool LRGBLEDCalibrationView::FindSelectedLED(const MidiMessage& message, LEDID& led) const
{
    for (const RGBLEDSelectionMapping& row : mSelectionTable)
        for (std::uint32_t i = 0; i < row.mSelectMessages.GetCount(); ++i)
            if (MidiMessageStartsWith(message, row.mSelectMessages.GetAt(i)))
            {
                led.mChannel = row.mChannel;
                led.mLEDNumber = row.mLEDNumber;
                return true;
            }
    return false;
}

bool LRGBLEDCalibrationView::DecodeEncoderStep(const MidiMessage& message, int& step) const
{
    // Only three-byte control-change messages, on any channel, can be encoder steps.
    if (message.GetCount() != 3 || (static_cast<unsigned char>(message.GetAt(0)) & 0xF0) != 0xB0)
        return false;
    const int value = static_cast<unsigned char>(message.GetAt(2));
    if (MidiMessageStartsWith(message, mDecrementPrefix) && value > kEncoderValueMiddle)
    {
        // A decrement is counted down from 128, e.g. 127 gives -1 and 65 gives -63.
        step = value - 128;
        return true;
    }
    if (MidiMessageStartsWith(message, mIncrementPrefix) && value <= kEncoderValueMiddle)
    {
        // An increment is the value itself, e.g. 2 gives +2; a value of 0 decodes as a step of 0.
        step = value;
        return true;
    }
    return false;
}

void LRGBLEDCalibrationView::OnMidiMessageReceived(const MidiMessage& message, std::uint32_t)
{
    // A reply is taken without the send-order lock: the message thread waits for it between its
    // sends.
    RGBLEDCalibrationEntries parsed;
    // A calibration reply is stored and wakes ReadCalibrationData, then returns so it is never
    // handled as input.
    if (mProtocol.ParseCalibrationDataMessage(message, parsed) >= 0)
    {
        ScopedMutexLock lock(&mMutex);
        mReceivedEntries = parsed;
        mReplyEvent.Set();
        return;
    }
    bool postSelection = false;
    bool postStep = false;
    HandleInput(message, postSelection, postStep);
    // After both locks: the message thread's updates take mMutex.
    if (postSelection)
        PostUpdateUI();
    if (postStep)
        PostUpdateUI();
}

void LRGBLEDCalibrationView::HandleInput(const MidiMessage& message, bool& postSelection, bool& postStep)
{
    // Decided and copied under mMutex and sent after it: a send may give back the last reference
    // to a port the message thread closed meanwhile (its removal and the device's close would run
    // under the page's lock), and the message thread's updates wait for the lock. The send-order
    // lock, held from before the decision until the messages are out, keeps a set the message
    // thread decides after this step from reaching the unit before the step's.
    bool sendStart = false;
    double startFactor = 1.0;
    bool sendWorkingSet = false;
    RGBLEDCalibrationEntries workingSet;
    std::function<void()> stepBeforeSend;
    ScopedMutexLock order(&mSendOrderMutex);
    {
        ScopedMutexLock lock(&mMutex);
        LEDID led;
        // A selection press toggles the LED while selecting; in kNoData or kStoring the selection
        // is left as it is but the display is still updated.
        if (FindSelectedLED(message, led))
        {
            if (mState == kAdjusting)
            {
                // A press after adjusting starts a new selection.
                mSelectedLEDs.clear();
                mState = kSelecting;
            }
            if (mState == kSelecting)
            {
                const auto at = std::find(mSelectedLEDs.begin(), mSelectedLEDs.end(), led);
                if (at != mSelectedLEDs.end())
                    mSelectedLEDs.erase(at);
                else
                    mSelectedLEDs.push_back(led);
            }
            postSelection = true;
        }
        int step = 0;
        if (DecodeEncoderStep(message, step))
        {
            switch (mSelectedParameter)
            {
            case kBrightness:
                // The index runs 0..3 and wraps, e.g. 3 + 1 gives 0 (factor 0.25), and the start
                // message then carries the new factor.
                mBrightnessIndex = Wrap(mBrightnessIndex + step, 4);
                sendStart = true;
                startFactor = GetBrightnessFactor(mBrightnessIndex);
                sendWorkingSet = true;
                break;
            case kAdjustmentMode:
                // Two modes, so any odd step flips between simple and fine.
                mAdjustmentMode = Wrap(mAdjustmentMode + step, 2);
                break;
            case kRed:
            case kGreen:
            case kBlue:
                // The first colour step with LEDs selected turns selecting into adjusting, and
                // later presses then start a new selection.
                if (mState == kSelecting && !mSelectedLEDs.empty())
                    mState = kAdjusting;
                if (mState == kAdjusting)
                {
                    // mSelectedParameter holds the select button's index (brightness, red, green,
                    // blue, adjustment), so red, green and blue give components 0, 1 and 2.
                    const int component = mSelectedParameter - kRed;
                    for (const LEDID& selected : mSelectedLEDs)
                    {
                        RGBLEDCalibrationEntry* entry = FindEntry(mWorkingSet, selected);
                        if (entry == nullptr)
                        {
                            LogAssertion(RGBLEDCalibrationViewTexts::kSourcePath, kLineSelectedWithoutEntry);
                            continue;
                        }
                        entry->AdjustComponentBalanced(component, step * GetAdjustmentStep(mAdjustmentMode));
                    }
                }
                // The working set is sent on every colour step, even when nothing was adjusted.
                sendWorkingSet = true;
                break;
            default:
                break;
            }
            postStep = true;
        }
        if (sendWorkingSet)
            workingSet = mWorkingSet;
        // The hook is taken only when something will be sent, and the swap empties the member, so
        // it runs before one send only.
        if (sendStart || sendWorkingSet)
            stepBeforeSend.swap(mStepBeforeEncoderSend);
    }
    if (stepBeforeSend)
        stepBeforeSend();
    if (sendStart)
        SendStartCalibration(startFactor);
    if (sendWorkingSet)
        SendCalibrationEntries(workingSet);
}

void LRGBLEDCalibrationView::PostUpdateUI()
{
    // Posted with no payload; the update itself runs in OnUpdateUI.
    LNotificationClient::PostNotification(NID_UPDATE_UI, RCPtr<LRefCountedObject>(),
                                          ApplicationAccess::GetApplicationNotificationCenter());
}

// ---------------------------------------------------------------- the screen

void LRGBLEDCalibrationView::SetLabelText(const RCPtr<LLabel>& label, const String& text)
{
    if (!label)
    {
        // Creation does not require the labels; a skin without one loses only that text.
        LogAssertion(RGBLEDCalibrationViewTexts::kSourcePath, RGBLEDCalibrationViewTexts::kLineNoLabel);
        return;
    }
    label->SetText(text);
}

void LRGBLEDCalibrationView::UpdateControls()
{
    RCPtr<LControl> keep(this);
    // Held for the whole update so every value shown comes from the same moment.
    ScopedMutexLock lock(&mMutex);
    const RCPtr<LButton>* selectButtons[] = {&mSelectBrightnessButtonRCPtr, &mSelectRedButtonRCPtr,
                                             &mSelectGreenButtonRCPtr, &mSelectBlueButtonRCPtr,
                                             &mSelectAdjustmentButtonRCPtr};
    for (std::int32_t i = 0; i < 5; ++i)
        if (*selectButtons[i])
            (*selectButtons[i])->SetChecked(mSelectedParameter == i);

    static const char* const kBrightnessKeys[] = {"LABEL_BRIGHTNESS_25", "LABEL_BRIGHTNESS_50", "LABEL_BRIGHTNESS_75",
                                                  "LABEL_BRIGHTNESS_100"};
    SetLabelText(mStateBrightnessLabelRCPtr,
                 LabelParam(mStateBrightnessLabelRCPtr,
                            mBrightnessIndex >= 0 && mBrightnessIndex < 4 ? kBrightnessKeys[mBrightnessIndex] : nullptr));
    SetLabelText(mStateAdjustmentLabelRCPtr,
                 LabelParam(mStateAdjustmentLabelRCPtr,
                            mAdjustmentMode == 0 ? "LABEL_ADJUSTMENT_SIMPLE" : "LABEL_ADJUSTMENT_FINE"));

    const RCPtr<LLabel>* colourLabels[] = {&mStateRedLabelRCPtr, &mStateGreenLabelRCPtr, &mStateBlueLabelRCPtr};
    const char* const colourFormats[] = {kRedFormat, kGreenFormat, kBlueFormat};
    int colour[3] = {RGBLEDCalibrationEntry::kMaxComponent, RGBLEDCalibrationEntry::kMaxComponent,
                     RGBLEDCalibrationEntry::kMaxComponent};
    // The colour shown is the first selected LED's working colour; without a selection each label
    // shows the not-available text.
    if (!mSelectedLEDs.empty() && !GetEntryColour(mWorkingSet, mSelectedLEDs.front(), colour))
        LogAssertion(RGBLEDCalibrationViewTexts::kSourcePath, kLineColourWithoutEntry);
    for (int i = 0; i < 3; ++i)
    {
        char text[32];
        std::snprintf(text, sizeof text, colourFormats[i], colour[i]);
        SetLabelText(*colourLabels[i], mSelectedLEDs.empty() ? String(kNotAvailable) : String(text));
    }

    for (const RGBLEDSelectionMapping& row : mSelectionTable)
    {
        const RCPtr<LControl> control = FindControlByPath(this, row.mControlPath);
        if (!control)
            continue;
        const LEDID led{row.mChannel, row.mLEDNumber};
        const bool selected = std::find(mSelectedLEDs.begin(), mSelectedLEDs.end(), led) != mSelectedLEDs.end();
        // Each LED's control shows look 1 while it is selected and look 0 otherwise.
        control->SelectLook(selected ? 1 : 0);
    }

    SetLabelText(mErrorLabelRCPtr, mErrorText);
    // The error label is shown only while there is no data, though its text is set every time.
    if (mErrorLabelRCPtr)
        mErrorLabelRCPtr->SetVisible(mState == kNoData);
}

// ---------------------------------------------------------------- buttons

NotificationHandlerResultCode LRGBLEDCalibrationView::OnSelectButtonClicked(const RCPtr<LNotificationDistributor>& from,
                                                                            const ConstRCPtr<LNotification>&)
{
    RCPtr<LControl> keep(this);
    auto* button = dynamic_cast<LButton*>(from.Get());
    // A sender that is not a button only logs an assertion and changes no parameter.
    if (button == nullptr)
        LogAssertion(RGBLEDCalibrationViewTexts::kSourcePath, kLineSenderNotButton);
    const LButton* buttons[] = {mSelectBrightnessButtonRCPtr.Get(), mSelectRedButtonRCPtr.Get(),
                                mSelectGreenButtonRCPtr.Get(), mSelectBlueButtonRCPtr.Get(),
                                mSelectAdjustmentButtonRCPtr.Get()};
    {
        ScopedMutexLock lock(&mMutex);
        for (std::int32_t i = 0; i < 5; ++i)
            if (button != nullptr && button == buttons[i])
                mSelectedParameter = i;
    }
    UpdateControls();
    return 1;
}

void LRGBLEDCalibrationView::StoreAndReadAgain(std::int32_t set)
{
    // Storing marks the page kStoring and shows it before the sleep; in kNoData nothing is stored,
    // but the data is still read again.
    if (StoreSet(set, true))
    {
        UpdateControls();
        // The unit writes its flash meanwhile and takes no further message.
        mSleep(kStoreSleepMs);
    }
    ReadCalibrationData();
}

NotificationHandlerResultCode LRGBLEDCalibrationView::OnClearButtonClicked(const RCPtr<LNotificationDistributor>&,
                                                                           const ConstRCPtr<LNotification>&)
{
    RCPtr<LControl> keep(this);
    // Stores the neutral set, every component at its full value, and reads it back.
    StoreAndReadAgain(kNeutralSet);
    return 1;
}

NotificationHandlerResultCode LRGBLEDCalibrationView::OnSaveButtonClicked(const RCPtr<LNotificationDistributor>&,
                                                                          const ConstRCPtr<LNotification>&)
{
    RCPtr<LControl> keep(this);
    // Stores the adjusted working set and reads it back, which clears the selection.
    StoreAndReadAgain(kWorkingSet);
    return 1;
}

NotificationHandlerResultCode LRGBLEDCalibrationView::OnUpdateUI(const RCPtr<LNotificationDistributor>&,
                                                                 const ConstRCPtr<LNotification>&)
{
    UpdateControls();
    return 1;
}

// ---------------------------------------------------------------- snapshots

std::int32_t LRGBLEDCalibrationView::GetState()
{
    // Each of these getters returns its value under mMutex, so it reads consistently with the MIDI
    // thread's changes.
    ScopedMutexLock lock(&mMutex);
    return mState;
}

std::int32_t LRGBLEDCalibrationView::GetSelectedParameter()
{
    ScopedMutexLock lock(&mMutex);
    return mSelectedParameter;
}

std::int32_t LRGBLEDCalibrationView::GetBrightnessIndex()
{
    ScopedMutexLock lock(&mMutex);
    return mBrightnessIndex;
}

std::int32_t LRGBLEDCalibrationView::GetAdjustmentMode()
{
    ScopedMutexLock lock(&mMutex);
    return mAdjustmentMode;
}

std::vector<LRGBLEDCalibrationView::LEDID> LRGBLEDCalibrationView::GetSelectedLEDs()
{
    ScopedMutexLock lock(&mMutex);
    return mSelectedLEDs;
}

RGBLEDCalibrationEntries LRGBLEDCalibrationView::GetWorkingSet()
{
    ScopedMutexLock lock(&mMutex);
    return mWorkingSet;
}

RGBLEDCalibrationEntries LRGBLEDCalibrationView::GetReadSet()
{
    ScopedMutexLock lock(&mMutex);
    return mReadSet;
}

String LRGBLEDCalibrationView::GetErrorText()
{
    ScopedMutexLock lock(&mMutex);
    return mErrorText;
}

} // namespace QZ
