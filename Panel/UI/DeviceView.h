#pragma once
// QZ::LDeviceView: the view of the unit under test, the main control's child "viewDevice". It is
// the board's device view (VK20TestAppDeviceView.h), whose tab control holds the unit's pages, and
// the device module of the views' parameter tree: its pages "ui", "device" and "system" are the
// three group modules below it and its only child test modules ("diagnostic" takes no part in the
// unit's result or a full reset). On top of its bases it
//   - checks the unit's three MIDI ports, (0, 0) the control surface, (1, 0) and (1, 1), about
//     once a second on the idle ticks (timed on the application's millisecond counter);
//   - points the MIDI monitors of the six control-surface groups at the control surface's input;
//   - sets the movement threshold of the platters page's rotation labels to 1000;
//   - hands the routing page ("audioRoutingTest" on "diagnostic") the unit's routing configuration;
//   - gives the reset button its meaning: on a control-surface page a press resets the failed
//     controls and a short hold the whole group; on another page a press resets that page; a long
//     hold resets the whole unit;
//   - injects Return into its root window on its first and eleventh idle call, once per program;
//   - makes the serial-number test ready for the scan exactly while the unit's result is passed.
// The pages it sets up are found by name through the group interfaces and reached through
// DeviceViewBindings.h; a page that is missing or of another class is skipped.
// Message thread only.

#include "DeviceControl/GeneratedCode/Engine/Inc/ModuleInterfaces.h"
#include "Panel/Engine/TestAppCommon/MidiDeviceStatusChecker.h"
#include "Panel/Engine/TestAppCommon/MultiDeviceAudioRoutingTestConfiguration.h"
#include "Panel/UI/VK20Common/VK20TestAppDeviceView.h"

#include <cstdint>

namespace QZ {

namespace DeviceViewTexts {
constexpr const char* kSourcePath = "Panel/UI/DeviceView";
constexpr int kLineResetNoSelectedPage = 147;
constexpr int kLineResetNoInnerTabControl = 150;
constexpr int kLineResetNoInnerModule = 153;
constexpr int kLineHoldNoSelectedPage = 175;
constexpr int kLineHoldNoInnerTabControl = 178;
constexpr int kLineHoldNoInnerPage = 181;
constexpr int kLineEmptyPortName = 210;
constexpr const char* kTraceSendingKey = "LDeviceView::ProcessIdle Sending Key: %s";
constexpr const char* kTraceResetPressed = "LDeviceView::ProcessResetPressed";
constexpr const char* kTraceResetFailedSubtests = "LDeviceView::ProcessResetPressed calling ResetFailedSubtests()";
constexpr const char* kTraceResetTest = "LDeviceView::ProcessResetPressed calling ResetTest()";
constexpr const char* kTraceHoldShort = "LDeviceView::ProcessResetHoldShort";
constexpr const char* kTraceHoldLong = "LDeviceView::ProcessResetHoldLong";
constexpr const char* kUIPage = "ui";
constexpr const char* kDevicePage = "device";
constexpr const char* kSystemPage = "system";
constexpr const char* kDiagnosticPage = "diagnostic";
constexpr const char* kRoutingPage = "audioRoutingTest";
constexpr std::uint32_t kStatusCheckIntervalMs = 1000; // a check once more than 999 ms have passed
constexpr std::uint32_t kMonitorRows = 16;
constexpr std::int32_t kPlatterMovementThreshold = 1000;
constexpr std::uint32_t kPlatterLabelCount = 4;
constexpr std::uint32_t kReturnVirtualKey = 13;
constexpr std::uint32_t kSecondKeyIdleCall = 10;
// The required MIDI ports watched, as (function, index): the control surface first.
constexpr std::int32_t kWatchedPorts[3][2] = {{0, 0}, {1, 0}, {1, 1}};
} // namespace DeviceViewTexts

QZ_TEST_MODULE_CONTROLS_BEGIN
class LDeviceView : public LVK20TestAppDeviceView, public IDevice
{
public:
    LDeviceView(LControl* parent, const String& name);
    ~LDeviceView() override;

    // The board device view's Initialize, then the MIDI status checker, the monitors, the platter
    // labels and the routing page.
    QZRESULT Initialize() override;
    // The status check, the key injection, then the board device view's idle work.
    void ProcessIdle() override;

    // --- test module view ---
    // The modules of "ui", "device" and "system", in that order.
    void GetChildTestModules(RCPtrArray<ITestModule>& list) override;
    // The tab view's handling, then the serial test's readiness.
    void OnChildTestResult(const RCPtr<ITestModule>& child) override;

    // --- reset gestures ---
    void ProcessResetPressed() override;
    void ProcessResetHoldShort() override;
    void ProcessResetHoldLong() override;

    // --- the device module ---
    RCPtr<IUITests> GetUITests() override;
    RCPtr<IDeviceTests> GetDeviceTests() override;
    RCPtr<ISystemTests> GetSystemTests() override;
    using IDevice::GetDeviceTests;
    using IDevice::GetSystemTests;
    using IDevice::GetUITests;

    // The unit's routing configuration: the generator, the unit's audio device and the USB audio
    // gadget; 5 sources, 6 destinations, 44100 Hz.
    static MultiDeviceAudioRoutingTestConfiguration BuildAudioRoutingConfiguration();
    // Whether the module is one of the six control-surface test groups.
    static bool IsControlSurfaceTest(ITestModule* module);
    // A new program run for the key injection (the two Return presses happen once per program).
    static void RestartKeyInjection();

    const RCPtr<LMidiDeviceStatusChecker>& GetMidiDeviceStatusChecker() const { return mMidiDeviceStatusCheckerRCPtr; }

private:
    void BindMidiMonitors();
    static void BindMidiMonitor(LParameterizedModule* group, const StringT<char, unsigned short>& portName);
    void SetPlatterMovementThresholds();
    void ConfigureAudioRoutingTest();
    void InjectReturnKey();

    std::uint32_t mLastStatusCheck = 0;
    RCPtr<LMidiDeviceStatusChecker> mMidiDeviceStatusCheckerRCPtr;
};
QZ_TEST_MODULE_CONTROLS_END

extern template void CreateControlT<LDeviceView>(RCPtr<IControl>&, IControl*, const RCPtr<LControlDescriptor>&);

} // namespace QZ
