// The pot label: up to 127, then down to 0 without rising.
#include "Panel/UI/TestAppCommon/PotTestMultiLookLabel.h"

namespace QZ {

using namespace PotTestLabelTexts;

// The explicit instantiation of the creator that the header's extern template declaration refers
// to; the header's registration notes name it.
template void CreateControlT<LPotTestMultiLookLabel>(RCPtr<IControl>&, IControl*, const RCPtr<LControlDescriptor>&);

namespace {
constexpr std::int32_t kArrowUp = 1;
constexpr std::int32_t kArrowDown = 0;
// A recording starts only on this exact value; any other value before it is ignored.
constexpr std::int8_t kPotTestMultiLookLabelTop = 127;
} // namespace

LPotTestMultiLookLabel::LPotTestMultiLookLabel(LControl* parent, const String& name)
    : LMidiCommunicatingTestModuleMultiLookLabel(parent, name)
{
}

LPotTestMultiLookLabel::~LPotTestMultiLookLabel() = default;

QZRESULT LPotTestMultiLookLabel::Initialize()
{
    const QZRESULT base = LMidiCommunicatingTestModuleMultiLookLabel::Initialize();
    if (base < 0)
        return base;
    mNotificationHandlerRCPtr =
        RCPtr<LNotificationHandler<LPotTestMultiLookLabel>>(new LNotificationHandler<LPotTestMultiLookLabel>(this));
    // A missing arrow is tolerated: every arrow call below is guarded.
    FindDirectionArrow();
    if (mDirectionArrowRCPtr)
    {
        mDirectionArrowRCPtr->SelectLook(kArrowUp);
        mDirectionArrowRCPtr->SetVisible(true);
    }
    // Read here, on the message thread, once: the judgement uses the copies.
    mControllerNumber = static_cast<std::uint8_t>(ReadDecimal(GetCreateParam(String(kCCNumber))));
    // The channel is 1-based, so channel 1 gives 1 + 175 = 176, the control-change status 0xB0 for
    // that channel.
    mStatusByte = static_cast<std::uint8_t>(ReadDecimal(GetCreateParam(String(kMidiChannel))) + kChannelToStatus);
    return 0;
}

std::int32_t LPotTestMultiLookLabel::GetRunningLook() const
{
    // Taken under mMutex because ProcessMidiMessage writes mLook on the MIDI thread.
    ScopedMutexLock lock(&mMutex);
    return mLook;
}

bool LPotTestMultiLookLabel::IsPotMessage(const MidiMessage& message)
{
    // Only three-byte messages with this channel's status and this controller count; the value
    // byte is not checked here.
    return message.GetCount() == 3 && static_cast<std::uint8_t>(message.GetData()[0]) == mStatusByte &&
           static_cast<std::uint8_t>(message.GetData()[1]) == mControllerNumber;
}

std::int32_t LPotTestMultiLookLabel::SetParamValue(const ParamDescriptor& descriptor, const Variant& value,
                                                   bool fromDevice)
{
    // Holds a reference to the label for the length of the call.
    RCPtr<LControl> keep(this);
    if (descriptor.mID == GetFirstParamID())
    {
        const std::int8_t result = value.GetInt8();
        {
            ScopedMutexLock lock(&mMutex);
            // Updated under the lock so the MIDI thread's next ProcessMidiMessage sees the look
            // the new result stands for.
            mLook = GetLookForTestResult(result);
        }
        MidiTestLabelLooks looks;
        looks.arrowVisible = result == kTestResultUntested ? 1 : 0;
        if (result == kTestResultUntested)
            looks.arrowLook = kArrowUp;
        ShowLooksNow(looks);
    }
    return LMidiCommunicatingTestModuleMultiLookLabel::SetParamValue(descriptor, value, fromDevice);
}

std::int32_t LPotTestMultiLookLabel::ProcessMidiMessage(const MidiMessage& message)
{
    ScopedMutexLock lock(&mMutex);
    if (!IsPotMessage(message))
    {
        if (mLook == kRunningLook)
        {
            mLook = GetLookForTestResult(kTestResultFailed);
            SetTestResult(kTestResultFailed);
        }
        return 0;
    }
    // Look 0 is the idle case: the first pot message, whatever its value, only starts the test and
    // clears any earlier recording.
    if (mLook == 0)
    {
        mLook = kRunningLook;
        mValues.SetCount(0);
        MidiTestLabelLooks looks;
        looks.labelLook = kRunningLook;
        looks.arrowLook = kArrowUp;
        looks.arrowVisible = 1;
        RequestLooks(looks);
        return 0;
    }
    // After a verdict the look is neither 0 nor 4, so further pot messages are ignored until the
    // result is set again.
    if (mLook != kRunningLook)
        return 0;
    const auto value = static_cast<std::int8_t>(message.GetData()[2]);
    if (mValues.GetCount() == 0)
    {
        if (value == kPotTestMultiLookLabelTop)
        {
            mValues.Append(kPotTestMultiLookLabelTop);
            MidiTestLabelLooks looks;
            looks.arrowLook = kArrowDown;
            RequestLooks(looks);
        }
        return 0;
    }
    // Every non-zero value after 127 is recorded; the closing 0 itself is not appended.
    if (value != 0)
    {
        mValues.Append(value);
        return 0;
    }
    // Compares each recorded value with the one before, e.g. 127, 100, 90 passes, while 127, 80,
    // 95 fails because 95 > 80.
    bool neverRose = true;
    for (std::uint32_t i = 1; i < mValues.GetCount(); ++i)
        if (mValues.GetAt(i) > mValues.GetAt(i - 1))
            neverRose = false;
    const std::int32_t verdict = neverRose ? kTestResultPassed : kTestResultFailed;
    mLook = GetLookForTestResult(verdict);
    SetTestResult(verdict);
    return 0;
}

} // namespace QZ
