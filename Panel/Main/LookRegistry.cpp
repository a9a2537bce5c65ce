// The look table. Rows follow the order of registration; the names of one class stand together,
// and the plain containers of the skin (tab button and page holders, groups of hardware controls,
// panels) all make a plain panel.
#include "Panel/Main/LookRegistry.h"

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

namespace LookRegistry {

namespace {

// A variable template that holds, for each view or control class T, a pointer to the factory
// function instantiated for T. Each row can then name its class once instead of spelling out the
// instantiation. Because it is constexpr, a class whose CreateControlT<T> does not convert to
// QZ::ControlCreator fails to compile at its row, not at registration. The unnamed namespace keeps
// these pointers local to this file.
template <class T>
constexpr QZ::ControlCreator kCreator = &QZ::CreateControlT<T>;

} // namespace

// Row order is the registration order, and that order decides which class a repeated name gets.
// For example, "TestApp.HardwareControl.LED.Single" is first bound to
// LMidiCommunicatingTestModuleMultiLookLabel. Its later row with LMultiLookLabel is refused, so
// the skin still gets the former. Adding a row for a name that already appears changes nothing. To
// change a binding, edit the first row that carries that name. The array's bound is deduced from
// this initializer, because the header declares the array without one.
const LookRegistration kLookRegistrations[] = {
    {"TestApp.MultiStateLabel.TestLabel", kCreator<QZ::LFixedTestStatusMultiLookLabel<QZ::GenericTestStatusLabelTag>>},
    {"TestApp.MultiStateButton.TestAppStatusButton", kCreator<QZ::LMultiStateButton>},
    {"TestApp.SystemTestPage.TabControl", kCreator<QZ::LTabControl>},
    {"TestApp.UITestPage.TabControl", kCreator<QZ::LTabControl>},
    {"TestApp.Device.AudioTestView.InfoLabelTabControl", kCreator<QZ::LTabControl>},
    {"TestApp.DeviceTestPage.TabControl", kCreator<QZ::LTabControl>},
    {"TestApp.Device.AutomaticAudioQualityTestView.ConfigurationTabControl", kCreator<QZ::LTabControl>},
    {"TestApp.DiagnosticPage.TabControl", kCreator<QZ::LTabControl>},
    {"TestApp.CalibrationPage.TabControl", kCreator<QZ::LTabControl>},
    {"TestApp.UITestPage", kCreator<QZ::LUITestsView>},
    {"TestApp.TestResultLabel", kCreator<QZ::LMultiLookLabel>},
    {"TestApp.Multitouch.FollowFinger", kCreator<QZ::LMultiLookLabel>},
    {"TestApp.UI.MultiTouchFinger1", kCreator<QZ::LMultiLookLabel>},
    {"TestApp.MultiLookLabel.Arrow", kCreator<QZ::LMultiLookLabel>},
    {"TestApp.MultiLookLabel.Arrow.RightLeft", kCreator<QZ::LMultiLookLabel>},
    {"TestApp.MultiLookLabel.Arrow.DownUp", kCreator<QZ::LMultiLookLabel>},
    {"TestApp.DisplayTest", kCreator<QZ::LMultiLookLabel>},
    {"TestApp.HardwareControl.LED.Meter.XQ31", kCreator<QZ::LMultiLookLabel>},
    {"TestApp.UI.CTPTestView", kCreator<QZ::LCTPTestView>},
    {"TestApp.UI.DisplayView", kCreator<QZ::LDisplayTestView>},
    {"TestApp.UI.EncoderView", kCreator<QZ::LEncodersTestView>},
    {"TestApp.UI.LEDTest", kCreator<QZ::LLEDTestView>},
    {"TestApp.UI.PadTestView", kCreator<QZ::LPadsTestView>},
    {"TestApp.UI.TouchTestView", kCreator<QZ::LTouchTestView>},
    {"TestApp.UI.PotTestView", kCreator<QZ::LPotsTestView>},
    {"TestApp.UI.SwitchTestView", kCreator<QZ::LSwitchesTestView>},
    {"TestApp.UI.PlatterTestView", kCreator<QZ::LPlattersTestView>},
    {"TestApp.UI.WheelDisplayTestView", kCreator<QZ::LJogWheelDisplayTestView>},
    {"TestApp.ManualVerificationTest", kCreator<QZ::LManualVerificationTestPanel>},
    {"TestApp.TorqueManualVerificationTest", kCreator<QZ::LManualVerificationTestPanel>},
    {"TestApp.FollowFingerTest", kCreator<QZ::LFollowFingerTestView>},
    {"TestApp.MatchFingerTest", kCreator<QZ::LMatchFingerTestView>},
    {"TestApp.MidiMonitor", kCreator<QZ::LMidiMonitorPanel>},
    {"TestApp.DeviceTestPage", kCreator<QZ::LDeviceTestsView>},
    {"TestApp.Device.IOTestView", kCreator<QZ::LIOTestView>},
    {"TestApp.Device.USBBTestView", kCreator<LUSBBTestView>},
    {"TestApp.Device.MediaTestView", kCreator<QZ::LMediaTestView>},
    {"TestApp.SystemTestPage", kCreator<QZ::LSystemTestsView>},
    {"TestApp.System.MemoryTest", kCreator<QZ::LMemoryTestView>},
    {"TestApp.System.RTCTestView", kCreator<LRTCTestView>},
    {"TestApp.System.SupercapTestView", kCreator<LSuperCapTestView>},
    {"TestApp.System.SerialTestView", kCreator<QZ::LSerialTestView>},
    {"TestApp.System.MACTestView", kCreator<QZ::LMACTestView>},
    {"TestApp.System.VersionTestView", kCreator<QZ::LVersionsTestView>},
    {"TestApp.DeviceView", kCreator<QZ::LDeviceView>},
    {"TestApp.MainControl", kCreator<QZ::LMainControl>},
    {"TestApp.HardwareControl.Platter", kCreator<QZ::LAbsoluteControllerTestMultiLookLabel>},
    {"TestApp.HardwareControl.Pot", kCreator<QZ::LAbsoluteControllerTestMultiLookLabel>},
    {"TestApp.HardwareControl.Slider", kCreator<QZ::LAbsoluteControllerTestMultiLookLabel>},
    {"TestApp.HardwareControl.Button.SingleColorLED", kCreator<QZ::LMidiCommunicatingTestModuleMultiLookLabel>},
    {"TestApp.HardwareControl.Button.SingleColorLEDButton", kCreator<QZ::LMidiCommunicatingTestModuleMultiLookLabel>},
    {"TestApp.HardwareControl.Button.RGBButton", kCreator<QZ::LMidiCommunicatingTestModuleMultiLookLabel>},
    {"TestApp.HardwareControl.Button.Button", kCreator<QZ::LMidiCommunicatingTestModuleMultiLookLabel>},
    {"TestApp.HardwareControl.Button.BiColorLEDButton", kCreator<QZ::LMidiCommunicatingTestModuleMultiLookLabel>},
    {"TestApp.HardwareControl.LED.SingleColor", kCreator<QZ::LMidiCommunicatingTestModuleMultiLookLabel>},
    {"TestApp.HardwareControl.Touch", kCreator<QZ::LMidiCommunicatingTestModuleMultiLookLabel>},
    {"TestApp.HardwareControl.LED.Single", kCreator<QZ::LMidiCommunicatingTestModuleMultiLookLabel>},
    {"TestApp.HardwareControl.LED.Dual", kCreator<QZ::LMidiCommunicatingTestModuleMultiLookLabel>},
    {"TestApp.HardwareControl.LED.RGB", kCreator<QZ::LMidiCommunicatingTestModuleMultiLookLabel>},
    {"TestApp.HardwareControl.Button.NoLED", kCreator<QZ::LMidiCommunicatingTestModuleMultiLookLabel>},
    {"TestApp.LED.AudioChannelMeter", kCreator<QZ::LMidiCommunicatingTestModuleMultiLookLabel>},
    // Registered again under a look name bound above: the first binding stays.
    {"TestApp.HardwareControl.LED.Single", kCreator<QZ::LMultiLookLabel>},
    {"TestApp.HardwareControl.LED.RGB", kCreator<QZ::LMidiCommunicatingTestModuleMultiLookLabel>},
    {"TestApp.HardwareControl.Button.RGBButton", kCreator<QZ::LMidiCommunicatingTestModuleMultiLookLabel>},
    {"TestApp.HardwareControl.Pad", kCreator<QZ::LPadTestFsrNoAftertouchLabel>},
    {"TestApp.HardwareControl.Encoder", kCreator<QZ::LEncoderTestMultiLookLabel>},
    {"TestApp.Device.AutomaticAudioQualityTestView", kCreator<QZ::AQT2::LXQ36TestView>},
    {"TestApp.Device.AutomaticAudioQualityTestView.MessageBoxView", kCreator<QZ::AQT2::LAudioQualityTestMessageDialog>},
    {"TestApp.Device.AutomaticAudioQualityTestConfigurationView", kCreator<QZ::AQT2::LConfigurationView>},
    {"TestApp.Device.AutomaticAudioQualitySubTestPanel", kCreator<QZ::AQT2::LSubtestListView>},
    {"TestApp.Device.AutomaticAudioQualitySubtestView", kCreator<QZ::AQT2::LSubtestView>},
    {"TestApp.Device.AutomaticAudioQualityTestView.HardwareSetupView", kCreator<QZ::AQT2::LHardwareSetupView>},
    {"TestApp.Device.AutomaticAudioQualityTestView.HardwareSetupView.ControlsLabel", kCreator<QZ::LLabel>},
    {"TestApp.CVOutputSelectionPanel.POM7", kCreator<QZ::LOutputSelectPanel>},
    {"TestApp.SystemStatusPanel.VK20", kCreator<LSystemStatusPanel>},
    {"TestApp.VersionInfoPanel.PEL3", kCreator<QZ::LVersionInfoPanel>},
    {"TestApp.ShutdownPanel", kCreator<QZ::LShutdownPanel>},
    {"TestApp.DiagnosticPage", kCreator<QZ::LTabControlTestModuleView>},
    {"TestApp.CalibrationPage", kCreator<QZ::LTabControlTestModuleView>},
    {"TestApp.Diagnostic.AudioRoutingTestView", kCreator<QZ::LXQ36MultiDeviceAudioRoutingTestView>},
    {"TestApp.XQ31.AudioRoutingPanel.RoutingMatrixPanel", kCreator<QZ::LRoutingMatrixPanel>},
    {"TestApp.Diagnostic.GPIOTestView", kCreator<QZ::LGPIOTestView>},
    {"TestApp.Diagnostic.USBMuxControlView", kCreator<QZ::LUSBMuxControlView>},
    {"TestApp.Diagnostic.SystemInfoView", kCreator<QZ::VK20::LSystemInfoView>},
    {"TestApp.Calibration.RGBLEDsCalibrationView", kCreator<QZ::LRGBLEDCalibrationView>},
    // The plain containers.
    {"TestApp.AudioTestMonitor", kCreator<QZ::LPanel>},
    {"TestApp.UITestPage.TabControl.ButtonHolder", kCreator<QZ::LPanel>},
    {"TestApp.UITestPage.TabControl.PageHolder", kCreator<QZ::LPanel>},
    {"TestApp.Device.AudioTestView.InfoLabelTabControl.PageHolder", kCreator<QZ::LPanel>},
    {"TestApp.Device.AudioTestView.InfoLabelTabControl.ButtonHolder", kCreator<QZ::LPanel>},
    {"TestApp.DeviceTestPage.TabControl.ButtonHolder", kCreator<QZ::LPanel>},
    {"TestApp.DeviceTestPage.TabControl.PageHolder", kCreator<QZ::LPanel>},
    {"TestApp.TabControl.ButtonHolder", kCreator<QZ::LPanel>},
    {"TestApp.TabControl.PageHolder", kCreator<QZ::LPanel>},
    {"TestApp.ButtonGroup.BottomGroup", kCreator<QZ::LPanel>},
    {"TestApp.ButtonGroup.TopGroup", kCreator<QZ::LPanel>},
    {"TestApp.LEDGroup.MediaStatusGroup", kCreator<QZ::LPanel>},
    {"TestApp.LEDGroup.PitchBendGroup", kCreator<QZ::LPanel>},
    {"TestApp.SystemTestPage.TabControl.ButtonHolder", kCreator<QZ::LPanel>},
    {"TestApp.SystemTestPage.TabControl.PageHolder", kCreator<QZ::LPanel>},
    {"Framework.ProgressBar.ActiveOverlay", kCreator<QZ::LPanel>},
    {"TestApp.System.RTCTestView.SetTimePanel", kCreator<QZ::LPanel>},
    {"TestApp.System.RTCTestView.SetDatePanel", kCreator<QZ::LPanel>},
    {"TestApp.UI.LEDTest.TarvoLEDs", kCreator<QZ::LPanel>},
    {"TestApp.ButtonGroup.TarvoGroup", kCreator<QZ::LPanel>},
    {"TestApp.ButtonGroup.TopLeftGroup", kCreator<QZ::LPanel>},
    {"TestApp.ButtonGroup.TopRightGroup", kCreator<QZ::LPanel>},
    {"TestApp.ButtonGroup.FunctionGroup", kCreator<QZ::LPanel>},
    {"TestApp.ButtonGroup.BottomRightGroup", kCreator<QZ::LPanel>},
    {"TestApp.ButtonGroup.TransportGroup", kCreator<QZ::LPanel>},
    {"TestApp.ButtonGroup.NavigationButtonGroup", kCreator<QZ::LPanel>},
    {"TestApp.ButtonGroup.KeypadGroup", kCreator<QZ::LPanel>},
    {"TestApp.Panel.PotsPanel", kCreator<QZ::LPanel>},
    {"TestApp.HardwareControl.PadGroup", kCreator<QZ::LPanel>},
    {"TestApp.LEDGroup.AudioMeters", kCreator<QZ::LPanel>},
    {"TestApp.Panel.TouchControlsPanel", kCreator<QZ::LPanel>},
    {"TestApp.Device.AutomaticAudioQualityTestView.ConfigurationTabControl.ButtonHolder", kCreator<QZ::LPanel>},
    {"TestApp.Device.AutomaticAudioQualityTestView.ConfigurationTabControl.PageHolder", kCreator<QZ::LPanel>},
    {"TestApp.ButtonGroup.FootSwitchGroup", kCreator<QZ::LPanel>},
    {"TestApp.DiagnosticPage.TabControl.ButtonHolder", kCreator<QZ::LPanel>},
    {"TestApp.DiagnosticPage.TabControl.PageHolder", kCreator<QZ::LPanel>},
    {"TestApp.XQ31.AudioRoutingPanel", kCreator<QZ::LPanel>},
    {"TestApp.XQ31.AudioRoutingPanel.InputsHeader", kCreator<QZ::LPanel>},
    {"TestApp.XQ31.AudioRoutingPanel.OutputsHeader", kCreator<QZ::LPanel>},
    {"TestApp.HardwareControl.TopLeftButtonGroup", kCreator<QZ::LPanel>},
    {"TestApp.HardwareControl.TopRightButtonGroup", kCreator<QZ::LPanel>},
    {"TestApp.HardwareControl.PlayerButtonGroup", kCreator<QZ::LPanel>},
    {"TestApp.HardwareControl.MixerGlobalButtonGroup", kCreator<QZ::LPanel>},
    {"TestApp.HardwareControl.MixerChannelButtonGroup", kCreator<QZ::LPanel>},
    {"TestApp.HardwareControl.FrontPanelButtonGroup", kCreator<QZ::LPanel>},
    {"TestApp.HardwareControl.TopLeftEncoderGroup", kCreator<QZ::LPanel>},
    {"TestApp.HardwareControl.TopRightEncoderGroup", kCreator<QZ::LPanel>},
    {"TestApp.HardwareControl.MixerGlobalEncoderGroup", kCreator<QZ::LPanel>},
    {"TestApp.HardwareControl.PlayerEncoderGroup", kCreator<QZ::LPanel>},
    {"TestApp.HardwareControl.TopLeftPotGroup", kCreator<QZ::LPanel>},
    {"TestApp.HardwareControl.TopRightPotGroup", kCreator<QZ::LPanel>},
    {"TestApp.HardwareControl.PlayerPotGroup", kCreator<QZ::LPanel>},
    {"TestApp.HardwareControl.MixerGlobalPotGroup", kCreator<QZ::LPanel>},
    {"TestApp.HardwareControl.MixerChannelPotGroup", kCreator<QZ::LPanel>},
    {"TestApp.HardwareControl.topLeftLEDGroup", kCreator<QZ::LPanel>},
    {"TestApp.HardwareControl.TopRightLEDGroup", kCreator<QZ::LPanel>},
    {"TestApp.HardwareControl.FXLEDGroup", kCreator<QZ::LPanel>},
    {"TestApp.HardwareControl.PlayerLEDGroup", kCreator<QZ::LPanel>},
    {"TestApp.HardwareControl.MixerGlobalLEDGroup", kCreator<QZ::LPanel>},
    {"TestApp.HardwareControl.MixerChannelLEDGroup", kCreator<QZ::LPanel>},
    {"TestApp.HardwareControl.TopLeftTouchGroup", kCreator<QZ::LPanel>},
    {"TestApp.HardwareControl.TopRightTouchGroup", kCreator<QZ::LPanel>},
    {"TestApp.HardwareControl.FXOLEDGroup", kCreator<QZ::LPanel>},
    {"TestApp.CalibrationPage.TabControl.ButtonHolder", kCreator<QZ::LPanel>},
    {"TestApp.CalibrationPage.TabControl.PageHolder", kCreator<QZ::LPanel>},
    {"TestApp.HardwareControl.RGBLEDCalibrationGroup", kCreator<QZ::LPanel>},
    // Registered again under plain-container names bound above: the first binding stays.
    {"TestApp.TabControl.ButtonHolder", kCreator<QZ::LPanel>},
    {"TestApp.TabControl.PageHolder", kCreator<QZ::LPanel>},
    {"TestApp.System.FanTestView", kCreator<QZ::LFanTestView>},
};

// The count is computed here because only this file sees the array's complete type. In the header
// the bound is unknown, so sizeof cannot be taken there. Its initializer is a sizeof expression, a
// constant, so the value is fixed before any dynamic initialization in other files can read it. It
// counts rows, repeated names included, so it is the number of RegisterCreator calls made, not the
// number of distinct looks.
const std::size_t kLookRegistrationCount = sizeof kLookRegistrations / sizeof kLookRegistrations[0];

// Makes one RegisterCreator call per row, front to back, and ignores its result, so a refused
// repeat leaves no trace. Because the factory keeps a key's first registration, calling this a
// second time on the same factory binds nothing new. Every name is then already taken, and every
// earlier binding stays as it was.
void RegisterLooks(QZ::LControlFactory& factory)
{
    // The range-for walks the array through its known bound, so it reaches every row without
    // reading kLookRegistrationCount. For each row it builds a QZ::String key from the row's name,
    // which points at a string literal that lives for the whole run.
    for (const LookRegistration& row : kLookRegistrations)
        factory.RegisterCreator(QZ::String(row.lookName), row.creator);
}

} // namespace LookRegistry
