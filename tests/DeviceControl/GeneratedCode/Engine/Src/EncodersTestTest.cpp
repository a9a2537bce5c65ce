// The encoders module with its seven elements and its monitor, and the two element modules shared
// by every control-surface test: routing, places, own parameters and the monitor's first value.

#include "DeviceControl/GeneratedCode/Engine/Src/EncodersTest.h"
#include "tests/DeviceControl/GeneratedCode/Engine/ModuleTestSupport.h"

using namespace ModuleTest;
using QZ::RCPtr;

namespace {

class ChildlessEncodersTest : public LEncodersTest
{
};

} // namespace

TEST(EncodersTestTest, SevenElementsAndTheMonitorOwnTheEightIds)
{
    RCPtr<TestRoot> root(new TestRoot());
    RCPtr<LEncodersTest> encoders = LEncodersTest::Create();
    root->Place(*encoders, 69);
    const LParameterizedModule* monitor = encoders->GetMidiMonitor().Get();
    std::vector<Route> routes = {{7, [&] { return monitor; }, 0}, {8, None, 1570}, {-1, None, 1570}};
    for (std::uint32_t i = 0; i < 7; ++i) {
        const LParameterizedModule* element = encoders->GetMidiCommunicatingTestModule(i).Get();
        ASSERT_NE(element, nullptr) << i;
        EXPECT_EQ(element->GetFirstParamID(), 1069 + static_cast<std::int32_t>(i)) << i;
        EXPECT_EQ(element->GetInstance(), static_cast<std::int32_t>(i)) << i;
        routes.push_back({static_cast<std::int32_t>(i), [element] { return element; }, 0});
    }
    EXPECT_EQ(monitor->GetFirstParamID(), 1076);
    EXPECT_EQ(monitor->GetInstance(), 0);
    CheckRoutes(*encoders, routes);

    // A value written on element 3 reaches the root unchanged, and the root's result comes back.
    root->mResult = -42;
    const QZ::ParamDescriptor descriptor(1072, QZ::Variant(5u));
    EXPECT_EQ(encoders->FindModule(1072)->SetParamValue(descriptor, QZ::Variant(2.5), false), -42);
    ASSERT_EQ(root->mForwarded.size(), 1u);
    EXPECT_TRUE(root->mForwarded[0] == descriptor);
    EXPECT_TRUE(root->mValues[1072] == QZ::Variant(2.5));

    // The module itself owns none of them.
    EXPECT_EQ(Thrown([&] { encoders->SetParamValue(QZ::ParamDescriptor(1069), QZ::Variant(1), false); }), Text("", kBase, 102));

    // Before its children exist the monitor is missing.
    RCPtr<ChildlessEncodersTest> childless(new ChildlessEncodersTest());
    EXPECT_FALSE(childless->GetMidiMonitor());
    EXPECT_FALSE(childless->GetMidiCommunicatingTestModule(0));
}

TEST(EncodersTestTest, ElementsAndMonitorsAcceptOnlyTheirOwnKindOfPlace)
{
    CheckPlaces({
        {"encoders in place", Make<LEncodersTest>, 69, ""},
        // Element 0 lands on the switches' monitor id.
        {"encoders one low", Make<LEncodersTest>, 68, InvalidFirstParamID("MidiCommunicatingTestModule", 308)},
        // Elements 0 to 5 fit; element 6 lands on the encoders' own monitor id.
        {"encoders one high", Make<LEncodersTest>, 70, InvalidFirstParamID("MidiCommunicatingTestModule", 308)},
        {"element on a monitor's id", Make<LMidiCommunicatingTestModule>, 68,
            InvalidFirstParamID("MidiCommunicatingTestModule", 308)},
        {"element between the pads and the platters", Make<LMidiCommunicatingTestModule>, 115,
            InvalidFirstParamID("MidiCommunicatingTestModule", 308)},
        {"element past the touch group", Make<LMidiCommunicatingTestModule>, 130,
            InvalidFirstParamID("MidiCommunicatingTestModule", 308)},
        {"monitor on an element's id", Make<LMidiMonitor>, 67, InvalidFirstParamID("MidiMonitor", 82)},
        {"monitor on the encoders' first", Make<LMidiMonitor>, 69, InvalidFirstParamID("MidiMonitor", 82)},
    });

    // The element places of the switches, encoders, pots, pads, platters and touch groups, and
    // their monitors.
    std::vector<PlaceCase> accepted;
    const std::pair<std::int32_t, std::int32_t> groups[] = {{0, 68}, {69, 7}, {77, 20}, {98, 16}, {121, 4}, {126, 4}};
    for (const auto& group : groups) {
        for (std::int32_t i = 0; i < group.second; ++i)
            accepted.push_back({"element", Make<LMidiCommunicatingTestModule>, group.first + i, ""});
        accepted.push_back({"monitor", Make<LMidiMonitor>, group.first + group.second, ""});
    }
    CheckPlaces(accepted);
}

TEST(EncodersTestTest, ElementAndMonitorParametersClimbToTheRoot)
{
    const OwnParameters rows[] = {
        {"MidiCommunicatingTestModule", Make<LMidiCommunicatingTestModule>, 72, 1, 344, 382, 370, 327, 445, false},
        {"MidiMonitor", Make<LMidiMonitor>, 76, 1, 118, 156, 144, 101, 225, true},
    };
    for (const OwnParameters& row : rows)
        CheckOwnParameters(row);
}

TEST(EncodersTestTest, ReleasingTheModuleReleasesItsChildren)
{
    RCPtr<LEncodersTest> encoders = LEncodersTest::Create();
    const RCPtr<IMidiMonitor> monitor = encoders->GetMidiMonitor();
    const RCPtr<IMidiCommunicatingTestModule> element = encoders->GetMidiCommunicatingTestModule(6);
    EXPECT_EQ(monitor->RefCount.Get(), 2);
    EXPECT_EQ(element->RefCount.Get(), 2);
    encoders = nullptr;
    EXPECT_EQ(monitor->RefCount.Get(), 1);
    EXPECT_EQ(element->RefCount.Get(), 1);
}
