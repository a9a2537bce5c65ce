// The touch-panel group with its follow-finger and match-finger tests, and the LED and display
// tests: routing of ids 115 to 119, the one own parameter of the match-finger and LED tests, and
// the order of the place checks.

#include "DeviceControl/GeneratedCode/Engine/Src/CTPTest.h"
#include "DeviceControl/GeneratedCode/Engine/Src/DisplayTest.h"
#include "DeviceControl/GeneratedCode/Engine/Src/LEDTest.h"
#include "tests/DeviceControl/GeneratedCode/Engine/ModuleTestSupport.h"

using namespace ModuleTest;
using QZ::RCPtr;

namespace {

template <class Module>
RCPtr<Module> Placed(TestRoot& root, std::int32_t offset)
{
    RCPtr<Module> module = Module::Create();
    root.Place(*module, offset);
    return module;
}

// A touch-panel group whose children were never made.
class ChildlessCTPTest : public LCTPTest
{
};

} // namespace

TEST(TouchPanelAndDisplayModulesTest, IdsReachTheirOwnersAndOthersAssertAtEachInterfacesLine)
{
    RCPtr<TestRoot> root(new TestRoot());
    RCPtr<LCTPTest> ctp = Placed<LCTPTest>(*root, 118);
    RCPtr<LLEDTest> led = Placed<LLEDTest>(*root, 115);
    RCPtr<LDisplayTest> display = Placed<LDisplayTest>(*root, 117);
    const LParameterizedModule* followVerdict = ctp->GetFollowFingerTest()->GetManualVerificationTest().Get();
    const LParameterizedModule* matchFinger = ctp->GetMatchFingerTest().Get();
    const LParameterizedModule* ledVerdict = led->GetManualVerificationTest().Get();
    const LParameterizedModule* displayVerdict = display->GetManualVerificationTest().Get();

    CheckRoutes(*ctp, {{0, [&] { return followVerdict; }, 0}, {1, [&] { return matchFinger; }, 0},
                          {2, None, 2935}, {-1, None, 2935}});
    CheckRoutes(*ctp->GetFollowFingerTest(), {{0, [&] { return followVerdict; }, 0}, {1, None, 2794}, {-1, None, 2794}});
    CheckRoutes(*led, {{0, [&] { return led.Get(); }, 0}, {1, [&] { return ledVerdict; }, 0}, {2, None, 2594},
                          {-1, None, 2594}});
    CheckRoutes(*display, {{0, [&] { return displayVerdict; }, 0}, {1, None, 2694}, {-1, None, 2694}});

    // Every child gets instance 0 and the id of its place.
    struct Place
    {
        const char* what;
        const LParameterizedModule* module;
        std::int32_t offset;
    };
    const Place places[] = {{"follow finger", ctp->GetFollowFingerTest().Get(), 118},
        {"its verdict", followVerdict, 118}, {"match finger", matchFinger, 119}, {"LED verdict", ledVerdict, 116},
        {"display verdict", displayVerdict, 117}};
    for (const Place& p : places) {
        EXPECT_EQ(p.module->GetFirstParamID(), 1000 + p.offset) << p.what;
        EXPECT_EQ(p.module->GetInstance(), 0) << p.what;
    }

    // Before its children exist the group has nothing to bind or route to, and says nothing.
    RCPtr<ChildlessCTPTest> childless(new ChildlessCTPTest());
    EXPECT_FALSE(childless->GetFollowFingerTest());
    root->Place(*childless, 118);
    CheckRoutes(*childless, {{0, None, 0}, {1, None, 0}});
}

TEST(TouchPanelAndDisplayModulesTest, TheMatchFingerAndLedParametersClimbToTheRoot)
{
    const OwnParameters rows[] = {
        {"MatchFingerTest", Make<LMatchFingerTest>, 119, 1, 108, 146, 134, 91, 209, false},
        {"LEDTest", Make<LLEDTest>, 115, 1, 108, 146, 134, 91, 209, false},
    };
    for (const OwnParameters& row : rows)
        CheckOwnParameters(row);

    // The groups without parameters refuse ordinary ids with the base's errors.
    RCPtr<TestRoot> root(new TestRoot());
    RCPtr<LCTPTest> ctp = Placed<LCTPTest>(*root, 118);
    EXPECT_EQ(Thrown([&] { ctp->SetParamValue(QZ::ParamDescriptor(1118), QZ::Variant(1), false); }), Text("", kBase, 102));
    EXPECT_EQ(Thrown([&] { ctp->GetFollowFingerTest()->GetParamValue(QZ::ParamDescriptor(1118)); }), Text("", kBase, 116));
}

TEST(TouchPanelAndDisplayModulesTest, ChildrenAreBoundBeforeTheirParentChecksItsPlace)
{
    CheckPlaces({
        {"touch panel in place", Make<LCTPTest>, 118, ""},
        // The verdict accepts 117; the follow-finger test refuses before the group's own check.
        {"touch panel one low", Make<LCTPTest>, 117, InvalidFirstParamID("FollowFingerTest", 72)},
        // The verdict refuses 119 before the follow-finger test checks.
        {"touch panel one high", Make<LCTPTest>, 118 + 1, InvalidFirstParamID("ManualVerificationTest", 84)},
        {"match finger in place", Make<LMatchFingerTest>, 119, ""},
        {"match finger one low", Make<LMatchFingerTest>, 118, InvalidFirstParamID("MatchFingerTest", 72)},
        {"LED in place", Make<LLEDTest>, 115, ""},
        // The verdict accepts 117 (the display's), then the LED test refuses.
        {"LED one high", Make<LLEDTest>, 116, InvalidFirstParamID("LEDTest", 72)},
        {"display in place", Make<LDisplayTest>, 117, ""},
        {"display at the match finger's", Make<LDisplayTest>, 119, InvalidFirstParamID("ManualVerificationTest", 84)},
        {"display at the follow finger's", Make<LDisplayTest>, 118, InvalidFirstParamID("DisplayTest", 72)},
    });

    // A group placed one low leaves its match-finger child unbound.
    RCPtr<TestRoot> root(new TestRoot());
    RCPtr<LCTPTest> ctp = LCTPTest::Create();
    Thrown([&] { root->Place(*ctp, 117); });
    EXPECT_EQ(ctp->GetFollowFingerTest()->GetManualVerificationTest()->GetFirstParamID(), 1117);
    EXPECT_EQ(ctp->GetMatchFingerTest()->GetUpstream(), nullptr);
}
