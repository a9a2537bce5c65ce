#pragma once
// QZ::AQT2::LXQ36TestView: the audio quality page of the XQ36 unit, the page the look
// "TestApp.Device.AutomaticAudioQualityTestView" creates. It is the audio quality page with two
// device things: every activation first sends the control surface fourteen settings (note-offs and
// zero controllers, then the microphone attenuation pad to 0 dB, as start-up does), so every run
// starts from the same control-surface settings; and it runs the XQ36 engine, which switches the
// unmeasured microphone inputs off before a run. A control surface that cannot be reached is not
// reported: the page prepares the audio all the same. Nothing is sent on deactivation.
//
// Creator: QZ::CreateControlT<QZ::AQT2::LXQ36TestView>. Message thread only.

#include "Panel/UI/TestAppCommon/AQT2TestView.h"

namespace QZ {
namespace AQT2 {

namespace XQ36TestViewTexts {
// The activation messages, in sending order (hex text as QZ::MidiMessage parses it).
constexpr const char* kActivationMessages[] = {
    "8F2800", "8F2900", "8F2A00", "8F2B00", "8F2C00", "8F2D00", "BF2000",
    "BF2100", "BF2200", "B00A00", "B10A00", "8F3800", "8F3700", "9F367F",
};
// The control surface's required port: function 0, index 0.
constexpr std::int32_t kControlSurfaceFunction = 0;
constexpr std::int32_t kControlSurfaceIndex = 0;
} // namespace XQ36TestViewTexts

QZ_TEST_MODULE_CONTROLS_BEGIN
class LXQ36TestView : public LTestView
{
public:
    LXQ36TestView(LControl* parent, const String& name);
    ~LXQ36TestView() override;

    // On activation the fourteen messages to the control surface; then the page's own handling.
    void OnConditionsChanged(const RCPtr<LConditionsParam>& conditions) override;
    // The XQ36 engine.
    RCPtr<LTestEngine> CreateTestEngine() override;

    // Sends the activation messages to the control surface: the send's result, or the open's
    // failure (nothing sent).
    static QZRESULT SendActivationMessages();
};
QZ_TEST_MODULE_CONTROLS_END

} // namespace AQT2

extern template void CreateControlT<AQT2::LXQ36TestView>(RCPtr<IControl>&, IControl*,
                                                         const RCPtr<LControlDescriptor>&);

} // namespace QZ
