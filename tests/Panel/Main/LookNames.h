/*
 * Lists, in code, which control class each look name must make, so tests can check the program's
 * look table against it. Makes<T> binds a name to the address of QZ::CreateControlT<T> and to
 * IsExactly<T>; a test can then compare the table's creator for that name by pointer equality and
 * check that the control it builds is exactly T. Waiting gives an entry with a class name in place
 * of both checks. ExpectedLooks builds a new vector on each call: single entries first, then
 * groups of names that share one class, appended in loops. The constants give the sizes a test can
 * hold that vector and the table to.
 */
#pragma once
// The program's look names as the product lists them, each with the class it must make, for the
// look table's tests (typed from the list, not read back from the table).

#include "Panel/UI/DeviceView.h"
#include "Panel/UI/DriverCommon/MainControl.h"
#include "Panel/UI/GPIOTestView.h"
#include "Panel/UI/TestAppCommon/AQT2ConfigurationView.h"
#include "Panel/UI/TestAppCommon/AQT2HardwareSetupView.h"
#include "Panel/UI/TestAppCommon/AQT2MessageDialog.h"
#include "Panel/UI/TestAppCommon/AQT2SubtestListView.h"
#include "Panel/UI/TestAppCommon/AQT2SubtestView.h"
#include "Panel/UI/TestAppCommon/AQT2XQ36TestView.h"
#include "Panel/UI/TestAppCommon/AbsoluteControllerTestMultiLookLabel.h"
#include "Panel/UI/TestAppCommon/EncoderTestMultiLookLabel.h"
#include "Panel/UI/TestAppCommon/LEDTestView.h"
#include "Panel/UI/TestAppCommon/ManualVerificationTestPanel.h"
#include "Panel/UI/TestAppCommon/MidiCommunicatingTestModuleMultiLookLabel.h"
#include "Panel/UI/TestAppCommon/MidiMonitorPanel.h"
#include "Panel/UI/TestAppCommon/MidiTestSequenceViews.h"
#include "Panel/UI/TestAppCommon/MultiDeviceAudioRoutingTestView.h"
#include "Panel/UI/TestAppCommon/MultiLookLabel.h"
#include "Panel/UI/TestAppCommon/OutputSelectPanel.h"
#include "Panel/UI/TestAppCommon/PadTestFsrNoAftertouchLabel.h"
#include "Panel/UI/TestAppCommon/RGBLEDCalibrationView.h"
#include "Panel/UI/TestAppCommon/RoutingMatrixPanel.h"
#include "Panel/UI/TestAppCommon/SerialTestView.h"
#include "Panel/UI/TestAppCommon/TabControlTestModuleView.h"
#include "Panel/UI/TestAppCommon/TestPageViews.h"
#include "Panel/UI/TestAppCommon/TestSequenceViews.h"
#include "Panel/UI/TestAppCommon/TestStatusMultiLookLabel.h"
#include "Panel/UI/TestAppCommon/VersionsTestView.h"
#include "Panel/UI/VK20Common/CTPTestView.h"
#include "Panel/UI/VK20Common/DisplayTestView.h"
#include "Panel/UI/VK20Common/FollowFingerTestView.h"
#include "Panel/UI/VK20Common/JogWheelDisplayTestView.h"
#include "Panel/UI/VK20Common/MACTestView.h"
#include "Panel/UI/VK20Common/MatchFingerTestView.h"
#include "Panel/UI/VK20Common/MemoryTestView.h"
#include "Panel/UI/VK20Common/RTCTestView.h"
#include "Panel/UI/VK20Common/SuperCapTestView.h"
#include "Panel/UI/VK20Common/SystemInfoView.h"
#include "Panel/UI/VK20Common/SystemStatusPanel.h"
#include "Panel/UI/VK20Common/USBBTestView.h"
#include "Panel/UI/VK20Common/USBMuxControlView.h"
#include "Panel/UI/VK20Common/VK20TestAppDeviceView.h"
#include "Panel/UI/VK20Common/VersionInfoPanel.h"
#include "QZFramework/Controls/Label.h"
#include "QZFramework/Controls/MultiStateButton.h"
#include "QZFramework/Controls/Panel.h"
#include "QZFramework/Controls/TabControl.h"

#include <cstddef>
#include <typeinfo>
#include <vector>

namespace LookNames {

using QZ::ControlCreator;

// Each distinct T names one specialization of CreateControlT, and so one function address; two
// calls with the same T return equal pointers, which lets a test compare a table's creator with
// this one by ==.
template <class T>
inline ControlCreator CreatorOf()
{
    return &QZ::CreateControlT<T>;
}

// One look name with the creator of the class it must make and a check that a control is exactly of
// that class; a class still being written elsewhere has neither yet and is waiting (its name is
// listed, its binding checked once it lands).
struct ExpectedLook
{
    // The dotted name as the list spells it; every entry here points at a string literal, so the
    // pointer stays valid for the program's life.
    const char* lookName;
    // Null for a waiting entry; otherwise the same pointer CreatorOf<T> returns for the class.
    ControlCreator creator;
    // Null for a waiting entry, like creator; a caller has to test for null before calling through
    // it.
    bool (*isClass)(const QZ::LControl& control);
    // nullptr for every Makes entry and the class's name for a Waiting one, so this field alone
    // tells the two kinds apart.
    const char* waitingFor;
};

// Compares typeid equality rather than casting, so a control whose class derives from T does not
// count as T: a name bound to a subclass reads as the wrong class.
template <class T>
bool IsExactly(const QZ::LControl& control)
{
    return typeid(control) == typeid(T);
}

// Fills every field but waitingFor from the one T, so the creator and the class check always agree
// about which class a name must make.
template <class T>
inline ExpectedLook Makes(const char* lookName)
{
    return {lookName, CreatorOf<T>(), &IsExactly<T>, nullptr};
}
// The class's name is only carried as text; with creator and isClass null, no check is made
// against the table's binding until the entry becomes a Makes one.
inline ExpectedLook Waiting(const char* lookName, const char* className)
{
    return {lookName, nullptr, nullptr, className};
}

// The 149 look names, each with its class.
inline std::vector<ExpectedLook> ExpectedLooks()
{
    // Fifty-three names, each written out with its class; two classes appear twice here
    // (LManualVerificationTestPanel and LTabControlTestModuleView), since entries are per name,
    // not per class.
    std::vector<ExpectedLook> looks = {
        Makes<QZ::LFixedTestStatusMultiLookLabel<QZ::GenericTestStatusLabelTag>>("TestApp.MultiStateLabel.TestLabel"),
        Makes<QZ::LMultiStateButton>("TestApp.MultiStateButton.TestAppStatusButton"),
        Makes<QZ::LUITestsView>("TestApp.UITestPage"),
        Makes<QZ::LCTPTestView>("TestApp.UI.CTPTestView"),
        Makes<QZ::LDisplayTestView>("TestApp.UI.DisplayView"),
        Makes<QZ::LMidiTestSequenceView<IEncodersTest>>("TestApp.UI.EncoderView"),
        Makes<QZ::LLEDTestView>("TestApp.UI.LEDTest"),
        Makes<QZ::LMidiTestSequenceView<IPadsTest>>("TestApp.UI.PadTestView"),
        Makes<QZ::LMidiTestSequenceView<ITouchTest>>("TestApp.UI.TouchTestView"),
        Makes<QZ::LMidiTestSequenceView<IPotsTest>>("TestApp.UI.PotTestView"),
        Makes<QZ::LMidiTestSequenceView<ISwitchesTest>>("TestApp.UI.SwitchTestView"),
        Makes<QZ::LMidiTestSequenceView<IPlattersTest>>("TestApp.UI.PlatterTestView"),
        Makes<QZ::LJogWheelDisplayTestView>("TestApp.UI.WheelDisplayTestView"),
        Makes<QZ::LManualVerificationTestPanel>("TestApp.ManualVerificationTest"),
        Makes<QZ::LManualVerificationTestPanel>("TestApp.TorqueManualVerificationTest"),
        Makes<QZ::LFollowFingerTestView>("TestApp.FollowFingerTest"),
        Makes<QZ::LMatchFingerTestView>("TestApp.MatchFingerTest"),
        Makes<QZ::LMidiMonitorPanel>("TestApp.MidiMonitor"),
        Makes<QZ::LDeviceTestsView>("TestApp.DeviceTestPage"),
        Makes<QZ::LTestSequenceView<IIOTests>>("TestApp.Device.IOTestView"),
        Makes<LUSBBTestView>("TestApp.Device.USBBTestView"),
        Makes<QZ::LTestSequenceView<IMediaTests>>("TestApp.Device.MediaTestView"),
        Makes<QZ::LSystemTestsView>("TestApp.SystemTestPage"),
        Makes<QZ::LTestSequenceView<IMemoryTest>>("TestApp.System.MemoryTest"),
        Makes<LRTCTestView>("TestApp.System.RTCTestView"),
        Makes<LSuperCapTestView>("TestApp.System.SupercapTestView"),
        Makes<QZ::LSerialTestView>("TestApp.System.SerialTestView"),
        Makes<QZ::LMACTestView>("TestApp.System.MACTestView"),
        Makes<QZ::LVersionsTestView>("TestApp.System.VersionTestView"),
        Makes<QZ::LDeviceView>("TestApp.DeviceView"),
        Makes<QZ::LMainControl>("TestApp.MainControl"),
        Makes<QZ::LPadTestFsrNoAftertouchLabel>("TestApp.HardwareControl.Pad"),
        Makes<QZ::LEncoderTestMultiLookLabel>("TestApp.HardwareControl.Encoder"),
        Makes<QZ::AQT2::LXQ36TestView>("TestApp.Device.AutomaticAudioQualityTestView"),
        Makes<QZ::AQT2::LAudioQualityTestMessageDialog>("TestApp.Device.AutomaticAudioQualityTestView.MessageBoxView"),
        Makes<QZ::AQT2::LConfigurationView>("TestApp.Device.AutomaticAudioQualityTestConfigurationView"),
        Makes<QZ::AQT2::LSubtestListView>("TestApp.Device.AutomaticAudioQualitySubTestPanel"),
        Makes<QZ::AQT2::LSubtestView>("TestApp.Device.AutomaticAudioQualitySubtestView"),
        Makes<QZ::AQT2::LHardwareSetupView>("TestApp.Device.AutomaticAudioQualityTestView.HardwareSetupView"),
        Makes<QZ::LLabel>("TestApp.Device.AutomaticAudioQualityTestView.HardwareSetupView.ControlsLabel"),
        Makes<QZ::LOutputSelectPanel>("TestApp.CVOutputSelectionPanel.POM7"),
        Makes<LSystemStatusPanel>("TestApp.SystemStatusPanel.VK20"),
        Makes<QZ::LVersionInfoPanel>("TestApp.VersionInfoPanel.PEL3"),
        Makes<QZ::LShutdownPanel>("TestApp.ShutdownPanel"),
        Makes<QZ::LTabControlTestModuleView>("TestApp.DiagnosticPage"),
        Makes<QZ::LTabControlTestModuleView>("TestApp.CalibrationPage"),
        Makes<QZ::LXQ36MultiDeviceAudioRoutingTestView>("TestApp.Diagnostic.AudioRoutingTestView"),
        Makes<QZ::LRoutingMatrixPanel>("TestApp.XQ31.AudioRoutingPanel.RoutingMatrixPanel"),
        Makes<QZ::LGPIOTestView>("TestApp.Diagnostic.GPIOTestView"),
        Makes<QZ::LUSBMuxControlView>("TestApp.Diagnostic.USBMuxControlView"),
        Makes<QZ::VK20::LSystemInfoView>("TestApp.Diagnostic.SystemInfoView"),
        Makes<QZ::LRGBLEDCalibrationView>("TestApp.Calibration.RGBLEDsCalibrationView"),
        Makes<QZ::LTestSequenceView<IFanTest>>("TestApp.System.FanTestView"),
    };
    // Seven tab control names, all made as QZ::LTabControl.
    for (const char* name :
         {"TestApp.SystemTestPage.TabControl", "TestApp.UITestPage.TabControl",
          "TestApp.Device.AudioTestView.InfoLabelTabControl", "TestApp.DeviceTestPage.TabControl",
          "TestApp.Device.AutomaticAudioQualityTestView.ConfigurationTabControl", "TestApp.DiagnosticPage.TabControl",
          "TestApp.CalibrationPage.TabControl"})
        looks.push_back(Makes<QZ::LTabControl>(name));
    // Eight names made as QZ::LMultiLookLabel.
    for (const char* name :
         {"TestApp.TestResultLabel", "TestApp.Multitouch.FollowFinger", "TestApp.UI.MultiTouchFinger1",
          "TestApp.MultiLookLabel.Arrow", "TestApp.MultiLookLabel.Arrow.RightLeft", "TestApp.MultiLookLabel.Arrow.DownUp",
          "TestApp.DisplayTest", "TestApp.HardwareControl.LED.Meter.XQ31"})
        looks.push_back(Makes<QZ::LMultiLookLabel>(name));
    // Three names made as QZ::LAbsoluteControllerTestMultiLookLabel.
    for (const char* name :
         {"TestApp.HardwareControl.Platter", "TestApp.HardwareControl.Pot", "TestApp.HardwareControl.Slider"})
        looks.push_back(Makes<QZ::LAbsoluteControllerTestMultiLookLabel>(name));
    // Twelve hardware control names made as QZ::LMidiCommunicatingTestModuleMultiLookLabel.
    for (const char* name :
         {"TestApp.HardwareControl.Button.SingleColorLED", "TestApp.HardwareControl.Button.SingleColorLEDButton",
          "TestApp.HardwareControl.Button.RGBButton", "TestApp.HardwareControl.Button.Button",
          "TestApp.HardwareControl.Button.BiColorLEDButton", "TestApp.HardwareControl.LED.SingleColor",
          "TestApp.HardwareControl.Touch", "TestApp.HardwareControl.LED.Single", "TestApp.HardwareControl.LED.Dual",
          "TestApp.HardwareControl.LED.RGB", "TestApp.HardwareControl.Button.NoLED", "TestApp.LED.AudioChannelMeter"})
        looks.push_back(Makes<QZ::LMidiCommunicatingTestModuleMultiLookLabel>(name));
    // The sixty-six plain panel names, the size kPlainPanelNameCount states; a name added to or
    // removed from this list has to change that constant too.
    for (const char* name : {
             "TestApp.AudioTestMonitor",
             "TestApp.UITestPage.TabControl.ButtonHolder",
             "TestApp.UITestPage.TabControl.PageHolder",
             "TestApp.Device.AudioTestView.InfoLabelTabControl.PageHolder",
             "TestApp.Device.AudioTestView.InfoLabelTabControl.ButtonHolder",
             "TestApp.DeviceTestPage.TabControl.ButtonHolder",
             "TestApp.DeviceTestPage.TabControl.PageHolder",
             "TestApp.TabControl.ButtonHolder",
             "TestApp.TabControl.PageHolder",
             "TestApp.ButtonGroup.BottomGroup",
             "TestApp.ButtonGroup.TopGroup",
             "TestApp.LEDGroup.MediaStatusGroup",
             "TestApp.LEDGroup.PitchBendGroup",
             "TestApp.SystemTestPage.TabControl.ButtonHolder",
             "TestApp.SystemTestPage.TabControl.PageHolder",
             "Framework.ProgressBar.ActiveOverlay",
             "TestApp.System.RTCTestView.SetTimePanel",
             "TestApp.System.RTCTestView.SetDatePanel",
             "TestApp.UI.LEDTest.TarvoLEDs",
             "TestApp.ButtonGroup.TarvoGroup",
             "TestApp.ButtonGroup.TopLeftGroup",
             "TestApp.ButtonGroup.TopRightGroup",
             "TestApp.ButtonGroup.FunctionGroup",
             "TestApp.ButtonGroup.BottomRightGroup",
             "TestApp.ButtonGroup.TransportGroup",
             "TestApp.ButtonGroup.NavigationButtonGroup",
             "TestApp.ButtonGroup.KeypadGroup",
             "TestApp.Panel.PotsPanel",
             "TestApp.HardwareControl.PadGroup",
             "TestApp.LEDGroup.AudioMeters",
             "TestApp.Panel.TouchControlsPanel",
             "TestApp.Device.AutomaticAudioQualityTestView.ConfigurationTabControl.ButtonHolder",
             "TestApp.Device.AutomaticAudioQualityTestView.ConfigurationTabControl.PageHolder",
             "TestApp.ButtonGroup.FootSwitchGroup",
             "TestApp.DiagnosticPage.TabControl.ButtonHolder",
             "TestApp.DiagnosticPage.TabControl.PageHolder",
             "TestApp.XQ31.AudioRoutingPanel",
             "TestApp.XQ31.AudioRoutingPanel.InputsHeader",
             "TestApp.XQ31.AudioRoutingPanel.OutputsHeader",
             "TestApp.HardwareControl.TopLeftButtonGroup",
             "TestApp.HardwareControl.TopRightButtonGroup",
             "TestApp.HardwareControl.PlayerButtonGroup",
             "TestApp.HardwareControl.MixerGlobalButtonGroup",
             "TestApp.HardwareControl.MixerChannelButtonGroup",
             "TestApp.HardwareControl.FrontPanelButtonGroup",
             "TestApp.HardwareControl.TopLeftEncoderGroup",
             "TestApp.HardwareControl.TopRightEncoderGroup",
             "TestApp.HardwareControl.MixerGlobalEncoderGroup",
             "TestApp.HardwareControl.PlayerEncoderGroup",
             "TestApp.HardwareControl.TopLeftPotGroup",
             "TestApp.HardwareControl.TopRightPotGroup",
             "TestApp.HardwareControl.PlayerPotGroup",
             "TestApp.HardwareControl.MixerGlobalPotGroup",
             "TestApp.HardwareControl.MixerChannelPotGroup",
             "TestApp.HardwareControl.topLeftLEDGroup",
             "TestApp.HardwareControl.TopRightLEDGroup",
             "TestApp.HardwareControl.FXLEDGroup",
             "TestApp.HardwareControl.PlayerLEDGroup",
             "TestApp.HardwareControl.MixerGlobalLEDGroup",
             "TestApp.HardwareControl.MixerChannelLEDGroup",
             "TestApp.HardwareControl.TopLeftTouchGroup",
             "TestApp.HardwareControl.TopRightTouchGroup",
             "TestApp.HardwareControl.FXOLEDGroup",
             "TestApp.CalibrationPage.TabControl.ButtonHolder",
             "TestApp.CalibrationPage.TabControl.PageHolder",
             "TestApp.HardwareControl.RGBLEDCalibrationGroup",
         })
        looks.push_back(Makes<QZ::LPanel>(name));
    // 53 single entries plus 7 + 8 + 3 + 12 + 66 from the loops gives 149, the value of
    // kLookNameCount, so the two must be changed together.
    return looks;
}

// The number of entries ExpectedLooks returns, with one entry per name.
constexpr std::size_t kLookNameCount = 149;
// The number of names in the QZ::LPanel loop alone.
constexpr std::size_t kPlainPanelNameCount = 66;
// A count kept apart from kLookNameCount: 154, which this list does not produce, since
// ExpectedLooks yields 149 entries.
constexpr std::size_t kRegistrationCount = 154;

} // namespace LookNames
