// The test groups, the control-surface groups and the system test modules: their own parameters,
// the places each accepts, and the routing of the groups with their edge ids.

#include "DeviceControl/GeneratedCode/Engine/Src/MediaTests.h"
#include "DeviceControl/GeneratedCode/Engine/Src/MemoryTest.h"
#include "DeviceControl/GeneratedCode/Engine/Src/PadsTest.h"
#include "DeviceControl/GeneratedCode/Engine/Src/PlattersTest.h"
#include "DeviceControl/GeneratedCode/Engine/Src/RTCTest.h"
#include "DeviceControl/GeneratedCode/Engine/Src/SerialTest.h"
#include "DeviceControl/GeneratedCode/Engine/Src/SuperCapTest.h"
#include "DeviceControl/GeneratedCode/Engine/Src/SwitchesTest.h"
#include "DeviceControl/GeneratedCode/Engine/Src/SystemTests.h"
#include "DeviceControl/GeneratedCode/Engine/Src/UITests.h"
#include "DeviceControl/GeneratedCode/Engine/Src/USBBTest.h"
#include "DeviceControl/GeneratedCode/Engine/Src/VersionTest.h"
#include "DeviceControl/GeneratedCode/Engine/Src/WheelDisplayTest.h"
#include "tests/DeviceControl/GeneratedCode/Engine/ModuleTestSupport.h"

using namespace ModuleTest;
using QZ::RCPtr;

TEST(GroupAndSystemModulesTest, OwnParametersClimbToTheRootAndOtherIdsAreRefusedAtEachModulesLines)
{
    const OwnParameters rows[] = {
        // name, factory, root offset, parameters, lines: set outside, set not special, device write, get, initial
        {"MemoryTest", Make<LMemoryTest>, 171, 5, 128, 166, 154, 111, 269, false},
        {"MediaTests", Make<LMediaTests>, 138, 11, 158, 196, 184, 141, 359, false},
        {"SerialTest", Make<LSerialTest>, 180, 3, 118, 156, 144, 101, 239, false},
        {"SuperCapTest", Make<LSuperCapTest>, 177, 1, 108, 146, 134, 91, 209, false},
        // Its own parameter at 169; 170 is its child's, so a write of it here is outside.
        {"USBBTest", Make<LUSBBTest>, 169, 1, 108, 146, 134, 91, 209, false},
        {"MidiMonitor", Make<LMidiMonitor>, 114, 1, 118, 156, 144, 101, 225, true},
    };
    for (const OwnParameters& row : rows)
        CheckOwnParameters(row);
}

TEST(GroupAndSystemModulesTest, EachModuleAcceptsOnlyItsPlaceAndHoldersBindTheirChildFirst)
{
    CheckPlaces({
        {"user-interface tests", Make<LUITests>, 0, ""},
        {"system tests", Make<LSystemTests>, 171, ""},
        // The memory test lands on 172 and refuses before the group's own check.
        {"system tests one high", Make<LSystemTests>, 172, InvalidFirstParamID("MemoryTest", 72)},
        {"serial test", Make<LSerialTest>, 180, ""},
        {"serial test one high", Make<LSerialTest>, 181, InvalidFirstParamID("SerialTest", 72)},
        {"super-cap test", Make<LSuperCapTest>, 177, ""},
        {"memory test one low", Make<LMemoryTest>, 170, InvalidFirstParamID("MemoryTest", 72)},
        {"USB-B test", Make<LUSBBTest>, 169, ""},
        // Its verdict child lands on 171, no place of a verdict: the child's text comes out.
        {"USB-B test one high", Make<LUSBBTest>, 170, InvalidFirstParamID("ManualVerificationTest", 84)},
        // The clock's child lands on 178, the version test's place: accepted, then the holder refuses.
        {"clock test at the version's place", Make<LRTCTest>, 178, InvalidFirstParamID("RTCTest", 72)},
        {"version test", Make<LVersionTest>, 178, ""},
        {"jog-wheel display test", Make<LWheelDisplayTest>, 120, ""},
        // Elements at 126..129 and the monitor at 130 are all accepted; the group itself is not.
        {"platters at the touch group's place", Make<LPlattersTest>, 126, InvalidFirstParamID("PlattersTest", 72)},
        // Element 67 lands on 68, the switches' monitor id.
        {"switches one high", Make<LSwitchesTest>, 1, InvalidFirstParamID("MidiCommunicatingTestModule", 308)},
        {"element at a monitor's id", Make<LMidiCommunicatingTestModule>, 68, InvalidFirstParamID("MidiCommunicatingTestModule", 308)},
        {"element at the first encoder", Make<LMidiCommunicatingTestModule>, 69, ""},
        {"monitor at an element's id", Make<LMidiMonitor>, 67, InvalidFirstParamID("MidiMonitor", 82)},
        {"monitor at the touch monitor", Make<LMidiMonitor>, 130, ""},
    });
}

TEST(GroupAndSystemModulesTest, GroupsRouteTheirIdsToElementsMonitorsAndHolders)
{
    RCPtr<TestRoot> root(new TestRoot(0));
    RCPtr<LUITests> ui = LUITests::Create();
    root->Place(*ui, 0);
    const RCPtr<IPadsTest> pads = ui->GetPadsTest();
    const RCPtr<ILEDTest> led = ui->GetLEDTest();
    const RCPtr<ICTPTest> ctp = ui->GetCTPTest();
    auto element = [&](std::uint32_t i) { return [=] { return static_cast<const LParameterizedModule*>(pads->GetMidiCommunicatingTestModule(i).Get()); }; };
    auto padsMonitor = [=] { return static_cast<const LParameterizedModule*>(pads->GetMidiMonitor().Get()); };
    // 97 (the pots' monitor) and 115 (the LED test) are just outside the pads group.
    CheckRoutes(*pads, {{0, element(0), 0}, {15, element(15), 0}, {16, padsMonitor, 0}, {17, None, 2288}, {-1, None, 2288}});
    EXPECT_EQ(pads->GetMidiCommunicatingTestModule(15)->GetInstance(), 15);

    CheckRoutes(*ui,
        {{68, [&] { return static_cast<const LParameterizedModule*>(ui->GetSwitchesTest()->GetMidiMonitor().Get()); }, 0},
            {69, [&] { return static_cast<const LParameterizedModule*>(ui->GetEncodersTest()->GetMidiCommunicatingTestModule(0).Get()); }, 0},
            {114, padsMonitor, 0}, {115, [&] { return static_cast<const LParameterizedModule*>(led.Get()); }, 0},
            {116, [&] { return static_cast<const LParameterizedModule*>(led->GetManualVerificationTest().Get()); }, 0},
            {117, [&] { return static_cast<const LParameterizedModule*>(ui->GetDisplayTest()->GetManualVerificationTest().Get()); }, 0},
            {118, [&] { return static_cast<const LParameterizedModule*>(ctp->GetFollowFingerTest()->GetManualVerificationTest().Get()); }, 0},
            {119, [&] { return static_cast<const LParameterizedModule*>(ctp->GetMatchFingerTest().Get()); }, 0},
            {120, [&] { return static_cast<const LParameterizedModule*>(ui->GetWheelDisplayTest()->GetManualVerificationTest().Get()); }, 0},
            {125, [&] { return static_cast<const LParameterizedModule*>(ui->GetPlattersTest()->GetMidiMonitor().Get()); }, 0},
            {126, [&] { return static_cast<const LParameterizedModule*>(ui->GetTouchTest()->GetMidiCommunicatingTestModule(0).Get()); }, 0},
            {130, [&] { return static_cast<const LParameterizedModule*>(ui->GetTouchTest()->GetMidiMonitor().Get()); }, 0},
            {131, None, 3599}});

    RCPtr<LSystemTests> system = LSystemTests::Create();
    root->Place(*system, 171);
    CheckRoutes(*system, {{0, [&] { return static_cast<const LParameterizedModule*>(system->GetMemoryTest().Get()); }, 0},
                             {9, [&] { return static_cast<const LParameterizedModule*>(system->GetSerialTest().Get()); }, 0},
                             {11, [&] { return static_cast<const LParameterizedModule*>(system->GetSerialTest().Get()); }, 0},
                             {17, None, 4984}});
    // A group owns no id: writes reach the memory test only through the routing.
    EXPECT_EQ(Thrown([&] { system->SetParamValue(QZ::ParamDescriptor(171), QZ::Variant(1), false); }), Text("", kBase, 102));

    RCPtr<LUSBBTest> usb = LUSBBTest::Create();
    root->Place(*usb, 169);
    CheckRoutes(*usb, {{0, [&] { return static_cast<const LParameterizedModule*>(usb.Get()); }, 0},
                          {1, [&] { return static_cast<const LParameterizedModule*>(usb->GetManualVerificationTest().Get()); }, 0},
                          {2, None, 4264}, {-1, None, 4264}});
}
