// The device-tests, system-tests and UI-tests pages: each accessor is the page on its tab.
#include "Panel/UI/TestAppCommon/TestPageViews.h"

namespace QZ {

using namespace TestPageViewsTexts;

// Explicit instantiations of the three creators, matching the header's extern template
// declarations.
template void CreateControlT<LDeviceTestsView>(RCPtr<IControl>&, IControl*, const RCPtr<LControlDescriptor>&);
template void CreateControlT<LSystemTestsView>(RCPtr<IControl>&, IControl*, const RCPtr<LControlDescriptor>&);
template void CreateControlT<LUITestsView>(RCPtr<IControl>&, IControl*, const RCPtr<LControlDescriptor>&);

// ---------------------------------------------------------------- device tests

LDeviceTestsView::LDeviceTestsView(LControl* parent, const String& name)
    : LTabControlTestModuleView(parent, name)
{
}

LDeviceTestsView::~LDeviceTestsView() = default;

// Each accessor looks the page up by its tab name on every call and keeps no pointer. A String is
// built from the name constant each time.
RCPtr<IIOTests> LDeviceTestsView::GetIOTests() { return GetTabPage<IIOTests>(String(kIOTest)); }
RCPtr<IUSBBTest> LDeviceTestsView::GetUSBBTest() { return GetTabPage<IUSBBTest>(String(kUSBBTest)); }
RCPtr<IMediaTests> LDeviceTestsView::GetMediaTests() { return GetTabPage<IMediaTests>(String(kMediaTest)); }
RCPtr<IAudioQualityTest2> LDeviceTestsView::GetAudioQualityTest2()
{
    return GetTabPage<IAudioQualityTest2>(String(kAudioQualityTest));
}

// ---------------------------------------------------------------- system tests

LSystemTestsView::LSystemTestsView(LControl* parent, const String& name)
    : LTabControlTestModuleView(parent, name)
{
}

LSystemTestsView::~LSystemTestsView() = default;

ITestModule::TestResult LSystemTestsView::GetTestResult()
{
    // Works on a copy of the child list, so removing the serial page here leaves the view's own
    // list untouched.
    RCPtrArray<ITestModule> counted = GetChildTestModuleList();
    const RCPtr<ISerialTest> serial = GetSerialTest();
    // Cast to the module base so it compares equal with the listed pointers. With no serial tab
    // the pointer is null and the loop does not run.
    const ITestModule* serialModule = dynamic_cast<ITestModule*>(serial.Get());
    for (std::uint32_t i = 0; serialModule != nullptr && i < counted.GetCount(); ++i)
        if (counted.GetAt(i).Get() == serialModule)
        {
            // Only the first matching entry is removed before the loop stops.
            counted.RemoveItems(i, 1);
            break;
        }
    // With memory passed, fan passed and serial untested, the combination sees only the two passed
    // pages and answers passed.
    return CombineTestResults(counted);
}

RCPtr<IMemoryTest> LSystemTestsView::GetMemoryTest() { return GetTabPage<IMemoryTest>(String(kMemoryTest)); }
RCPtr<IRTCTest> LSystemTestsView::GetRTCTest() { return GetTabPage<IRTCTest>(String(kRTCTest)); }
RCPtr<ISuperCapTest> LSystemTestsView::GetSuperCapTest() { return GetTabPage<ISuperCapTest>(String(kSuperCapTest)); }
RCPtr<IFanTest> LSystemTestsView::GetFanTest() { return GetTabPage<IFanTest>(String(kFanTest)); }
RCPtr<IVersionTest> LSystemTestsView::GetVersionTest() { return GetTabPage<IVersionTest>(String(kVersionTest)); }
RCPtr<IMACTest> LSystemTestsView::GetMACTest() { return GetTabPage<IMACTest>(String(kMACTest)); }
// GetTestResult calls this on every recomputation, so each result query includes one tab lookup.
RCPtr<ISerialTest> LSystemTestsView::GetSerialTest() { return GetTabPage<ISerialTest>(String(kSerialTest)); }

// ---------------------------------------------------------------- UI tests

LUITestsView::LUITestsView(LControl* parent, const String& name)
    : LTabControlTestModuleView(parent, name)
{
}

LUITestsView::~LUITestsView() = default;

// As on the device page, the name constants alone decide which tab answers each accessor.
RCPtr<ISwitchesTest> LUITestsView::GetSwitchesTest() { return GetTabPage<ISwitchesTest>(String(kSwitchTest)); }
RCPtr<IEncodersTest> LUITestsView::GetEncodersTest() { return GetTabPage<IEncodersTest>(String(kEncoderTest)); }
RCPtr<IPotsTest> LUITestsView::GetPotsTest() { return GetTabPage<IPotsTest>(String(kPotTest)); }
RCPtr<IPadsTest> LUITestsView::GetPadsTest() { return GetTabPage<IPadsTest>(String(kPadTest)); }
RCPtr<ITouchTest> LUITestsView::GetTouchTest() { return GetTabPage<ITouchTest>(String(kTouchTest)); }
RCPtr<ILEDTest> LUITestsView::GetLEDTest() { return GetTabPage<ILEDTest>(String(kLEDTest)); }
RCPtr<IDisplayTest> LUITestsView::GetDisplayTest() { return GetTabPage<IDisplayTest>(String(kDisplayTest)); }
RCPtr<ICTPTest> LUITestsView::GetCTPTest() { return GetTabPage<ICTPTest>(String(kCTPTest)); }
RCPtr<IWheelDisplayTest> LUITestsView::GetWheelDisplayTest()
{
    return GetTabPage<IWheelDisplayTest>(String(kWheelDisplayTest));
}
// An accessor whose name constant matches no tab answers empty rather than another page.
RCPtr<IPlattersTest> LUITestsView::GetPlattersTest() { return GetTabPage<IPlattersTest>(String(kPlatterTest)); }

} // namespace QZ
