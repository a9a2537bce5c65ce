// The pad label: soft press, release, full press, release.
#include "Panel/UI/TestAppCommon/PadTestFsrNoAftertouchLabel.h"

#include "QZFramework/ObjectBase/Assertion.h"

namespace QZ {

using namespace PadTestLabelTexts;

template void CreateControlT<LPadTestFsrNoAftertouchLabel>(RCPtr<IControl>&, IControl*,
                                                           const RCPtr<LControlDescriptor>&);

namespace {
// Indices into the expected MIDI-in messages: 0 is the pad press and 1 is its release. 127 is the
// full-force velocity.
constexpr std::int32_t kPressIndex = 0;
constexpr std::int32_t kReleaseIndex = 1;
constexpr std::uint8_t kFullForce = 127;
} // namespace

LPadTestFsrNoAftertouchLabel::LPadTestFsrNoAftertouchLabel(LControl* parent, const String& name)
    : LMidiCommunicatingTestModuleMultiLookLabel(parent, name)
{
}

LPadTestFsrNoAftertouchLabel::~LPadTestFsrNoAftertouchLabel() = default;

bool LPadTestFsrNoAftertouchLabel::MatchesExpectedMessage(const MidiMessage& message, std::int32_t index)
{
    Array<MidiMessage> expected;
    // If the expected messages cannot be fetched, an assertion is logged and nothing matches.
    if (GetExpectedMidiInMessages(static_cast<std::uint32_t>(index), expected) < 0)
    {
        LogAssertion(PadTestLabelTexts::kSourcePath, PadTestLabelTexts::kLineNoExpectedMessages);
        return false;
    }
    // More than one expected message is asserted but still judged by the first one. No expected
    // message means no match.
    if (expected.GetCount() != 1)
    {
        LogAssertion(PadTestLabelTexts::kSourcePath, kLineNotOneMessage);
        if (expected.GetCount() == 0)
            return false;
    }
    const MidiMessage& prefix = expected.GetAt(0);
    // Works as a prefix test: the incoming message may carry bytes beyond the expected prefix,
    // such as a velocity.
    return message.GetCount() >= prefix.GetCount() && MidiMessageStartsWith(message, prefix);
}

bool LPadTestFsrNoAftertouchLabel::GetNoteOnVelocity(const MidiMessage& message, std::uint8_t& velocity)
{
    // Accepts only a 3-byte note-on on any channel. The third byte is the velocity.
    if (message.GetCount() != 3 || (static_cast<std::uint8_t>(message.GetData()[0]) & 0xF0) != 0x90)
        return false;
    velocity = static_cast<std::uint8_t>(message.GetData()[2]);
    return true;
}

void LPadTestFsrNoAftertouchLabel::SetStage(std::int32_t stage)
{
    ScopedMutexLock lock(&mMutex);
    mStage = stage;
}

std::int32_t LPadTestFsrNoAftertouchLabel::GetStage() const
{
    ScopedMutexLock lock(&mMutex);
    return mStage;
}

void LPadTestFsrNoAftertouchLabel::RewindJudgement()
{
    mStage = 0;
}

std::int32_t LPadTestFsrNoAftertouchLabel::ProcessMidiMessage(const MidiMessage& message)
{
    // The lock covers the whole judgement, so the stage and the result change together.
    ScopedMutexLock lock(&mMutex);
    const std::int32_t result = GetTestResult();
    std::uint8_t velocity = 0;
    // Messages that are not the press are ignored. The first press decides: a velocity from 1 to
    // 126 is a soft press and starts stage 1, while 0, 127 or a non-note-on fails.
    if (result == kTestResultUntested)
    {
        if (!MatchesExpectedMessage(message, kPressIndex))
            return 0;
        if (GetNoteOnVelocity(message, velocity) && velocity >= 1 && velocity < kFullForce)
        {
            SetTestResult(kTestResultTesting);
            mStage = 1;
        }
        else
            SetTestResult(kTestResultFailed);
        return 0;
    }
    // Once a final result is set, every later message is ignored.
    if (result == kTestResultFailed || result == kTestResultPassed)
        return 0;
    if (result != kTestResultTesting)
    {
        LogAssertion(PadTestLabelTexts::kSourcePath, PadTestLabelTexts::kLineUnknownResult);
        return 0;
    }
    switch (mStage)
    {
    case 1:
        // In stage 1 only the release is accepted; anything else fails.
        if (MatchesExpectedMessage(message, kReleaseIndex))
            mStage = 2;
        else
            SetTestResult(kTestResultFailed);
        break;
    case 2:
        // In stage 2 a press below 127 leaves the stage unchanged so the operator can press again.
        // Only 127 moves on to stage 3, and any non-press fails.
        if (!MatchesExpectedMessage(message, kPressIndex) || !GetNoteOnVelocity(message, velocity))
            SetTestResult(kTestResultFailed);
        else if (velocity == kFullForce)
            mStage = 3;
        break;
    case 3:
        // In stage 3 the release passes the test, and any other message fails it.
        SetTestResult(MatchesExpectedMessage(message, kReleaseIndex) ? kTestResultPassed : kTestResultFailed);
        break;
    default:
        SetTestResult(kTestResultFailed);
        break;
    }
    // Returns 0 on every path.
    return 0;
}

} // namespace QZ
