#pragma once
// QZ::LPotTestMultiLookLabel: a label for one pot identified by two creation parameters in place of
// expected messages: "CC_NUMBER" (the controller) and "MIDI_CHANNEL" (1 to 16; the status byte is
// channel + 175, 0xB0 for channel 1). The operator turns the pot fully up (127), then steadily
// down to 0; the label passes when the values never rose on the way down.
//
// Its running test is a look of its own, look 4, while the result stays 0 until the verdict: the
// first pot message selects look 4 (arrow look 1, shown), 127 starts the recording (arrow look 0),
// 0 gives the verdict. A message of anything else while look 4 is shown fails the test. The label
// keeps the state that look 4 stands for in a field (GetRunningLook), so that the MIDI thread never
// reads a control; the look itself is shown on the message thread.
//
// Creator: QZ::CreateControlT<QZ::LPotTestMultiLookLabel> (instantiated in the .cpp); no look of
// the application creates it: register it under a look name of your own. Threads as the base label.

#include "Panel/UI/TestAppCommon/MidiCommunicatingTestModuleMultiLookLabel.h"

#include <cstdint>

namespace QZ {

namespace PotTestLabelTexts {
constexpr const char* kCCNumber = "CC_NUMBER";
constexpr const char* kMidiChannel = "MIDI_CHANNEL";
constexpr std::int32_t kRunningLook = 4;
constexpr std::int32_t kChannelToStatus = 175;
} // namespace PotTestLabelTexts

QZ_TEST_MODULE_CONTROLS_BEGIN
class LPotTestMultiLookLabel : public LMidiCommunicatingTestModuleMultiLookLabel
{
public:
    LPotTestMultiLookLabel(LControl* parent, const String& name);
    ~LPotTestMultiLookLabel() override;

    // The base's, the handler table, the arrow (look 1, shown) and copies of "CC_NUMBER" and
    // "MIDI_CHANNEL" (a missing one is asserted by the control base and reads 0).
    QZRESULT Initialize() override;
    QZ_NOTIFICATION_CHAIN_LEVEL(QZ::LPotTestMultiLookLabel, QZ::LMidiCommunicatingTestModuleMultiLookLabel, mCreated)
    // The own result: 0 shows arrow look 1, others hide it; the running look follows the result's
    // look. Then the base's.
    std::int32_t SetParamValue(const ParamDescriptor& descriptor, const Variant& value, bool fromDevice) override;
    std::int32_t ProcessMidiMessage(const MidiMessage& message) override;

    // Three bytes, the channel's control-change status, the controller.
    virtual bool IsPotMessage(const MidiMessage& message);
    // The look the label shows or is about to show (4 while a test runs).
    std::int32_t GetRunningLook() const;

private:
    RCPtr<LNotificationHandler<LPotTestMultiLookLabel>> mNotificationHandlerRCPtr;
    Array<std::int8_t> mValues;
    std::int32_t mLook = 0;
    std::uint8_t mStatusByte = 0;
    std::uint8_t mControllerNumber = 0;
};
QZ_TEST_MODULE_CONTROLS_END

extern template void CreateControlT<LPotTestMultiLookLabel>(RCPtr<IControl>&, IControl*,
                                                            const RCPtr<LControlDescriptor>&);

} // namespace QZ
