#include "DeviceControlClient/Inc/DeviceControlClientInterface.h"

#include "FixtureDir.h"
#include "StderrCapture.h"
#include "Simulation/DeviceControl/DeviceControlStandIn.h"
#include "PackedItems.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>

using QZ::DeviceControlClientInterface;
using QZ::ParamDescriptor;
using QZ::ParamDescriptors;
using QZ::ParamRanges;
using QZ::Variant;

namespace {

using QZTest::Item;
using QZTest::Word;

// Value callback for ConnectDevice; the tests only check that the connect call is forwarded, so
// incoming values are dropped.
void IgnoreValues(void*, void*, const Variant*) {}

// A program folder in a fixture, holding one of the stand-in builds as "DeviceControlClient.dylib"
// (or nothing).
class BridgeTest : public ::testing::Test
{
protected:
    // Links the named build from the executable's folder into the fixture folder under the default
    // library name, or leaves the folder empty for nullptr, then sets it as the program folder. A
    // bridge built with nullptr looks for the default name there, so this must run before the
    // bridge is constructed.
    void UseBuild(const char* buildFile)
    {
        if (buildFile != nullptr)
            mFolder.MakeLink(DeviceControlClientInterface::kDefaultLibraryName, QZSim::ExecutableFolder() + "/" + buildFile);
        DeviceControlClientInterface::SetProgramFolder(mFolder.Path());
    }
    std::string LibraryPath() const { return mFolder / DeviceControlClientInterface::kDefaultLibraryName; }
    // Clears the program folder so the next test starts with none set instead of this fixture's
    // folder.
    void TearDown() override { DeviceControlClientInterface::SetProgramFolder(std::string()); }

    QZTest::FixtureDir mFolder;
    // Device handle passed to every call; as an int32 it packs as Item(6, Word(7)), the device
    // prefix the forwarding test expects.
    const Variant mDevice{7};
};

} // namespace

TEST_F(BridgeTest, WithoutTheLibraryEveryCallFailsAndNothingIsReleased)
{
    // The stand-in is loaded in the process (from another folder), but the bridge's folder is empty.
    QZSim::DeviceControlStandIn standIn(QZSim::ExecutableFolder() + "/" + QZSim::kStandInFile);
    UseBuild(nullptr);
    {
        DeviceControlClientInterface bridge(nullptr);
        EXPECT_FALSE(bridge.IsLoaded());
        EXPECT_EQ(bridge.GetPath(), LibraryPath());
        const ParamDescriptor descriptor(3);
        Variant value;
        unsigned char info[256] = {};
        // Every forwarding call, including those given null pointers or an empty range, must
        // return -1 when no library was loaded.
        const std::int32_t results[] = {
            bridge.FindDevices(nullptr, nullptr, nullptr),
            bridge.FindRemoteDevices(nullptr, 0, &value, 1),
            bridge.ConnectDevice(mDevice, &IgnoreValues, nullptr),
            bridge.RequestParamRanges(mDevice, ParamRanges(0, 188)),
            bridge.RequestParamValues(mDevice, ParamDescriptors(&descriptor, 1)),
            bridge.RequestParamValue(mDevice, &descriptor),
            bridge.RequestParamValue(mDevice, nullptr),
            bridge.GetParamRanges(mDevice, nullptr, nullptr),
            bridge.GetParamValues(mDevice, nullptr, nullptr),
            bridge.GetParamValue(mDevice, descriptor, value),
            bridge.SetParamValue(mDevice, descriptor, value),
            bridge.SetParamValues(mDevice, nullptr),
            bridge.DisconnectDevice(mDevice),
            bridge.GetDeviceInfo(mDevice, info),
        };
        for (std::int32_t result : results)
            EXPECT_EQ(result, -1);
        // IsDeviceConnected answers 0 rather than -1, so a missing library reads as a disconnected
        // device.
        EXPECT_EQ(bridge.IsDeviceConnected(mDevice), 0);
    }
    EXPECT_EQ(standIn.GetCallCount(), 0u);
}

TEST_F(BridgeTest, LoadsByAbsolutePathFromTheProgramFolderOnly)
{
    // A library in the working folder is never picked up.
    QZTest::FixtureDir working;
    working.MakeLink(DeviceControlClientInterface::kDefaultLibraryName,
        QZSim::ExecutableFolder() + "/" + QZSim::kStandInFile);
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof(previous)), nullptr);
    ASSERT_EQ(chdir(working.Path().c_str()), 0);
    UseBuild(nullptr);
    {
        QZTest::StderrCapture capture;
        DeviceControlClientInterface bridge(nullptr);
        EXPECT_FALSE(bridge.IsLoaded());
        // The load attempt is logged on stderr with the absolute path inside the empty program
        // folder, showing the working-folder link was not consulted.
        EXPECT_NE(capture.Stop().find("loading " + LibraryPath()), std::string::npos);
    }
    ASSERT_EQ(chdir(previous), 0);

    // A relative path given by the caller is taken inside the program folder.
    mFolder.MakeLink("sub/Other.dylib", QZSim::ExecutableFolder() + "/" + QZSim::kStandInFile);
    DeviceControlClientInterface relative("sub/Other.dylib");
    EXPECT_TRUE(relative.IsLoaded());
    EXPECT_EQ(relative.GetPath(), mFolder / "sub/Other.dylib");
}

TEST_F(BridgeTest, ForwardsEachCallWithItsArgumentsInThePackedLayout)
{
    UseBuild(QZSim::kStandInFile);
    // Opens the same library file the bridge loads, so the bridge's calls show up in this object's
    // log.
    QZSim::DeviceControlStandIn standIn(LibraryPath());
    DeviceControlClientInterface bridge(nullptr);
    ASSERT_TRUE(bridge.IsLoaded());

    Variant stored;
    stored.SetString("fw");
    const Variant storedAt = ParamDescriptor(-8).ToPacked();
    standIn.SetParam(&storedAt, &stored);
    const std::string device = Item(6, Word(7));
    const ParamDescriptor descriptor(-8);
    // Packed descriptor -8: a type-16 entry around the id item (12 + 4 = 16 bytes) and the empty
    // sub-key item (12 bytes), so 12 + 28 = 40 bytes.
    const std::string descriptorBytes = Item(16, Item(6, Word(static_cast<std::uint32_t>(-8))) + Item(0, ""));
    Variant value;
    struct Case
    {
        const char* entryPoint;
        std::function<std::int32_t()> call;
        std::int32_t result;
        std::string bytes;
    };
    const Case cases[] = {
        {"VOMR_ConnectDevice", [&] { return bridge.ConnectDevice(mDevice, &IgnoreValues, nullptr); }, 0, device},
        {"VOMR_RequestParamRanges", [&] { return bridge.RequestParamRanges(mDevice, ParamRanges(0, 188)); }, 0,
            device + Item(16, Item(16, Item(6, Word(0)) + Item(6, Word(188))))},
        // One descriptor becomes a one-entry list; none an empty list.
        {"VOMR_RequestParamValues", [&] { return bridge.RequestParamValue(mDevice, &descriptor); }, 0,
            device + Item(16, descriptorBytes)},
        {"VOMR_RequestParamValues", [&] { return bridge.RequestParamValue(mDevice, nullptr); }, 0, device + Item(16, "")},
        {"VOMR_GetParamValue", [&] { return bridge.GetParamValue(mDevice, descriptor, value); }, 0,
            device + descriptorBytes},
        {"VOMR_SetParamValue", [&] { return bridge.SetParamValue(mDevice, descriptor, Variant(true)); }, 0,
            device + descriptorBytes + Item(1, std::string(1, '\1'))},
        {"VOMR_IsDeviceConnected", [&] { return bridge.IsDeviceConnected(mDevice); }, 1, device},
        {"VOMR_DisconnectDevice", [&] { return bridge.DisconnectDevice(mDevice); }, 0, device},
        {"VOMR_IsDeviceConnected", [&] { return bridge.IsDeviceConnected(mDevice); }, 0, device},
        {"VOMR_GetParamRanges", [&] { return bridge.GetParamRanges(mDevice, nullptr, nullptr); }, 0, device},
        {"VOMR_GetParamValues", [&] { return bridge.GetParamValues(mDevice, nullptr, nullptr); }, 0, device},
        {"VOMR_SetParamValues", [&] { return bridge.SetParamValues(mDevice, nullptr); }, 0, device},
        {"VOMR_FindDevices", [&] { return bridge.FindDevices(nullptr, nullptr, nullptr); }, 0, ""},
    };
    // Each bridge call must add exactly one record, so a call that reached no entry point or
    // several stops the test; the new record sits at index before.
    for (const Case& c : cases) {
        const std::uint32_t before = standIn.GetCallCount();
        EXPECT_EQ(c.call(), c.result) << c.entryPoint;
        ASSERT_EQ(standIn.GetCallCount(), before + 1) << c.entryPoint;
        const auto call = standIn.GetCall(before);
        EXPECT_EQ(call.name, c.entryPoint);
        EXPECT_EQ(call.bytes, c.bytes) << c.entryPoint;
    }
    EXPECT_TRUE(value == stored);

    // A failing entry point's result comes back unchanged.
    standIn.FailCall("VOMR_SetParamValue", -42);
    EXPECT_EQ(bridge.SetParamValue(mDevice, descriptor, Variant(1)), -42);
}

TEST_F(BridgeTest, RemoteDevicesPassTheFlagsLowByteAndDeviceInfoIsFilled)
{
    UseBuild(QZSim::kStandInFile);
    QZSim::DeviceControlStandIn standIn(LibraryPath());
    DeviceControlClientInterface bridge(nullptr);
    Variant devices[] = {Variant(1), Variant(2)};
    Variant list;
    list.SetArray(devices, 2);
    standIn.SetRemoteDevices(&list, 1);
    const GUID filter[] = {{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}}};
    Variant found;
    EXPECT_EQ(bridge.FindRemoteDevices(filter, 1, &found, 0x101), 1);
    EXPECT_EQ(standIn.GetLastFlag(), 1u);
    EXPECT_TRUE(found == list);
    EXPECT_EQ(standIn.GetCall(0).bytes,
        std::string(reinterpret_cast<const char*>(filter), 16) + Word(1) + std::string(1, '\1'));

    unsigned char info[256] = {};
    for (int available : {1, 0}) {
        standIn.SetDeviceAvailable(available);
        EXPECT_EQ(bridge.GetDeviceInfo(mDevice, info), 0);
        EXPECT_EQ(info[252], available);
    }
}

TEST_F(BridgeTest, DestructionReleasesAndUnloadsWhatWasLoaded)
{
    struct Case
    {
        const char* build;
        bool hasDeviceInfo;
        bool hasReleaseAll;
    };
    const Case cases[] = {
        {QZSim::kStandInFile, true, true},
        {QZSim::kStandInWithoutDeviceInfoFile, false, true},
        {QZSim::kStandInWithoutReleaseAllFile, true, false},
    };
    for (const Case& c : cases) {
        QZTest::FixtureDir folder;
        folder.MakeLink(DeviceControlClientInterface::kDefaultLibraryName, QZSim::ExecutableFolder() + "/" + c.build);
        DeviceControlClientInterface::SetProgramFolder(folder.Path());
        const std::string path = folder / DeviceControlClientInterface::kDefaultLibraryName;
        std::uint32_t releaseCalls = 0;
        int threadRunningAfter = -1;
        {
            auto bridge = std::make_unique<DeviceControlClientInterface>(nullptr);
            ASSERT_TRUE(bridge->IsLoaded()) << c.build;
            QZSim::DeviceControlStandIn standIn(path);
            unsigned char info[256] = {};
            // GetDeviceInfo returns -1 when the build lacks that entry point, while the other
            // calls still work.
            EXPECT_EQ(bridge->GetDeviceInfo(mDevice, info), c.hasDeviceInfo ? 0 : -1) << c.build;
            EXPECT_EQ(bridge->ConnectDevice(mDevice, &IgnoreValues, nullptr), 0);
            bridge.reset();
            releaseCalls = standIn.CountCalls("VOMR_ReleaseAll");
            threadRunningAfter = standIn.IsThreadRunning();
            standIn.Reset();
        }
        EXPECT_EQ(releaseCalls, c.hasReleaseAll ? 1u : 0u) << c.build;
        // VOMR_ReleaseAll joins the library's thread before it returns.
        if (c.hasReleaseAll) {
            EXPECT_EQ(threadRunningAfter, 0) << c.build;
        }
        // Both references gone: the library is unloaded.
        EXPECT_EQ(dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << c.build;
    }
}
