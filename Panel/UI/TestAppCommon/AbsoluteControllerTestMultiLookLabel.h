#pragma once
// QZ::LAbsoluteControllerTestMultiLookLabel: the label that tests one absolute control of the
// control surface, a pot, a fader or a platter, by the position values it sends. Expected messages
// (the base's step lists) are prefixes: one step is a control sending one 7-bit value message,
// two steps a control sending a coarse (step 0) and a fine (step 1) message.
//
//   pots and faders: moved once over the whole range without going back: from 127 down to 0 (one
//     message), or from coarse/fine 127/127 down to 0/0 (two messages; with
//     "IS_REVERSE_POLARITY_TEST" "true" from 0/0 up to 127/127). Positions of the two-message form
//     are coarse * 127 + fine, so the scale never decreases while the control moves one way.
//   platters ("IS_CIRCULAR" "true", two messages): position = coarse * 128 + fine (14 bits); turned
//     forward one full circle (GetFullCircleTravel, 3600 units, across the wrap at 16383), then
//     backwards: the 128th decrease after the forward phase passes. Moving the other way never fails.
//   A message that does not match fails a running test; before the start it is ignored.
//
// The direction arrow (child "directionArrowMultiLookLabel", optional) shows look 0 while the
// control is to be moved to its start (or forward, for a platter) and look 1 for the way back.
//
// Creator: QZ::CreateControlT<QZ::LAbsoluteControllerTestMultiLookLabel> (instantiated in the
// .cpp); the looks "TestApp.HardwareControl.Platter", "TestApp.HardwareControl.Pot" and
// "TestApp.HardwareControl.Slider" create it. Threads as the base label: the judgement on the MIDI
// thread under the label's mutex, looks on the message thread.

#include "Panel/UI/DeviceViewBindings.h"
#include "Panel/UI/TestAppCommon/MidiCommunicatingTestModuleMultiLookLabel.h"

#include <cstdint>

namespace QZ {

namespace AbsoluteControllerTestLabelTexts {
constexpr const char* kSourcePath = "Panel/UI/TestAppCommon/AbsoluteControllerTestMultiLookLabel";
constexpr const char* kIsCircular = "IS_CIRCULAR";
constexpr const char* kIsReversePolarityTest = "IS_REVERSE_POLARITY_TEST";
constexpr const char* kTraceForwardPassed = "FullCircleForwardRotationTestPassed";
constexpr const char* kTraceBackwardPassed = "BackwardMovementTestPassed";
constexpr std::int32_t kDefaultFullCircleTravel = 3600;
constexpr std::int32_t kPositionRange = 16384;
constexpr std::int32_t kWrapJump = 8192;
constexpr std::int32_t kBackwardStepsToPass = 127; // passes above this count
constexpr std::uint16_t kTopOfScale14 = 16256;     // 127 * 128: the stored start of the normal form
constexpr QZRESULT kResultNotCircularForm = static_cast<QZRESULT>(0x80000001);
} // namespace AbsoluteControllerTestLabelTexts

// What a run of platter positions shows.
struct RotationStatistics
{
    std::int32_t forwardWraps = 0;
    std::int32_t backwardWraps = 0;
    std::int32_t forwardSteps = 0;
    std::int32_t backwardSteps = 0;
    bool forwardTravelReached = false;

    bool operator==(const RotationStatistics& other) const
    {
        return forwardWraps == other.forwardWraps && backwardWraps == other.backwardWraps &&
               forwardSteps == other.forwardSteps && backwardSteps == other.backwardSteps &&
               forwardTravelReached == other.forwardTravelReached;
    }
};

// The statistics of positions added one at a time: after each Add they equal the statistics of
// all positions added since the last Reset, in constant time per position.
class RotationStatisticsAccumulator
{
public:
    explicit RotationStatisticsAccumulator(std::int32_t fullCircleTravel = AbsoluteControllerTestLabelTexts::kDefaultFullCircleTravel)
        : mFullCircleTravel(fullCircleTravel)
    {
    }
    void Reset();
    void SetFullCircleTravel(std::int32_t travel) { mFullCircleTravel = travel; }
    void Add(std::uint16_t position);
    const RotationStatistics& Get() const { return mStatistics; }

private:
    std::int32_t mFullCircleTravel;
    std::uint32_t mCount = 0;
    std::int16_t mStart = 0;
    std::int16_t mPrevious = 0;
    RotationStatistics mStatistics;
};

QZ_TEST_MODULE_CONTROLS_BEGIN
class LAbsoluteControllerTestMultiLookLabel : public LMidiCommunicatingTestModuleMultiLookLabel, public IMovementThresholdLabel
{
public:
    LAbsoluteControllerTestMultiLookLabel(LControl* parent, const String& name);
    ~LAbsoluteControllerTestMultiLookLabel() override;

    // The base's, the arrow (look 0, shown), "IS_CIRCULAR" and "IS_REVERSE_POLARITY_TEST".
    QZRESULT Initialize() override;
    QZ_NOTIFICATION_CHAIN_LEVEL(QZ::LAbsoluteControllerTestMultiLookLabel, QZ::LMidiCommunicatingTestModuleMultiLookLabel,
                                mCreated)
    // The own result: 0 clears the positions and shows arrow look 0; 3 shows the arrow; others
    // hide it. Then the base's.
    std::int32_t SetParamValue(const ParamDescriptor& descriptor, const Variant& value, bool fromDevice) override;
    // By the number of expected steps: 1 linear or (circular) 0x80000001, 2 the two-message forms,
    // other counts 0x80000008.
    std::int32_t ProcessMidiMessage(const MidiMessage& message) override;

    virtual bool MatchesControllerMessage(const MidiMessage& message);
    virtual std::int32_t ProcessLinearValue(const MidiMessage& message);
    virtual std::int32_t ProcessLinearValue14(const MidiMessage& message);
    virtual std::int32_t ProcessCircularValue(const MidiMessage& message);
    // 1 for a coarse message, else 0.
    virtual std::int32_t ProcessCircularValue14(const MidiMessage& message);
    // With exactly two steps: true and part 0 (coarse) or 1 (fine) for a matching message.
    virtual bool FindControllerMessagePart(const MidiMessage& message, std::int32_t& part);

    // The statistics of the positions as a whole.
    void ComputeRotationStatistics(const Array<std::uint16_t>& positions, RotationStatistics& out) const;
    static bool IsNonIncreasing(const Array<std::uint16_t>& positions);
    static bool IsNonDecreasing(const Array<std::uint16_t>& positions);

    // The forward travel that completes a platter's forward phase (3600 by default); set on the
    // message thread before the test runs.
    void SetFullCircleTravel(std::int32_t travel);
    std::int32_t GetFullCircleTravel() const;
    // The device view sets the platters' travel (1000) through this name.
    void SetMovementThreshold(std::int32_t threshold) override { SetFullCircleTravel(threshold); }

    bool IsCircular() const { return mIsCircular; }
    bool IsReversePolarityTest() const { return mIsReversePolarityTest; }
    // Copies of the judgement's state (for the page and the tests).
    Array<std::uint16_t> GetRecordedPositions() const;
    bool IsForwardRotationPassed() const;

protected:
    // A reset clears the recorded positions at once, not only when the model reports the 0 back.
    void RewindJudgement() override { ClearPositions(); }

private:
    // Called with mMutex held.
    void ClearPositions();
    void AppendPosition(std::uint16_t position);
    // The start rule of every form: a matching message while untested starts the test. True when
    // the model holds "testing" afterwards (the message is then judged further).
    bool StartIfUntested(std::int32_t& result);
    // A message that does not match fails a running test.
    void FailIfTesting(std::int32_t result);
    void RequestArrow(std::int32_t look, bool show);
    static bool StartsWithPadded(const MidiMessage& message, const MidiMessage& prefix);
    static std::uint8_t ByteAt(const MidiMessage& message, std::uint32_t index);

    RCPtr<LNotificationHandler<LAbsoluteControllerTestMultiLookLabel>> mNotificationHandlerRCPtr;
    Array<std::uint16_t> mValues;
    RotationStatisticsAccumulator mStatistics;
    std::uint8_t mCoarseValue = 0;
    bool mForwardRotationPassed = false;
    std::int16_t mStartPosition = 0;
    bool mIsCircular = false;
    bool mIsReversePolarityTest = false;
    std::int32_t mFullCircleTravel = AbsoluteControllerTestLabelTexts::kDefaultFullCircleTravel;
};
QZ_TEST_MODULE_CONTROLS_END

extern template void CreateControlT<LAbsoluteControllerTestMultiLookLabel>(RCPtr<IControl>&, IControl*,
                                                                           const RCPtr<LControlDescriptor>&);

} // namespace QZ
