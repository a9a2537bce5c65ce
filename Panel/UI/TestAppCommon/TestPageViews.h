#pragma once
// The three pages that group the unit's tests, each a tab-control test view whose tabs hold the
// test views and at the same time the view side of one group module of the parameter model:
//   QZ::LDeviceTestsView ("TestApp.DeviceTestPage", IDeviceTests): IO, USB-B, media, audio quality;
//   QZ::LSystemTestsView ("TestApp.SystemTestPage", ISystemTests): memory, clock, super-capacitor,
//                        fan, versions, MAC address, serial numbers;
//   QZ::LUITestsView     ("TestApp.UITestPage", IUITests): every control and display of the control
//                        surface.
// The model reaches each child module through the interface's accessors, and every accessor answers
// the view on the tab of its name (GetTabPage: empty, asserted, when the tab is missing or holds
// another kind of view), so the module tree is made of the views themselves. Only the accessors
// answer after creation (they need the tab control). The system page leaves the serial-number
// page out of its own result: that page is offered only once everything else passed. Everything
// else is the tab-control test view's. Message thread only.

#include "DeviceControl/GeneratedCode/Engine/Inc/ModuleInterfaces.h"
#include "Panel/UI/TestAppCommon/TabControlTestModuleView.h"

namespace QZ {

namespace TestPageViewsTexts {
constexpr const char* kIOTest = "ioTest";
constexpr const char* kUSBBTest = "usbbTest";
constexpr const char* kMediaTest = "mediaTest";
constexpr const char* kAudioQualityTest = "audioQualityTest";
constexpr const char* kMemoryTest = "memoryTest";
constexpr const char* kRTCTest = "rtcTest";
constexpr const char* kSuperCapTest = "supercapTest";
constexpr const char* kFanTest = "fanTest";
constexpr const char* kVersionTest = "versionTest";
constexpr const char* kMACTest = "macTest";
constexpr const char* kSerialTest = "serialTest";
constexpr const char* kSwitchTest = "switchTest";
constexpr const char* kEncoderTest = "encoderTest";
constexpr const char* kPotTest = "potTest";
constexpr const char* kPadTest = "padTest";
constexpr const char* kTouchTest = "touchTest";
constexpr const char* kLEDTest = "ledTest";
constexpr const char* kDisplayTest = "displayTest";
constexpr const char* kCTPTest = "ctpTest";
constexpr const char* kWheelDisplayTest = "wheelDisplayTest";
constexpr const char* kPlatterTest = "platterTest";
} // namespace TestPageViewsTexts

QZ_TEST_MODULE_CONTROLS_BEGIN
class LDeviceTestsView : public LTabControlTestModuleView, public IDeviceTests
{
public:
    LDeviceTestsView(LControl* parent, const String& name);
    ~LDeviceTestsView() override;

    RCPtr<IIOTests> GetIOTests() override;
    RCPtr<IUSBBTest> GetUSBBTest() override;
    RCPtr<IMediaTests> GetMediaTests() override;
    RCPtr<IAudioQualityTest2> GetAudioQualityTest2() override;
};

class LSystemTestsView : public LTabControlTestModuleView, public ISystemTests
{
public:
    LSystemTestsView(LControl* parent, const String& name);
    ~LSystemTestsView() override;

    // The combination of every page's result but the serial-number page's (the page stays a child
    // module: its tab button shows its result and the move to the next incomplete tab counts it).
    TestResult GetTestResult() override;

    RCPtr<IMemoryTest> GetMemoryTest() override;
    RCPtr<IRTCTest> GetRTCTest() override;
    RCPtr<ISuperCapTest> GetSuperCapTest() override;
    RCPtr<IFanTest> GetFanTest() override;
    RCPtr<IVersionTest> GetVersionTest() override;
    RCPtr<IMACTest> GetMACTest() override;
    RCPtr<ISerialTest> GetSerialTest() override;
};

class LUITestsView : public LTabControlTestModuleView, public IUITests
{
public:
    LUITestsView(LControl* parent, const String& name);
    ~LUITestsView() override;

    RCPtr<ISwitchesTest> GetSwitchesTest() override;
    RCPtr<IEncodersTest> GetEncodersTest() override;
    RCPtr<IPotsTest> GetPotsTest() override;
    RCPtr<IPadsTest> GetPadsTest() override;
    RCPtr<ITouchTest> GetTouchTest() override;
    RCPtr<ILEDTest> GetLEDTest() override;
    RCPtr<IDisplayTest> GetDisplayTest() override;
    RCPtr<ICTPTest> GetCTPTest() override;
    RCPtr<IWheelDisplayTest> GetWheelDisplayTest() override;
    RCPtr<IPlattersTest> GetPlattersTest() override;
};
QZ_TEST_MODULE_CONTROLS_END

extern template void CreateControlT<LDeviceTestsView>(RCPtr<IControl>&, IControl*, const RCPtr<LControlDescriptor>&);
extern template void CreateControlT<LSystemTestsView>(RCPtr<IControl>&, IControl*, const RCPtr<LControlDescriptor>&);
extern template void CreateControlT<LUITestsView>(RCPtr<IControl>&, IControl*, const RCPtr<LControlDescriptor>&);

} // namespace QZ
