// The absolute-controller label: pots and faders over their range, platters round a circle.
#include "Panel/UI/TestAppCommon/AbsoluteControllerTestMultiLookLabel.h"

#include "QZFramework/ControlBase/ControlDescriptor.h"
#include "QZFramework/ControlBase/StringTable.h"
#include "QZFramework/ObjectBase/DebugTracer.h"

#include <cctype>
#include <string>

namespace QZ {

using namespace AbsoluteControllerTestLabelTexts;

// Defined here for the header's extern template declaration, so the creator is compiled once in
// this file.
template void CreateControlT<LAbsoluteControllerTestMultiLookLabel>(RCPtr<IControl>&, IControl*,
                                                                    const RCPtr<LControlDescriptor>&);

namespace {

// Look indices of the direction arrow: 0 points to the start (or forward, for a platter), 1 the
// way back.
constexpr std::int32_t kArrowToStart = 0;
constexpr std::int32_t kArrowBack = 1;
// The ends of a 7-bit controller value, used for the start and end of the linear forms.
constexpr std::uint8_t kAbsoluteControllerTestMultiLookLabelTop = 127;
constexpr std::uint8_t kBottom = 0;

// Case-insensitive exact match: "TRUE" and "True" pass, while " true" or "yes" leave the flag
// false.
bool IsTrueText(const String& text)
{
    std::string lower(text.GetCString());
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower == "true";
}

} // namespace

// ---------------------------------------------------------------- statistics

void RotationStatisticsAccumulator::Reset()
{
    mCount = 0;
    mStart = 0;
    mPrevious = 0;
    mStatistics = RotationStatistics();
}

void RotationStatisticsAccumulator::Add(std::uint16_t position)
{
    const auto current = static_cast<std::int16_t>(position);
    // The first position after a Reset only sets the start and the previous value and counts no
    // step.
    if (mCount++ == 0)
    {
        mStart = current;
        mPrevious = current;
        return;
    }
    // The difference is taken in 16 bits, so a jump across the wrap shows as a large one. Example:
    // 16380 then 5 gives -16375, which is at most -8192, so it counts as one forward wrap and a
    // forward step.
    const auto d = static_cast<std::int16_t>(current - mPrevious);
    if (d >= kWrapJump)
    {
        // Jumped up by half the range or more: it passed 0 going backwards.
        ++mStatistics.backwardWraps;
        ++mStatistics.backwardSteps;
    }
    else if (d <= -kWrapJump)
    {
        ++mStatistics.forwardWraps;
        ++mStatistics.forwardSteps;
    }
    else if (d > 0)
        ++mStatistics.forwardSteps;
    else if (d < 0)
        ++mStatistics.backwardSteps;
    // Example: start 15000 with travel 3600 gives a target of 18600, which no raw position
    // reaches. After a net forward wrap the test is against 18600 % 16384 = 2216 instead.
    const std::int32_t target = mStart + mFullCircleTravel;
    if ((mStatistics.forwardWraps == mStatistics.backwardWraps && current >= target) ||
        (mStatistics.forwardWraps > mStatistics.backwardWraps && current >= target % kPositionRange))
        mStatistics.forwardTravelReached = true;
    mPrevious = current;
}

void LAbsoluteControllerTestMultiLookLabel::ComputeRotationStatistics(const Array<std::uint16_t>& positions,
                                                                      RotationStatistics& out) const
{
    // Uses a fresh accumulator with the label's travel, so the result matches what incremental
    // Adds of the same positions would give.
    RotationStatisticsAccumulator all(mFullCircleTravel);
    for (std::uint32_t i = 0; i < positions.GetCount(); ++i)
        all.Add(positions.GetAt(i));
    out = all.Get();
}

bool LAbsoluteControllerTestMultiLookLabel::IsNonIncreasing(const Array<std::uint16_t>& positions)
{
    for (std::uint32_t i = 1; i < positions.GetCount(); ++i)
        if (positions.GetAt(i) > positions.GetAt(i - 1))
            return false;
    return true;
}

bool LAbsoluteControllerTestMultiLookLabel::IsNonDecreasing(const Array<std::uint16_t>& positions)
{
    for (std::uint32_t i = 1; i < positions.GetCount(); ++i)
        if (positions.GetAt(i) < positions.GetAt(i - 1))
            return false;
    return true;
}

// ---------------------------------------------------------------- the label

LAbsoluteControllerTestMultiLookLabel::LAbsoluteControllerTestMultiLookLabel(LControl* parent, const String& name)
    : LMidiCommunicatingTestModuleMultiLookLabel(parent, name)
{
}

LAbsoluteControllerTestMultiLookLabel::~LAbsoluteControllerTestMultiLookLabel() = default;

QZRESULT LAbsoluteControllerTestMultiLookLabel::Initialize()
{
    // A failing base initialisation is returned before the handler, the arrow or the create
    // parameters are touched.
    const QZRESULT base = LMidiCommunicatingTestModuleMultiLookLabel::Initialize();
    if (base < 0)
        return base;
    mNotificationHandlerRCPtr = RCPtr<LNotificationHandler<LAbsoluteControllerTestMultiLookLabel>>(
        new LNotificationHandler<LAbsoluteControllerTestMultiLookLabel>(this));
    FindDirectionArrow();
    if (mDirectionArrowRCPtr)
    {
        mDirectionArrowRCPtr->SelectLook(kArrowToStart);
        mDirectionArrowRCPtr->SetVisible(true);
    }
    const RCPtr<LControlDescriptor> descriptor = GetDescriptor();
    // A flag changes only when its key is present; otherwise the defaults (false) stay.
    if (descriptor && descriptor->mCreateParams)
    {
        String value;
        if (descriptor->mCreateParams->Lookup(String(kIsCircular), value))
            mIsCircular = IsTrueText(value);
        if (descriptor->mCreateParams->Lookup(String(kIsReversePolarityTest), value))
            mIsReversePolarityTest = IsTrueText(value);
    }
    return 0;
}

void LAbsoluteControllerTestMultiLookLabel::SetFullCircleTravel(std::int32_t travel)
{
    ScopedMutexLock lock(&mMutex);
    mFullCircleTravel = travel;
    mStatistics.SetFullCircleTravel(travel);
}

std::int32_t LAbsoluteControllerTestMultiLookLabel::GetFullCircleTravel() const
{
    ScopedMutexLock lock(&mMutex);
    return mFullCircleTravel;
}

Array<std::uint16_t> LAbsoluteControllerTestMultiLookLabel::GetRecordedPositions() const
{
    ScopedMutexLock lock(&mMutex);
    return mValues;
}

bool LAbsoluteControllerTestMultiLookLabel::IsForwardRotationPassed() const
{
    ScopedMutexLock lock(&mMutex);
    return mForwardRotationPassed;
}

std::int32_t LAbsoluteControllerTestMultiLookLabel::SetParamValue(const ParamDescriptor& descriptor,
                                                                  const Variant& value, bool fromDevice)
{
    // Holds a reference so the label outlives the handling even if the model change releases it.
    RCPtr<LControl> keep(this);
    if (descriptor.mID == GetFirstParamID())
    {
        MidiTestLabelLooks looks;
        const std::int8_t result = value.GetInt8();
        // Going back to untested clears the judgement under the mutex and points the arrow to the
        // start. Any other result shows the arrow only while testing.
        if (result == kTestResultUntested)
        {
            ScopedMutexLock lock(&mMutex);
            ClearPositions();
            looks.arrowLook = kArrowToStart;
            looks.arrowVisible = 1;
        }
        else
            looks.arrowVisible = result == kTestResultTesting ? 1 : 0;
        ShowLooksNow(looks);
    }
    return LMidiCommunicatingTestModuleMultiLookLabel::SetParamValue(descriptor, value, fromDevice);
}

void LAbsoluteControllerTestMultiLookLabel::ClearPositions()
{
    mValues.SetCount(0);
    mStatistics.Reset();
}

void LAbsoluteControllerTestMultiLookLabel::AppendPosition(std::uint16_t position)
{
    mValues.Append(position);
    mStatistics.Add(position);
}

void LAbsoluteControllerTestMultiLookLabel::RequestArrow(std::int32_t look, bool show)
{
    MidiTestLabelLooks looks;
    looks.arrowLook = look;
    // With show false, arrowVisible keeps the struct's default, and only the look is requested.
    if (show)
        looks.arrowVisible = 1;
    RequestLooks(looks);
}

bool LAbsoluteControllerTestMultiLookLabel::StartIfUntested(std::int32_t& result)
{
    if (result != kTestResultUntested)
        return result == kTestResultTesting;
    SetTestResult(kTestResultTesting);
    ClearPositions();
    RequestArrow(kArrowToStart, true);
    // Reads the result back, because the model may not hold "testing" after the set. The message
    // is judged further only if it does.
    result = GetTestResult();
    return result == kTestResultTesting;
}

void LAbsoluteControllerTestMultiLookLabel::FailIfTesting(std::int32_t result)
{
    if (result == kTestResultTesting)
        SetTestResult(kTestResultFailed);
}

std::uint8_t LAbsoluteControllerTestMultiLookLabel::ByteAt(const MidiMessage& message, std::uint32_t index)
{
    // Indexes past the end read as 0, so a short message compares as if padded with zeros.
    return index < message.GetCount() ? static_cast<std::uint8_t>(message.GetData()[index]) : 0;
}

bool LAbsoluteControllerTestMultiLookLabel::StartsWithPadded(const MidiMessage& message, const MidiMessage& prefix)
{
    for (std::uint32_t i = 0; i < prefix.GetCount(); ++i)
        if (ByteAt(message, i) != static_cast<std::uint8_t>(prefix.GetData()[i]))
            return false;
    return true;
}

bool LAbsoluteControllerTestMultiLookLabel::MatchesControllerMessage(const MidiMessage& message)
{
    Array<MidiMessage> expected;
    // Only step 0's list is used here. If the list cannot be read, the message does not match.
    if (GetExpectedMidiInMessages(0, expected) < 0)
        return false;
    for (std::uint32_t i = 0; i < expected.GetCount(); ++i)
        if (StartsWithPadded(message, expected.GetAt(i)))
            return true;
    return false;
}

bool LAbsoluteControllerTestMultiLookLabel::FindControllerMessagePart(const MidiMessage& message, std::int32_t& part)
{
    if (GetExpectedMidiInCount() != 2)
        return false;
    // Step 0 is tried first, so a message matching both lists counts as coarse.
    for (std::int32_t index = 0; index < 2; ++index)
    {
        Array<MidiMessage> expected;
        GetExpectedMidiInMessages(static_cast<std::uint32_t>(index), expected);
        for (std::uint32_t i = 0; i < expected.GetCount(); ++i)
            if (StartsWithPadded(message, expected.GetAt(i)))
            {
                part = index;
                return true;
            }
    }
    return false;
}

std::int32_t LAbsoluteControllerTestMultiLookLabel::ProcessMidiMessage(const MidiMessage& message)
{
    // The whole judgement runs under the label's mutex, which the private helpers below rely on.
    ScopedMutexLock lock(&mMutex);
    switch (GetExpectedMidiInCount())
    {
    case 1:
        return mIsCircular ? ProcessCircularValue(message) : ProcessLinearValue(message);
    case 2:
        return mIsCircular ? ProcessCircularValue14(message) : ProcessLinearValue14(message);
    default:
        return MidiCommunicatingTestLabelTexts::kResultNoEntry;
    }
}

std::int32_t LAbsoluteControllerTestMultiLookLabel::ProcessLinearValue(const MidiMessage& message)
{
    std::int32_t result = GetTestResult();
    if (!MatchesControllerMessage(message))
    {
        FailIfTesting(result);
        return 0;
    }
    if (!StartIfUntested(result))
        return 0;
    // The value is the message's last byte, or 0 for an empty message.
    const std::uint8_t value = message.GetCount() > 0 ? ByteAt(message, message.GetCount() - 1) : 0;
    // Nothing is recorded until the control is seen at 127. Earlier values while testing are
    // ignored.
    if (mValues.GetCount() == 0)
    {
        if (value == kAbsoluteControllerTestMultiLookLabelTop)
        {
            AppendPosition(kAbsoluteControllerTestMultiLookLabelTop);
            RequestArrow(kArrowBack, true);
        }
        return 0;
    }
    // The closing 0 is not recorded. Example: 127, 100, 60, then 0 passes; 127, 90, 95, then 0
    // fails.
    if (value != kBottom)
        AppendPosition(value);
    else
        SetTestResult(IsNonIncreasing(mValues) ? kTestResultPassed : kTestResultFailed);
    return 0;
}

std::int32_t LAbsoluteControllerTestMultiLookLabel::ProcessLinearValue14(const MidiMessage& message)
{
    std::int32_t result = GetTestResult();
    std::int32_t part = 0;
    if (!FindControllerMessagePart(message, part))
    {
        FailIfTesting(result);
        return 0;
    }
    if (!StartIfUntested(result))
        return 0;
    const std::uint8_t value = message.GetCount() > 0 ? ByteAt(message, message.GetCount() - 1) : 0;
    if (part == 0)
    {
        // A coarse message only stores its value, and the following fine message completes the
        // pair.
        mCoarseValue = value;
        return 0;
    }
    const std::uint8_t start = mIsReversePolarityTest ? kBottom : kAbsoluteControllerTestMultiLookLabelTop;
    const std::uint8_t end = mIsReversePolarityTest ? kAbsoluteControllerTestMultiLookLabelTop : kBottom;
    if (mValues.GetCount() == 0)
    {
        // Both halves must be at the start together. The start is stored as 0 or kTopOfScale14,
        // and 16256 also equals 127 * 127 + 127, the top of this form's scale.
        if (value == start && mCoarseValue == start)
        {
            AppendPosition(mIsReversePolarityTest ? 0 : kTopOfScale14);
            RequestArrow(kArrowBack, true);
        }
        return 0;
    }
    // Both halves at the end close the run without recording that pair.
    if (value == end && mCoarseValue == end)
    {
        const bool oneWay = mIsReversePolarityTest ? IsNonDecreasing(mValues) : IsNonIncreasing(mValues);
        SetTestResult(oneWay ? kTestResultPassed : kTestResultFailed);
        return 0;
    }
    // Example: coarse 126 with fine 127 gives 126 * 127 + 127 = 16129.
    AppendPosition(static_cast<std::uint16_t>(mCoarseValue * 127 + value));
    return 0;
}

std::int32_t LAbsoluteControllerTestMultiLookLabel::ProcessCircularValue(const MidiMessage&)
{
    // One-message platters are not judged, and this code is returned instead.
    return kResultNotCircularForm;
}

std::int32_t LAbsoluteControllerTestMultiLookLabel::ProcessCircularValue14(const MidiMessage& message)
{
    ScopedMutexLock lock(&mMutex);
    std::int32_t result = GetTestResult();
    std::int32_t part = 0;
    if (!FindControllerMessagePart(message, part))
    {
        FailIfTesting(result);
        return 0;
    }
    // Unlike the linear forms, the value is the third byte (index 2), not the last.
    const std::uint8_t value = ByteAt(message, 2);
    if (part == 0)
    {
        mCoarseValue = value;
        // Returns 1 for the coarse half, and nothing is recorded until the fine half arrives.
        return 1;
    }
    // 14-bit position: example coarse 28 with fine 16 gives 28 * 128 + 16 = 3600.
    const auto position = static_cast<std::uint16_t>(mCoarseValue * 128 + value);
    // The first fine message while untested starts the test and the forward phase.
    if (result == kTestResultUntested)
    {
        SetTestResult(kTestResultTesting);
        ClearPositions();
        mStartPosition = static_cast<std::int16_t>(position);
        mForwardRotationPassed = false;
        RequestArrow(kArrowToStart, true);
        result = GetTestResult();
    }
    if (result != kTestResultTesting)
        return 0;
    AppendPosition(position);
    const RotationStatistics& statistics = mStatistics.Get();
    if (mForwardRotationPassed)
    {
        // Counted only since the clear at the end of the forward phase, so more than 127 decreases
        // (the 128th) pass. Forward movement here never fails the test.
        if (statistics.backwardSteps > kBackwardStepsToPass)
        {
            gDebugTracer.TraceLine(-1, "%s", kTraceBackwardPassed);
            SetTestResult(kTestResultPassed);
        }
    }
    else if (statistics.forwardTravelReached)
    {
        gDebugTracer.TraceLine(-1, "%s", kTraceForwardPassed);
        // Clearing restarts the statistics from the current position, so the backward phase counts
        // only its own steps.
        ClearPositions();
        mForwardRotationPassed = true;
        // Requests look 1 without setting the shown flag.
        RequestArrow(kArrowBack, false);
    }
    return 0;
}

} // namespace QZ
