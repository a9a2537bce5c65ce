// The audio quality test module and its ten configurations: configuration i at first id + 2i with
// instance i, two parameters each, and a second creation of the children.

#include "DeviceControl/GeneratedCode/Engine/Src/AudioQualityTest2.h"
#include "tests/DeviceControl/GeneratedCode/Engine/ModuleTestSupport.h"

using namespace ModuleTest;
using QZ::RCPtr;

namespace {

// Lets a test run the creation of the children again.
class RecreatableAudioQualityTest2 : public LAudioQualityTest2
{
public:
    using LAudioQualityTest2::CreateChildModules;
};

} // namespace

TEST(AudioQualityTest2Test, EachConfigurationOwnsTwoIdsAndCarriesItsIndexAsInstance)
{
    RCPtr<TestRoot> root(new TestRoot());
    RCPtr<LAudioQualityTest2> module = LAudioQualityTest2::Create();
    root->Place(*module, 149);
    std::vector<Route> routes = {{20, None, 4073}, {-1, None, 4073}};
    for (std::uint32_t i = 0; i < 10; ++i) {
        const LParameterizedModule* configuration = module->GetAudioQualityTestConfiguration2(i).Get();
        ASSERT_NE(configuration, nullptr) << i;
        EXPECT_EQ(configuration->GetFirstParamID(), 1149 + 2 * static_cast<std::int32_t>(i)) << i;
        EXPECT_EQ(configuration->GetInstance(), static_cast<std::int32_t>(i)) << i;
        EXPECT_EQ(configuration->GetUpstream(), module.Get()) << i;
        for (std::int32_t offset : {2 * static_cast<std::int32_t>(i), 2 * static_cast<std::int32_t>(i) + 1})
            routes.push_back({offset, [configuration] { return configuration; }, 0});
    }
    CheckRoutes(*module, routes);
    EXPECT_FALSE(module->GetAudioQualityTestConfiguration2(10));

    // The group has no value of its own: ordinary ids are refused, its initial value asserts.
    EXPECT_EQ(Thrown([&] { module->SetParamValue(QZ::ParamDescriptor(1149), QZ::Variant(1), false); }), Text("", kBase, 102));
    EXPECT_EQ(Thrown([&] { module->GetParamValue(QZ::ParamDescriptor(1149)); }), Text("", kBase, 116));
    QZTest::AssertionRecorder asserts;
    EXPECT_EQ(module->GetInitialParamValue(1149).GetType(), QZ::Variant::T_NONE);
    EXPECT_TRUE(asserts.Fired(kBase, 148));
}

TEST(AudioQualityTest2Test, ConfigurationParametersClimbToTheRootAndOnlyTheirPlacesAreAccepted)
{
    CheckOwnParameters({"AudioQualityTestConfiguration2", Make<LAudioQualityTestConfiguration2>, 167, 2, 131, 169,
        157, 114, 242, false});

    std::vector<PlaceCase> places = {
        {"configuration at an odd offset", Make<LAudioQualityTestConfiguration2>, 150,
            InvalidFirstParamID("AudioQualityTestConfiguration2", 90)},
        {"configuration past the last", Make<LAudioQualityTestConfiguration2>, 169,
            InvalidFirstParamID("AudioQualityTestConfiguration2", 90)},
        {"module in place", Make<LAudioQualityTest2>, 149, ""},
        // Configuration 0 lands on 150 and refuses before the module checks itself.
        {"module one high", Make<LAudioQualityTest2>, 150, InvalidFirstParamID("AudioQualityTestConfiguration2", 90)},
        // Configurations 0 to 8 fit, the last lands on 169.
        {"module two high", Make<LAudioQualityTest2>, 151, InvalidFirstParamID("AudioQualityTestConfiguration2", 90)},
    };
    for (std::int32_t offset = 149; offset <= 167; offset += 2)
        places.push_back({"configuration", Make<LAudioQualityTestConfiguration2>, offset, ""});
    CheckPlaces(places);
}

TEST(AudioQualityTest2Test, CreatingTheChildrenAgainLeavesTenNewUnboundConfigurations)
{
    RCPtr<TestRoot> root(new TestRoot());
    RCPtr<RecreatableAudioQualityTest2> module(new RecreatableAudioQualityTest2());
    EXPECT_FALSE(module->GetAudioQualityTestConfiguration2(0)); // nothing before the first creation
    module->CreateChildModules();
    root->Place(*module, 149);
    const RCPtr<IAudioQualityTestConfiguration2> old = module->GetAudioQualityTestConfiguration2(4);
    const std::int32_t referencesBefore = old->RefCount.Get();

    module->CreateChildModules();
    for (std::uint32_t i = 0; i < 10; ++i) {
        const RCPtr<IAudioQualityTestConfiguration2> configuration = module->GetAudioQualityTestConfiguration2(i);
        ASSERT_TRUE(configuration) << i;
        EXPECT_EQ(configuration->GetUpstream(), nullptr) << i;
        EXPECT_EQ(configuration->GetFirstParamID(), 0) << i;
    }
    EXPECT_FALSE(module->GetAudioQualityTestConfiguration2(10));
    EXPECT_NE(module->GetAudioQualityTestConfiguration2(4).Get(), old.Get());
    EXPECT_EQ(old->RefCount.Get(), referencesBefore - 1); // the replaced one was let go
}
