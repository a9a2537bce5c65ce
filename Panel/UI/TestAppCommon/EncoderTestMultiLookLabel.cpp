// The encoder label: relative steps forward, then back.
#include "Panel/UI/TestAppCommon/EncoderTestMultiLookLabel.h"

#include "QZFramework/ObjectBase/Assertion.h"

namespace QZ {

using namespace EncoderTestLabelTexts;

// Explicit instantiation of the creator, matching the header's extern template declaration.
template void CreateControlT<LEncoderTestMultiLookLabel>(RCPtr<IControl>&, IControl*,
                                                         const RCPtr<LControlDescriptor>&);

namespace {
constexpr std::int32_t kArrowForward = 1;
constexpr std::int32_t kArrowBackward = 0;
constexpr std::uint8_t kLastPositiveValue = 62;
} // namespace

LEncoderTestMultiLookLabel::LEncoderTestMultiLookLabel(LControl* parent, const String& name)
    : LMidiCommunicatingTestModuleMultiLookLabel(parent, name)
{
}

LEncoderTestMultiLookLabel::~LEncoderTestMultiLookLabel() = default;

QZRESULT LEncoderTestMultiLookLabel::Initialize()
{
    const QZRESULT base = LMidiCommunicatingTestModuleMultiLookLabel::Initialize();
    if (base < 0)
        return base;
    // The arrow child is looked up once here, and the forward arrow shows before any message
    // arrives.
    FindDirectionArrow();
    ShowDirectionArrow(true, kArrowForward);
    return base;
}

void LEncoderTestMultiLookLabel::ProcessRootWindowAquired()
{
    LMidiCommunicatingTestModuleMultiLookLabel::ProcessRootWindowAquired();
    Array<MidiMessage> expected;
    // A failed read or an empty list is only logged. The label then has no prefixes, and
    // DecodeRelativeMessage accepts nothing.
    if (GetExpectedMidiInMessages(0, expected) < 0)
        LogAssertion(EncoderTestLabelTexts::kSourcePath, EncoderTestLabelTexts::kLineNoExpectedMessages);
    else if (expected.GetCount() == 0)
        LogAssertion(EncoderTestLabelTexts::kSourcePath, kLineEmptyExpectedMessages);
    // The prefix list is read by the decoding on the MIDI thread, so it is filled under the mutex.
    ScopedMutexLock lock(&mMutex);
    for (std::uint32_t i = 0; i < expected.GetCount(); ++i)
    {
        const MidiMessage& message = expected.GetAt(i);
        if (message.GetCount() != 2)
            LogAssertion(EncoderTestLabelTexts::kSourcePath, kLinePrefixLength);
        // After the length assertion, a message shorter than two bytes is padded with 0 bytes and
        // a longer one is cut to its first two. Each expected message still yields one prefix.
        const signed char first = message.GetCount() > 0 ? message.GetData()[0] : 0;
        const signed char second = message.GetCount() > 1 ? message.GetData()[1] : 0;
        mControlChangePrefixes.Append(MidiMessage(first, second));
    }
}

std::int32_t LEncoderTestMultiLookLabel::SetParamValue(const ParamDescriptor& descriptor, const Variant& value,
                                                       bool fromDevice)
{
    RCPtr<LControl> keep(this);
    if (descriptor.mID == GetFirstParamID())
    {
        switch (value.GetInt8())
        {
        case kTestResultUntested:
        {
            {
                // Both sums are cleared under the mutex. The lock is released again before the
                // arrow is shown.
                ScopedMutexLock lock(&mMutex);
                RewindJudgement();
            }
            ShowDirectionArrow(true, kArrowForward);
            break;
        }
        case kTestResultTesting:
            ShowDirectionArrow(true, kArrowForward);
            break;
        case kTestResultFailed:
        case kTestResultPassed:
            ShowDirectionArrow(false, kArrowForward);
            break;
        default:
            // An unknown result is only logged. The value still goes to the base below, as every
            // value does.
            LogAssertion(EncoderTestLabelTexts::kSourcePath, EncoderTestLabelTexts::kLineUnknownResult);
            break;
        }
    }
    return LMidiCommunicatingTestModuleMultiLookLabel::SetParamValue(descriptor, value, fromDevice);
}

void LEncoderTestMultiLookLabel::ResetTest()
{
    LMidiCommunicatingTestModuleMultiLookLabel::ResetTest();
}

void LEncoderTestMultiLookLabel::RewindJudgement()
{
    mPositiveSteps = 0;
    mNegativeSteps = 0;
}

void LEncoderTestMultiLookLabel::SetRequiredSteps(std::int32_t steps)
{
    ScopedMutexLock lock(&mMutex);
    mRequiredSteps = steps == 0 ? kDefaultRequiredSteps : steps;
}

void LEncoderTestMultiLookLabel::SetEncoding(std::int32_t mode)
{
    ScopedMutexLock lock(&mMutex);
    mEncoding = mode;
}

std::uint32_t LEncoderTestMultiLookLabel::GetPositiveSteps() const
{
    ScopedMutexLock lock(&mMutex);
    return mPositiveSteps;
}

std::uint32_t LEncoderTestMultiLookLabel::GetNegativeSteps() const
{
    ScopedMutexLock lock(&mMutex);
    return mNegativeSteps;
}

bool LEncoderTestMultiLookLabel::DecodeStep(std::int32_t mode, std::uint8_t value, std::int32_t& step)
{
    const std::int32_t v = value;
    switch (mode)
    {
    case 0:
        // Mode 0 examples: 5 gives +5, 127 gives -1, and 63 gives -65.
        step = value <= kLastPositiveValue ? v : v - 128;
        return true;
    case 1:
        // Mode 1 examples: 64 gives 0, 60 gives -4, and 70 gives +6.
        step = v - 64;
        return true;
    case 2:
        // Mode 2 examples: 3 gives -3, and 125 gives +3.
        step = value <= kLastPositiveValue ? -v : 128 - v;
        return true;
    default:
        return false;
    }
}

bool LEncoderTestMultiLookLabel::DecodeRelativeMessage(const MidiMessage& message, std::int32_t& step)
{
    ScopedMutexLock lock(&mMutex);
    // Only three-byte messages (status, controller, value) can carry a relative step.
    if (message.GetCount() != 3)
        return false;
    const signed char* bytes = message.GetData();
    // The high nibble of the status byte must be control change. The channel in the low nibble is
    // matched through the prefix below.
    if ((static_cast<std::uint8_t>(bytes[0]) & 0xF0) != 0xB0)
        return false;
    // The first prefix matching both the status byte and the controller decides. With an unknown
    // mode DecodeStep fails for every prefix, so the result is false and step is left as it was.
    for (std::uint32_t i = 0; i < mControlChangePrefixes.GetCount(); ++i)
    {
        const MidiMessage& prefix = mControlChangePrefixes.GetAt(i);
        if (bytes[0] == prefix.GetData()[0] && bytes[1] == prefix.GetData()[1] &&
            DecodeStep(mEncoding, static_cast<std::uint8_t>(bytes[2]), step))
            return true;
    }
    return false;
}

std::int32_t LEncoderTestMultiLookLabel::ProcessMidiMessage(const MidiMessage& message)
{
    ScopedMutexLock lock(&mMutex);
    std::int32_t step = 0;
    if (!DecodeRelativeMessage(message, step))
        return 0;
    const std::int32_t result = GetTestResult();
    if (result == kTestResultUntested)
    {
        // The first message only starts the test; its step is not counted.
        SetTestResult(kTestResultTesting);
        return 0;
    }
    if (result != kTestResultTesting)
        return 0;
    // The forward phase runs until mPositiveSteps reaches the required count, then the backward
    // phase begins. For example, with 20 required and +3 per message, the 7th counted message
    // brings the sum to 21 and requests the backward arrow.
    const std::uint32_t required = static_cast<std::uint32_t>(mRequiredSteps);
    if (mPositiveSteps < required)
    {
        // A step of 0 or less fails the test only after forward steps have been counted; before
        // that it is ignored.
        if (step > 0)
        {
            mPositiveSteps += static_cast<std::uint32_t>(step);
            if (mPositiveSteps >= required)
                RequestDirectionArrow(true, kArrowBackward);
        }
        else if (mPositiveSteps != 0)
            SetTestResult(kTestResultFailed);
    }
    else if (mNegativeSteps < required)
    {
        // This mirrors the forward phase. A step of 0 or more fails only once backward steps have
        // been counted, and an overshoot such as 21 of 20 still passes.
        if (step < 0)
        {
            mNegativeSteps += static_cast<std::uint32_t>(-step);
            if (mNegativeSteps >= required)
                SetTestResult(kTestResultPassed);
        }
        else if (mNegativeSteps != 0)
            SetTestResult(kTestResultFailed);
    }
    // Always 0, whatever the message did.
    return 0;
}

void LEncoderTestMultiLookLabel::ShowDirectionArrow(bool visible, std::int32_t look)
{
    MidiTestLabelLooks looks;
    looks.arrowVisible = visible ? 1 : 0;
    looks.arrowLook = look;
    ShowLooksNow(looks);
}

void LEncoderTestMultiLookLabel::RequestDirectionArrow(bool visible, std::int32_t look)
{
    // Called from ProcessMidiMessage under the mutex, off the message thread, so the looks are
    // requested instead of shown at once.
    MidiTestLabelLooks looks;
    looks.arrowVisible = visible ? 1 : 0;
    looks.arrowLook = look;
    RequestLooks(looks);
}

} // namespace QZ
