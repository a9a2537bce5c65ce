// The device module and its device-tests group as the engine builds them: the children that have
// modules are made and bound at their offsets, the others are missing and find nothing.

#include "DeviceControl/GeneratedCode/Engine/Src/Device.h"
#include "tests/DeviceControl/GeneratedCode/Engine/ModuleTestSupport.h"

using namespace ModuleTest;
using QZ::RCPtr;

TEST(DeviceTest, TheDeviceBindsItsTreeAtItsOffsetsAndRoutesIdsToTheModulesThatExist)
{
    RCPtr<TestRoot> root(new TestRoot());
    RCPtr<LDevice> device = LDevice::Create();
    root->Place(*device, 0);
    const RCPtr<IDeviceTests> deviceTests = device->GetDeviceTests();
    ASSERT_TRUE(deviceTests);
    const RCPtr<IIOTests> io = deviceTests->GetIOTests();
    const RCPtr<IAudioQualityTest2> audioQuality = deviceTests->GetAudioQualityTest2();
    const LParameterizedModule* first = audioQuality->GetAudioQualityTestConfiguration2(0).Get();
    const LParameterizedModule* last = audioQuality->GetAudioQualityTestConfiguration2(9).Get();

    struct Place
    {
        const char* what;
        const LParameterizedModule* module;
        std::int32_t offset;
    };
    const Place places[] = {{"device", device.Get(), 0}, {"device tests", deviceTests.Get(), 131},
        {"IO tests", io.Get(), 131}, {"audio quality", audioQuality.Get(), 149}, {"last configuration", last, 167}};
    for (const Place& p : places) {
        EXPECT_EQ(p.module->GetFirstParamID(), 1000 + p.offset) << p.what;
        EXPECT_EQ(p.module->GetInstance(), p.module == last ? 9 : 0) << p.what;
    }
    // Modules that come with the root's tree: missing until then.
    EXPECT_FALSE(device->GetUITests());
    EXPECT_FALSE(device->GetSystemTests());
    EXPECT_FALSE(deviceTests->GetMediaTests());
    EXPECT_FALSE(deviceTests->GetUSBBTest());

    CheckRoutes(*device, {{130, None, 0}, {131, [&] { return io.Get(); }, 0}, {137, [&] { return io.Get(); }, 0},
                             {138, None, 0}, {149, [&] { return first; }, 0}, {168, [&] { return last; }, 0},
                             {169, None, 0}, {170, None, 0}, {171, None, 0}, {187, None, 0}, {188, None, 5240},
                             {-1, None, 5240}});
    CheckRoutes(*deviceTests, {{0, [&] { return io.Get(); }, 0}, {6, [&] { return io.Get(); }, 0}, {7, None, 0},
                                  {17, None, 0}, {18, [&] { return first; }, 0}, {37, [&] { return last; }, 0},
                                  {38, None, 0}, {39, None, 0}, {40, None, 4391}, {-1, None, 4391}});

    // Neither owns an id: ordinary ids are refused, special ids climb to the root.
    for (LParameterizedModule* module : {static_cast<LParameterizedModule*>(device.Get()),
             static_cast<LParameterizedModule*>(deviceTests.Get())}) {
        EXPECT_EQ(Thrown([&] { module->SetParamValue(QZ::ParamDescriptor(1131), QZ::Variant(1), false); }), Text("", kBase, 102));
        EXPECT_EQ(Thrown([&] { module->GetParamValue(QZ::ParamDescriptor(1131)); }), Text("", kBase, 116));
        EXPECT_EQ(module->SetParamValue(QZ::ParamDescriptor(-150), QZ::Variant(1), false), 7);
    }
}

TEST(DeviceTest, AMisplacedDeviceIsRefusedByTheFirstChildThatLandsWrong)
{
    CheckPlaces({
        {"device in place", Make<LDevice>, 0, ""},
        // The device tests land on 132 and their IO tests refuse first.
        {"device one high", Make<LDevice>, 1, InvalidFirstParamID("IOTests", 72)},
        {"device tests in place", Make<LDeviceTests>, 131, ""},
        {"device tests one low", Make<LDeviceTests>, 130, InvalidFirstParamID("IOTests", 72)},
    });
}
