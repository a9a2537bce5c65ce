#pragma once
// QZ::LPadTestFsrNoAftertouchLabel: the label that tests one velocity-sensitive pad without
// aftertouch. The pad passes after a soft press (note on, velocity 1 to 126), its release, a
// full-force press (velocity 127, after any number of softer presses) and its release, in this
// order. Step 0's expected message is the press prefix (note-on status with channel, note), step
// 1's the release, one message each.
//
//   stage 0 nothing done -> soft press: testing, stage 1 -> release: 2 -> velocity 127: 3 ->
//   release: passed. A first press of velocity 0 or 127, or anything out of order while testing,
//   fails; a release while untested is ignored.
//
// Creator: QZ::CreateControlT<QZ::LPadTestFsrNoAftertouchLabel> (instantiated in the .cpp); the look
// "TestApp.HardwareControl.Pad" creates it. No arrow. Threads as the base label.

#include "Panel/UI/TestAppCommon/MidiCommunicatingTestModuleMultiLookLabel.h"

#include <cstdint>

namespace QZ {

namespace PadTestLabelTexts {
constexpr const char* kSourcePath = "Panel/UI/TestAppCommon/PadTestFsrNoAftertouchLabel";
constexpr int kLineNoExpectedMessages = 38; // the index's expected messages could not be read
constexpr int kLineNotOneMessage = 42;      // the index holds other than one message
constexpr int kLineUnknownResult = 97;      // a result above 3
} // namespace PadTestLabelTexts

QZ_TEST_MODULE_CONTROLS_BEGIN
class LPadTestFsrNoAftertouchLabel : public LMidiCommunicatingTestModuleMultiLookLabel
{
public:
    LPadTestFsrNoAftertouchLabel(LControl* parent, const String& name);
    ~LPadTestFsrNoAftertouchLabel() override;

    std::int32_t ProcessMidiMessage(const MidiMessage& message) override;

    // True when the message begins with the index's one expected message.
    bool MatchesExpectedMessage(const MidiMessage& message, std::int32_t index);
    // True with the third byte for a three-byte note on.
    static bool GetNoteOnVelocity(const MidiMessage& message, std::uint8_t& velocity);
    void SetStage(std::int32_t stage);
    std::int32_t GetStage() const;

protected:
    // The stage goes back to 0 with the step index.
    void RewindJudgement() override;

private:
    std::int32_t mStage = 0;
};
QZ_TEST_MODULE_CONTROLS_END

extern template void CreateControlT<LPadTestFsrNoAftertouchLabel>(RCPtr<IControl>&, IControl*,
                                                                  const RCPtr<LControlDescriptor>&);

} // namespace QZ
