#pragma once
// LEncoderTestMultiLookLabel: the label that tests one endless rotary encoder. The encoder sends
// relative control changes (status with channel, controller, a value that encodes a signed step);
// the label passes when the operator turns it the required number of steps forward and then as
// many back, without turning back inside a phase. The first decoded message only starts the test.
//
// Decoding modes (v = value byte; the boundary is 62, so in modes 0 and 2 the value 63 already
// counts as negative):
//   0: v when v <= 62, else v - 128      1: v - 64      2: -v when v <= 62, else 128 - v
// Any other mode decodes nothing.
//
// The encoder's messages are identified by the two-byte prefixes of its step-0 expected messages,
// taken when the label joins a root window. The direction arrow (child
// "directionArrowMultiLookLabel", optional) shows look 1 for the forward phase and look 0 for the
// backward one, and hides with a verdict.
//
// Creator: QZ::CreateControlT<QZ::LEncoderTestMultiLookLabel> (instantiated in the .cpp); the look
// "TestApp.HardwareControl.Encoder" creates it. The owning page sets the step count and the mode
// from its binding row (SetRequiredSteps, SetEncoding) before the input is switched on. Threads as
// the base label: the judgement on the MIDI thread under the label's mutex, looks on the message
// thread.

#include "Panel/UI/TestAppCommon/MidiCommunicatingTestModuleMultiLookLabel.h"

#include <cstdint>

namespace QZ {

namespace EncoderTestLabelTexts {
constexpr const char* kSourcePath = "Panel/UI/TestAppCommon/EncoderTestMultiLookLabel";
constexpr int kLineNoExpectedMessages = 60;  // step 0's expected messages could not be read
constexpr int kLineEmptyExpectedMessages = 62;
constexpr int kLinePrefixLength = 68;        // an expected message that is not two bytes
constexpr int kLineUnknownResult = 150;      // SetParamValue with a result outside 0 to 3
constexpr std::int32_t kDefaultRequiredSteps = 20;
} // namespace EncoderTestLabelTexts

QZ_TEST_MODULE_CONTROLS_BEGIN
class LEncoderTestMultiLookLabel : public LMidiCommunicatingTestModuleMultiLookLabel
{
public:
    LEncoderTestMultiLookLabel(LControl* parent, const String& name);
    ~LEncoderTestMultiLookLabel() override;

    // The base's, then the arrow (shown, look 1).
    QZRESULT Initialize() override;
    // The base's, then the prefixes of step 0's expected messages.
    void ProcessRootWindowAquired() override;
    // The own result: 0 clears both sums, arrow look 1; 3 shows the arrow; 1 and 2 hide it. Then
    // the base's.
    std::int32_t SetParamValue(const ParamDescriptor& descriptor, const Variant& value, bool fromDevice) override;
    void ResetTest() override;
    std::int32_t ProcessMidiMessage(const MidiMessage& message) override;

    // n, or 20 for 0.
    void SetRequiredSteps(std::int32_t steps);
    void SetEncoding(std::int32_t mode);
    // True with the decoded step when the message is one of this encoder's three-byte control
    // changes and the mode is known.
    bool DecodeRelativeMessage(const MidiMessage& message, std::int32_t& step);
    // Message thread: shows or hides the arrow with the look.
    void ShowDirectionArrow(bool visible, std::int32_t look);

    // The step a mode gives for a value byte; false for an unknown mode.
    static bool DecodeStep(std::int32_t mode, std::uint8_t value, std::int32_t& step);

    std::uint32_t GetPositiveSteps() const;
    std::uint32_t GetNegativeSteps() const;

protected:
    // A reset clears both sums at once, not only when the model reports the 0 back.
    void RewindJudgement() override;

private:
    // Any thread: the arrow as the judgement wants it.
    void RequestDirectionArrow(bool visible, std::int32_t look);

    std::int32_t mRequiredSteps = EncoderTestLabelTexts::kDefaultRequiredSteps;
    Array<MidiMessage> mControlChangePrefixes;
    std::uint32_t mPositiveSteps = 0;
    std::uint32_t mNegativeSteps = 0;
    std::int32_t mEncoding = 0;
};
QZ_TEST_MODULE_CONTROLS_END

extern template void CreateControlT<LEncoderTestMultiLookLabel>(RCPtr<IControl>&, IControl*,
                                                                const RCPtr<LControlDescriptor>&);

} // namespace QZ
