// The label that tests one control by the MIDI it sends: creation parameters, the client, the
// step-by-step judgement and the looks handed to the message thread.
#include "Panel/UI/TestAppCommon/MidiCommunicatingTestModuleMultiLookLabel.h"

#include "Panel/Engine/TestAppCommon/ApplicationAccess.h"
#include "Panel/Engine/TestAppCommon/MidiManager.h"
#include "Panel/Engine/TestAppCommon/RootModuleEngine.h"
#include "Panel/UI/DriverCommon/MainControl.h"
#include "QZFramework/ControlBase/ConditionsParam.h"
#include "QZFramework/ControlBase/ControlDescriptor.h"
#include "QZFramework/ControlBase/StringTable.h"
#include "QZFramework/Notification/NotificationCenter.h"
#include "QZFramework/Notification/NotificationIds.h"
#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/DebugTracer.h"
#include "QZFramework/ObjectBase/Exception.h"

#include <cstdlib>

namespace QZ {

using namespace MidiCommunicatingTestLabelTexts;

// Explicit instantiation of the factory template, paired with the header's extern template
// declaration so that other translation units use this one.
template void CreateControlT<LMidiCommunicatingTestModuleMultiLookLabel>(RCPtr<IControl>&, IControl*,
                                                                         const RCPtr<LControlDescriptor>&);

namespace {

// Bit of LConditionsParam's old and new condition words that OnConditionsChanged reads as
// "enabled".
constexpr std::int32_t kEnabledBit = 0x400;
// Bit of the same condition words that OnConditionsChanged reads as "visible".
constexpr std::int32_t kVisibleBit = 0x800;

// The payload of "NID_UPDATE_UI": which label's looks wait. Compared only, never followed.
class LUpdateUIPayload : public virtual LRefCountedObject
{
public:
    explicit LUpdateUIPayload(const void* target)
        : mTarget(target)
    {
    }
    // Only compared with a label's this in OnUpdateUI; every registered label receives every
    // NID_UPDATE_UI, and this pointer picks out the one it is meant for.
    const void* const mTarget;
};

// Exact byte equality. Messages of different length never match, and two empty messages match.
bool SameBytes(const MidiMessage& a, const MidiMessage& b)
{
    if (a.GetCount() != b.GetCount())
        return false;
    for (std::uint32_t i = 0; i < a.GetCount(); ++i)
        if (a.GetData()[i] != b.GetData()[i])
            return false;
    return true;
}

} // namespace

LMidiCommunicatingTestModuleMultiLookLabel::LMidiCommunicatingTestModuleMultiLookLabel(LControl* parent,
                                                                                       const String& name)
    : LTestStatusMultiLookLabel(parent, name)
{
}

LMidiCommunicatingTestModuleMultiLookLabel::~LMidiCommunicatingTestModuleMultiLookLabel() = default;

// ---------------------------------------------------------------- creation and lifetime

QZRESULT LMidiCommunicatingTestModuleMultiLookLabel::Initialize()
{
    // Nothing below runs when the base fails, so no handler, look numbers, message lists or client
    // exist afterwards.
    const QZRESULT base = LTestStatusMultiLookLabel::Initialize();
    if (base < 0)
    {
        LogAssertion(MidiCommunicatingTestLabelTexts::kSourcePath,
            MidiCommunicatingTestLabelTexts::kLineBaseInitialize);
        return base;
    }
    mNotificationHandlerRCPtr = RCPtr<LNotificationHandler<LMidiCommunicatingTestModuleMultiLookLabel>>(
        new LNotificationHandler<LMidiCommunicatingTestModuleMultiLookLabel>(this));
    // Without a handler, mUpdateCenterRCPtr stays null, so RequestLooks never posts and requested
    // looks wait for the next ApplyRequestedLooks.
    if (!mNotificationHandlerRCPtr)
        LogAssertion(MidiCommunicatingTestLabelTexts::kSourcePath,
            MidiCommunicatingTestLabelTexts::kLineNoHandlerTable);
    else
    {
        // Looks wanted by the MIDI thread's judgement come back on the message thread this way.
        mUpdateCenterRCPtr = ApplicationAccess::GetApplicationNotificationCenter();
        if (mUpdateCenterRCPtr)
            mNotificationHandlerRCPtr->AddHandler(&LMidiCommunicatingTestModuleMultiLookLabel::OnUpdateUI,
                                                  RCPtr<LNotificationDistributor>(mUpdateCenterRCPtr), NID_UPDATE_UI, 0);
    }
    // Both readers run before the client exists, so the lists and look numbers are ready before
    // any delivery can reach the label.
    ReadLookNumbers();
    ReadMessageParams();

    // The label registers itself as the callback receiver, which makes OnMidiMessageReceived the
    // delivery thread's entry point.
    mMidiClientRCPtr = LMidiClient::Create(GetMidiInputPortName(), GetMidiOutputPortName(),
                                           RCPtr<LMidiClientCallbackReceiver>(this));
    if (!mMidiClientRCPtr)
        ThrowRuntimeError(ExceptionText(
            kRuntimeErrorKind, kNoClientDetail, MidiCommunicatingTestLabelTexts::kSourcePath, kLineNoClient)
                              .c_str());
    // The client's reference back to the label is the label's own.
    AdjustContainedRefCount(1);
    // Set only after the count is raised. ReleaseClientReference exchanges this flag, so the
    // matching decrement happens once even when both Destroy and RemoveContainedReferences run.
    mClientHoldsLabel.store(true);
    // The client's capture is off until the page calls SetEnableMidiInput(true) or OpenMidiClient
    // switches it on by visibility.
    mMidiClientRCPtr->SetEnableMidiInput(false);
    // Returns the base's result, so a successful Initialize reports whatever non-negative code the
    // status label gave.
    return base;
}

void LMidiCommunicatingTestModuleMultiLookLabel::ReadLookNumbers()
{
    const RCPtr<LControlDescriptor> descriptor = GetDescriptor();
    // With no descriptor or no parameter table, the member defaults stay: on 5, off 4, cycled 5 to
    // 5.
    if (!descriptor || !descriptor->mCreateParams)
        return;
    const LStringTable& params = *descriptor->mCreateParams;
    String value;
    if (params.Lookup(String(kAllLedOnLook), value))
        mAllLedOnLook = ReadDecimal(value);
    // The off look is derived from the on look only when it is not given. For example,
    // ALL_LED_ON_LOOK "7" gives off 6, and "0" gives 4. A given off value is used even if it
    // equals the on look.
    if (params.Lookup(String(kAllLedOffLook), value))
        mAllLedOffLook = ReadDecimal(value);
    else
        mAllLedOffLook = mAllLedOnLook != 0 ? mAllLedOnLook - 1 : 4;
    String start;
    String end;
    // Both keys are needed. If only one is present, both ends fall back to the on look, and the
    // cycle count becomes 1.
    if (params.Lookup(String(kCycledLedStartLook), start) && params.Lookup(String(kCycledLedEndLook), end))
    {
        mCycledLedStartLook = ReadDecimal(start);
        mCycledLedEndLook = ReadDecimal(end);
    }
    else
    {
        mCycledLedStartLook = mAllLedOnLook;
        mCycledLedEndLook = mAllLedOnLook;
    }
}

void LMidiCommunicatingTestModuleMultiLookLabel::ReadMessageParams()
{
    const RCPtr<LStringTable> params = GetCreateParams();
    if (!params)
        return;
    // Each family in ascending key text; the suffix after the prefix means nothing of its own.
    auto forEach = [&](const char* prefix, auto&& use) {
        StringArray keys;
        params->GetKeysWithPrefix(String(prefix), keys);
        for (std::uint32_t n = 0; n < keys.GetCount(); ++n)
        {
            String text;
            params->Lookup(keys.GetAt(n), text);
            use(n, MidiMessage::FromHexString(text));
        }
    };
    // Output and expected-input families keep their position n as the table index, so keys
    // MIDIIN_A and MIDIIN_B become steps 0 and 1.
    forEach(kMidiOutPrefix, [&](std::uint32_t n, const MidiMessage& m) { AddMidiOutMessage(n, m); });
    forEach(kMidiInPrefix, [&](std::uint32_t n, const MidiMessage& m) { AddExpectedMidiInMessage(n, m); });
    // The automatic and ignore families ignore the position and just append in key order.
    forEach(kAutoMidiOutPrefix, [&](std::uint32_t, const MidiMessage& m) { mAutoMidiOutMessages.Append(m); });
    forEach(kIgnoreSpecificPrefix, [&](std::uint32_t, const MidiMessage& m) { mIgnoreSpecificMessages.Append(m); });
    forEach(kIgnorePrefixPrefix, [&](std::uint32_t, const MidiMessage& m) { AddIgnorePrefixMessage(m); });
}

std::int32_t LMidiCommunicatingTestModuleMultiLookLabel::ReadDecimal(const String& text)
{
    // Base-10 strtol reads leading digits and stops at the first other character, so "12abc" reads
    // 12 and "abc" reads 0.
    return static_cast<std::int32_t>(std::strtol(text.GetCString(), nullptr, 10));
}

void LMidiCommunicatingTestModuleMultiLookLabel::OnConditionsChanged(const RCPtr<LConditionsParam>& conditions)
{
    if (!conditions)
        return;
    const std::int32_t before = conditions->mOldConditions;
    const std::int32_t after = conditions->mNewConditions;
    // Each flag is a transition. The bit must be set in the new word and clear in the old one, so
    // an unchanged condition starts or stops nothing.
    const bool enabledNow = (after & kEnabledBit) != 0 && (before & kEnabledBit) == 0;
    const bool visibleNow = (after & kVisibleBit) != 0 && (before & kVisibleBit) == 0;
    const bool enabledGone = (after & kEnabledBit) == 0 && (before & kEnabledBit) != 0;
    const bool visibleGone = (after & kVisibleBit) == 0 && (before & kVisibleBit) != 0;
    // A start is checked first. Gaining one bit starts communication only if the other state
    // already holds through all ancestors. For example, old 0x400 and new 0xC00 start it when
    // IsEnabled(true) is true.
    if ((enabledNow && IsVisible(true)) || (visibleNow && IsEnabled(true)))
        StartMidiCommunication();
    else if (enabledGone || visibleGone)
        StopMidiCommunication();
}

// Covers the case where the label is already visible and enabled when it joins a root window,
// since no condition change would report that.
void LMidiCommunicatingTestModuleMultiLookLabel::ProcessRootWindowAquired()
{
    if (IsVisible(true) && IsEnabled(true))
        StartMidiCommunication();
    LTestStatusMultiLookLabel::ProcessRootWindowAquired();
}

void LMidiCommunicatingTestModuleMultiLookLabel::ReleaseClientReference()
{
    // exchange returns the previous value, so the second and later calls return here without
    // touching the client or the count.
    if (!mClientHoldsLabel.exchange(false))
        return;
    // The callback receiver is cleared before the count drops, so the client stops calling the
    // label before the label can be released.
    mMidiClientRCPtr->SetCallbackReceiver(RCPtr<LMidiClientCallbackReceiver>());
    AdjustContainedRefCount(-1);
}

QZRESULT LMidiCommunicatingTestModuleMultiLookLabel::Destroy()
{
    ReleaseClientReference();
    return LTestStatusMultiLookLabel::Destroy();
}

QZRESULT LMidiCommunicatingTestModuleMultiLookLabel::RemoveContainedReferences()
{
    ReleaseClientReference();
    // The listeners of the label's results (its page) let go too.
    ITestModule::NotifyClientsOfShutdown();
    return LTestStatusMultiLookLabel::RemoveContainedReferences();
}

std::int32_t LMidiCommunicatingTestModuleMultiLookLabel::GetLookForTestResult(std::int32_t result)
{
    return TestStatusMultiLookLabelTraits<GenericTestStatusLabelTag>::GetLookIndex(result);
}

// ---------------------------------------------------------------- MIDI input

std::int32_t LMidiCommunicatingTestModuleMultiLookLabel::SetEnableMidiInput(bool enable)
{
    // This flag, not the client's state, decides in OnMidiMessageReceived whether a delivered
    // message is judged. It is read there without the mutex.
    mMidiInputEnabled.store(enable);
    gDebugTracer.TraceLine(MidiCommunicatingTestLabelTexts::kTraceLevel, kTraceSetEnable,
        GetName().GetCString(), enable ? "true" : "false");
    // Null only when Initialize stopped early. The flag is stored anyway.
    if (mMidiClientRCPtr)
        mMidiClientRCPtr->SetEnableMidiInput(enable);
    return 0;
}

bool LMidiCommunicatingTestModuleMultiLookLabel::IsMidiInputEnabled()
{
    return mMidiInputEnabled.load();
}

// ---------------------------------------------------------------- the module

std::int32_t LMidiCommunicatingTestModuleMultiLookLabel::SetParamValue(const ParamDescriptor& descriptor,
                                                                       const Variant& value, bool)
{
    // Holds a reference so that notifying clients cannot release the label while this method still
    // uses it.
    RCPtr<LControl> keep(this);
    // Only the label's own parameter changes its look. Every id, including other ones, notifies
    // listeners with an empty Variant.
    if (descriptor.mID == GetFirstParamID())
    {
        MidiTestLabelLooks looks;
        // The engine's value is read as int8 and mapped to a look through the generic status
        // traits.
        looks.labelLook = GetLookForTestResult(value.GetInt8());
        ShowLooksNow(looks);
    }
    NotifyTestResultChanged(Variant());
    return 0;
}

ITestModule::TestResult LMidiCommunicatingTestModuleMultiLookLabel::GetTestResult()
{
    const RCPtr<LRootModuleEngine> engine = ApplicationAccess::GetRootModuleEngine();
    if (!engine)
    {
        LogAssertion(
            MidiCommunicatingTestLabelTexts::kSourcePath, MidiCommunicatingTestLabelTexts::kLineNoEngine);
        return static_cast<TestResult>(MidiCommunicatingTestLabelTexts::kResultWithoutEngine);
    }
    Variant value;
    // The stored result lives in the engine, not in the label. A value written with SetTestResult
    // is seen here only once the engine holds it.
    engine->GetParamValue(ParamDescriptor(GetFirstParamID()), value);
    return static_cast<TestResult>(value.GetInt8());
}

void LMidiCommunicatingTestModuleMultiLookLabel::SetTestResult(std::int32_t result)
{
    auto* mainControl = dynamic_cast<LMainControl*>(GetTopLevelControl());
    if (mainControl == nullptr)
    {
        LogAssertion(MidiCommunicatingTestLabelTexts::kSourcePath,
            MidiCommunicatingTestLabelTexts::kLineWriteNoMainControl);
        return;
    }
    // Writes through the main control under the label's first parameter id, narrowed to int8, so
    // results outside -128..127 do not survive.
    mainControl->OnValueChangedInternal(ParamDescriptor(GetFirstParamID()), Variant(static_cast<std::int8_t>(result)),
                                        2);
}

void LMidiCommunicatingTestModuleMultiLookLabel::ResetTest()
{
    RCPtr<LControl> keep(this);
    {
        // A judgement running now finishes first; the next one sees step 0.
        ScopedMutexLock lock(&mMutex);
        auto* mainControl = dynamic_cast<LMainControl*>(GetTopLevelControl());
        if (mainControl == nullptr)
            LogAssertion(MidiCommunicatingTestLabelTexts::kSourcePath,
                MidiCommunicatingTestLabelTexts::kLineResetNoMainControl);
        else
            mainControl->OnValueChangedInternal(ParamDescriptor(GetFirstParamID()),
                                                Variant(static_cast<std::int8_t>(kTestResultUntested)), 2);
        // The step index and any subclass state are rewound inside the same lock as the result
        // write, so no judgement sees the untested result with an old step.
        SetCurrentMidiInIndex(0);
        RewindJudgement();
    }
    // Outside the lock: reopening waits for the client's deliveries, which take it.
    if (IsVisible(true))
        OpenMidiClient();
}

// ---------------------------------------------------------------- message lists

std::int32_t LMidiCommunicatingTestModuleMultiLookLabel::AddMessage(MessageTable& table, std::uint32_t index,
                                                                    const IIterable<signed char>& bytes)
{
    // operator[] creates the index's list on first use. Repeated adds to one index collect
    // alternatives rather than new entries.
    table[index].Append(MidiMessage(bytes));
    return 0;
}

std::int32_t LMidiCommunicatingTestModuleMultiLookLabel::GetMessages(const MessageTable& table, std::uint32_t index,
                                                                     Array<MidiMessage>& out)
{
    // find, not operator[], so reading an absent index creates no entry and leaves out unchanged.
    const auto entry = table.find(index);
    if (entry == table.end())
        return kResultNoEntry;
    out = entry->second;
    return 0;
}

std::int32_t LMidiCommunicatingTestModuleMultiLookLabel::GetMidiOutMessages(std::uint32_t index, Array<MidiMessage>& out)
{
    return GetMessages(mMidiOutMessages, index, out);
}

std::int32_t LMidiCommunicatingTestModuleMultiLookLabel::AddMidiOutMessage(std::uint32_t index,
                                                                           const IIterable<signed char>& bytes)
{
    return AddMessage(mMidiOutMessages, index, bytes);
}

std::uint32_t LMidiCommunicatingTestModuleMultiLookLabel::GetMidiOutCount()
{
    // Counts distinct indices, not messages. For example, three expected messages added at index 0
    // make one step.
    return static_cast<std::uint32_t>(mMidiOutMessages.size());
}

std::int32_t LMidiCommunicatingTestModuleMultiLookLabel::GetExpectedMidiInMessages(std::uint32_t index,
                                                                                   Array<MidiMessage>& out)
{
    return GetMessages(mExpectedMidiInMessages, index, out);
}

std::int32_t LMidiCommunicatingTestModuleMultiLookLabel::AddExpectedMidiInMessage(std::uint32_t index,
                                                                                  const IIterable<signed char>& bytes)
{
    return AddMessage(mExpectedMidiInMessages, index, bytes);
}

std::uint32_t LMidiCommunicatingTestModuleMultiLookLabel::GetExpectedMidiInCount()
{
    return static_cast<std::uint32_t>(mExpectedMidiInMessages.size());
}

void LMidiCommunicatingTestModuleMultiLookLabel::AddIgnorePrefixMessage(const IIterable<signed char>& bytes)
{
    mIgnorePrefixMessages.Append(MidiMessage(bytes));
}

bool LMidiCommunicatingTestModuleMultiLookLabel::IsExpectedMidiInMessage(std::uint32_t index, const MidiMessage& message)
{
    // An index past the last step has no entry, so a message after the sequence ends never
    // matches.
    const auto entry = mExpectedMidiInMessages.find(index);
    if (entry == mExpectedMidiInMessages.end())
        return false;
    const Array<MidiMessage>& expected = entry->second;
    // A step matches if any of its alternatives matches, either byte for byte or through
    // IsEquivalentNoteOff.
    for (std::uint32_t i = 0; i < expected.GetCount(); ++i)
        if (SameBytes(expected.GetAt(i), message) || IsEquivalentNoteOff(expected.GetAt(i), message))
            return true;
    return false;
}

bool LMidiCommunicatingTestModuleMultiLookLabel::IsIgnoredMidiMessage(const MidiMessage& message)
{
    // Exact matches are checked first, then the prefix list, where a message matches if it starts
    // with the listed bytes.
    for (std::uint32_t i = 0; i < mIgnoreSpecificMessages.GetCount(); ++i)
        if (SameBytes(mIgnoreSpecificMessages.GetAt(i), message))
            return true;
    for (std::uint32_t i = 0; i < mIgnorePrefixMessages.GetCount(); ++i)
        if (MidiMessageStartsWith(message, mIgnorePrefixMessages.GetAt(i)))
            return true;
    return false;
}

// ---------------------------------------------------------------- the client

std::int32_t LMidiCommunicatingTestModuleMultiLookLabel::OpenMidiClient()
{
    // The filter is applied again on every open, so a filter set while the client was closed also
    // takes effect.
    mMidiClientRCPtr->SetMidiFilter(mMidiFilterRCPtr);
    // Capture follows visibility here, while judging still also depends on mMidiInputEnabled, so a
    // visible label with input off captures but ignores.
    mMidiClientRCPtr->SetEnableMidiInput(IsVisible(true));
    return mMidiClientRCPtr->Open();
}

std::int32_t LMidiCommunicatingTestModuleMultiLookLabel::CloseMidiClient()
{
    return mMidiClientRCPtr->Close();
}

std::int32_t LMidiCommunicatingTestModuleMultiLookLabel::StartMidiCommunication()
{
    // The automatic messages are sent even when Open returned a failure. Each send's result
    // replaces the one before.
    std::int32_t result = OpenMidiClient();
    for (std::uint32_t i = 0; i < mAutoMidiOutMessages.GetCount(); ++i)
        result = mMidiClientRCPtr->SendMessage(mAutoMidiOutMessages.GetAt(i));
    return result;
}

void LMidiCommunicatingTestModuleMultiLookLabel::StopMidiCommunication()
{
    // The client stays open: the page decides when the control is tested.
}

std::int32_t LMidiCommunicatingTestModuleMultiLookLabel::SendMidiOutMessages(std::uint32_t index)
{
    Array<MidiMessage> messages;
    // An index whose list exists but is empty is reported like an absent one, and nothing is sent.
    if (GetMidiOutMessages(index, messages) < 0 || messages.GetCount() == 0)
        return kResultNoEntry;
    std::int32_t result = 0;
    for (std::uint32_t i = 0; i < messages.GetCount(); ++i)
    {
        result = mMidiClientRCPtr->SendMessage(messages.GetAt(i));
        // Messages after a failed send are not attempted, and the failing code is returned.
        if (result < 0)
            break;
    }
    return result;
}

RCPtr<LIMidiFilter> LMidiCommunicatingTestModuleMultiLookLabel::GetMidiFilter()
{
    return mMidiFilterRCPtr;
}

void LMidiCommunicatingTestModuleMultiLookLabel::SetMidiFilter(const RCPtr<LIMidiFilter>& filter)
{
    // The same pointer again is a no-op, so the client is not told twice.
    if (mMidiFilterRCPtr.Get() == filter.Get())
        return;
    mMidiFilterRCPtr = filter;
    // Null only when Initialize stopped early. The filter is then kept for the next
    // OpenMidiClient.
    if (mMidiClientRCPtr)
        mMidiClientRCPtr->SetMidiFilter(filter);
}

StringT<char, unsigned short> LMidiCommunicatingTestModuleMultiLookLabel::GetMidiInputPortName()
{
    return QZ::GetMidiInputPortName(MidiCommunicatingTestLabelTexts::kControlSurfaceFunction,
        MidiCommunicatingTestLabelTexts::kControlSurfaceIndex);
}

StringT<char, unsigned short> LMidiCommunicatingTestModuleMultiLookLabel::GetMidiOutputPortName()
{
    return QZ::GetMidiOutputPortName(MidiCommunicatingTestLabelTexts::kControlSurfaceFunction,
        MidiCommunicatingTestLabelTexts::kControlSurfaceIndex);
}

std::int32_t LMidiCommunicatingTestModuleMultiLookLabel::GetCurrentMidiInIndex()
{
    return mCurrentMidiInIndex.load();
}

void LMidiCommunicatingTestModuleMultiLookLabel::SetCurrentMidiInIndex(std::int32_t index)
{
    mCurrentMidiInIndex.store(index);
}

// ---------------------------------------------------------------- look numbers

std::int32_t LMidiCommunicatingTestModuleMultiLookLabel::GetAllLedOnLook()
{
    return mAllLedOnLook;
}

std::int32_t LMidiCommunicatingTestModuleMultiLookLabel::GetAllLedOffLook()
{
    return mAllLedOffLook;
}

std::int32_t LMidiCommunicatingTestModuleMultiLookLabel::GetCycledLedStartLook()
{
    return mCycledLedStartLook;
}

std::int32_t LMidiCommunicatingTestModuleMultiLookLabel::GetCycledLedEndLook()
{
    return mCycledLedEndLook;
}

std::int32_t LMidiCommunicatingTestModuleMultiLookLabel::GetCycledLedLookCount()
{
    // A negative off look reports "no cycle" before the range is checked.
    if (mAllLedOffLook < 0)
        return -1;
    if (mCycledLedEndLook < mCycledLedStartLook)
    {
        LogAssertion(MidiCommunicatingTestLabelTexts::kSourcePath, kLineCycledLooks);
        return -1;
    }
    // Inclusive range. For example, start 5 and end 8 give 4 looks, and the defaults 5 and 5 give
    // 1.
    return mCycledLedEndLook - mCycledLedStartLook + 1;
}

// ---------------------------------------------------------------- the judgement

void LMidiCommunicatingTestModuleMultiLookLabel::OnMidiMessageReceived(const MidiMessage& message, std::uint32_t)
{
    // This check runs before the engine reference and the lock are taken, so disabled input costs
    // neither.
    if (!mMidiInputEnabled.load())
        return;
    // Held from before the lock until after it: the judgement takes and gives back copies of the
    // engine under the lock (reading the result, writing it), and when the application lets go of
    // the engine meanwhile, none of them may be the last one, whose removal stops the engine's
    // worker (waiting for it) and ends its registrations.
    const RCPtr<LRootModuleEngine> engine = ApplicationAccess::GetRootModuleEngine();
    ScopedMutexLock lock(&mMutex);
    // Ignored messages are checked under the lock and never reach the judgement, so they can
    // neither advance a step nor fail the test.
    if (IsIgnoredMidiMessage(message))
        return;
    ProcessMidiMessage(message);
}

std::int32_t LMidiCommunicatingTestModuleMultiLookLabel::ProcessMidiMessage(const MidiMessage& message)
{
    // A finished test stays finished. Only ResetTest, which writes untested again, lets messages
    // count.
    const std::int32_t result = GetTestResult();
    if (result == kTestResultFailed || result == kTestResultPassed)
        return 0;
    // Without expected messages every capture is ignored, and the result never leaves untested.
    const std::uint32_t steps = GetExpectedMidiInCount();
    if (steps == 0)
        return 0;
    const std::int32_t index = GetCurrentMidiInIndex();
    if (!IsExpectedMidiInMessage(static_cast<std::uint32_t>(index), message))
    {
        // A wrong message fails the test only once it is running. While untested, or in any other
        // state, the mismatch is ignored, so stray input before the first correct press costs
        // nothing.
        if (result == kTestResultTesting)
            SetTestResult(kTestResultFailed);
        return 0;
    }
    // The first correct message starts the test. For example, with 3 steps it sets testing and
    // index 1. With 1 step it passes at once.
    if (result == kTestResultUntested)
        SetTestResult(steps == 1 ? kTestResultPassed : kTestResultTesting);
    SetCurrentMidiInIndex(index + 1);
    // Uses the result read before this message. With 3 steps, the second match moves the index to
    // 2, and the third makes index + 1 equal 3, which passes.
    if (result == kTestResultTesting && static_cast<std::uint32_t>(index + 1) == steps)
        SetTestResult(kTestResultPassed);
    return 0;
}

// ---------------------------------------------------------------- looks on the message thread

void LMidiCommunicatingTestModuleMultiLookLabel::MergeRequestedLooks(const MidiTestLabelLooks& looks)
{
    ScopedMutexLock lock(&mMutex);
    // Each part below -1 leaves the pending value as it is, so a request for only the arrow keeps
    // an earlier label look.
    if (looks.labelLook >= 0)
        mRequestedLooks.labelLook = looks.labelLook;
    if (looks.arrowLook >= 0)
        mRequestedLooks.arrowLook = looks.arrowLook;
    if (looks.arrowVisible >= 0)
        mRequestedLooks.arrowVisible = looks.arrowVisible;
}

void LMidiCommunicatingTestModuleMultiLookLabel::ShowLooksNow(const MidiTestLabelLooks& looks)
{
    MergeRequestedLooks(looks);
    ApplyRequestedLooks();
}

void LMidiCommunicatingTestModuleMultiLookLabel::RequestLooks(const MidiTestLabelLooks& looks)
{
    MergeRequestedLooks(looks);
    // exchange sets the flag before the center is checked, so one posted notification carries any
    // number of merged requests.
    if (mUpdatePosted.exchange(true) || !mUpdateCenterRCPtr)
        return;
    const RCPtr<LRefCountedObject> payload(new LUpdateUIPayload(this));
    // A failed post clears the flag, so the next request tries again.
    if (mUpdateCenterRCPtr->PostNewNotification(NID_UPDATE_UI, payload) < 0)
        mUpdatePosted.store(false);
}

void LMidiCommunicatingTestModuleMultiLookLabel::ApplyRequestedLooks()
{
    // The pending looks are taken and cleared under the lock, then applied outside it, so
    // SelectLook and SetVisible never run with mMutex held.
    MidiTestLabelLooks looks;
    {
        ScopedMutexLock lock(&mMutex);
        looks = mRequestedLooks;
        mRequestedLooks = MidiTestLabelLooks();
    }
    if (looks.labelLook >= 0)
        SelectLook(looks.labelLook);
    // Without an arrow, its requested parts are dropped along with the rest, since they were
    // cleared above.
    if (!mDirectionArrowRCPtr)
        return;
    if (looks.arrowLook >= 0)
        mDirectionArrowRCPtr->SelectLook(looks.arrowLook);
    if (looks.arrowVisible >= 0)
        mDirectionArrowRCPtr->SetVisible(looks.arrowVisible != 0);
}

NotificationHandlerResultCode LMidiCommunicatingTestModuleMultiLookLabel::OnUpdateUI(
    const RCPtr<LNotificationDistributor>&, const ConstRCPtr<LNotification>& notification)
{
    const auto* payload = dynamic_cast<const LUpdateUIPayload*>(notification->GetPayload().Get());
    // Notifications meant for other labels return 0 and change nothing here.
    if (payload == nullptr || payload->mTarget != static_cast<const void*>(this))
        return 0;
    RCPtr<LControl> keep(this);
    // Cleared before the looks are taken: a request made meanwhile posts again.
    mUpdatePosted.store(false);
    ApplyRequestedLooks();
    return 1;
}

void LMidiCommunicatingTestModuleMultiLookLabel::FindDirectionArrow()
{
    const RCPtr<LControl> child = FindChildByName(String(kDirectionArrowName));
    // Left null when no such child exists or it is not a multi-look label; ApplyRequestedLooks
    // then skips arrow parts.
    mDirectionArrowRCPtr = RCPtr<LMultiLookLabel>(dynamic_cast<LMultiLookLabel*>(child.Get()));
}

} // namespace QZ
