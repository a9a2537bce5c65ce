#pragma once
// The parameter model behind the view tests: the real root-module engine, either on the stand-in
// client library (connected; with echo on, each write comes back from the library's own thread as
// the device would report it) or without a library (every write fails with 0x80000008). The test
// drains the "application" center itself (Drain, DrainUntil), as the idle timer does in the program.
//
// Beside it, the device module of the view tree: TestDeviceView ("Test.DeviceView") is a device
// view that is initialised as a plain panel (no tab control, reset button or pages needed) and
// hands out its descendants by name as the group modules ("ioTests", "mediaTests", "memoryTest",
// "versionTest", "fanTest"); the groups it does not have are empty.

#include "DeviceControl/GeneratedCode/Engine/Inc/ModuleInterfaces.h"
#include "DeviceControlClient/Inc/DeviceControlClientInterface.h"
#include "Panel/Engine/TestAppCommon/ApplicationAccess.h"
#include "Panel/Engine/TestAppCommon/DeviceCommunicationInterface.h"
#include "Panel/Engine/TestAppCommon/RootModuleEngine.h"
#include "Panel/UI/DeviceView.h"
#include "QZFramework/Controls/Panel.h"
#include "Simulation/DeviceControl/DeviceControlStandIn.h"

#include "FixtureDir.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace QZTest {

class ModelRoad
{
public:
    // Engine pauses last a millisecond whatever they ask for: the tests never wait for the
    // engine's loop, and the loop does not spin (each pass calls the library, whose call log
    // would grow by tens of thousands of entries a second).
    static void ShortPause(std::uint32_t) { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

    // `standIn`: the stand-in library's file (default: the one beside the running executable).
    explicit ModelRoad(bool withLibrary, bool echo = true, const std::string& standIn = std::string())
    {
        if (withLibrary)
            mFolder.MakeLink(QZ::DeviceControlClientInterface::kDefaultLibraryName,
                             standIn.empty() ? QZSim::ExecutableFolder() + "/" + QZSim::kStandInFile : standIn);
        QZ::DeviceControlClientInterface::SetProgramFolder(mFolder.Path());
        if (withLibrary)
        {
            mStandIn = std::make_unique<QZSim::DeviceControlStandIn>(
                mFolder / QZ::DeviceControlClientInterface::kDefaultLibraryName);
            mStandIn->Reset();
            mStandIn->SetEchoWrites(echo ? 1 : 0);
        }
        Center()->DiscardQueuedNotifications();
        mEngine->SetSleepFunction(&ShortPause);
        mEngine->Initialize(0);
        QZ::ApplicationAccess::SetRootModuleEngine(mEngine);
        if (withLibrary)
            DrainUntil([&] { return mEngine->GetConnectionState() == LRootModuleEngine::Connected; });
    }
    ~ModelRoad()
    {
        // The main control switches device discovery on, which keeps the engine's loop running;
        // one of the library's waits can outlast StopWorker's checks under ShortPause, so wait here
        // until the loop has really ended before the engine goes.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!mEngine->StopWorker() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        QZ::ApplicationAccess::SetRootModuleEngine(QZ::RCPtr<LRootModuleEngine>());
        mEngine->RemoveContainedReferences();
        mEngine = QZ::RCPtr<LRootModuleEngine>();
        Center()->DiscardQueuedNotifications();
        mStandIn.reset();
        QZ::DeviceControlClientInterface::SetProgramFolder(std::string());
    }
    ModelRoad(const ModelRoad&) = delete;
    ModelRoad& operator=(const ModelRoad&) = delete;

    static QZ::RCPtr<QZ::LNotificationCenter> Center() { return QZ::ApplicationAccess::GetApplicationNotificationCenter(); }
    // Delivers what is queued on the "application" center on this thread.
    static void Drain() { Center()->DeliverQueuedNotifications(false); }
    // Drains until the condition holds (false after 20 s).
    bool DrainUntil(const std::function<bool()>& condition)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (;;)
        {
            Drain();
            if (condition())
                return true;
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Waits until the library's thread delivered everything and the model has taken it in, then
    // drains. The library's thread only queues what it reports; the interface's delivery thread
    // hands it to the model when it next runs, so what is still queued is handed over here (under
    // the interface's delivery lock, in order): a late report must not change the model after
    // the test has looked.
    void Settle()
    {
        if (mStandIn)
            mStandIn->WaitIdle(5000);
        if (const QZ::RCPtr<LDeviceCommunicationInterface> device = mEngine->GetDeviceCommunicationInterface())
            device->DeliverQueued();
        Drain();
    }
    // The value the model holds.
    QZ::Variant Value(std::int32_t id)
    {
        QZ::Variant value;
        mEngine->GetParamValue(QZ::ParamDescriptor(id), value);
        return value;
    }
    // The number of writes the library received.
    std::uint32_t Writes() const { return mStandIn ? mStandIn->CountCalls("VOMR_SetParamValue") : 0; }

    FixtureDir mFolder;
    std::unique_ptr<QZSim::DeviceControlStandIn> mStandIn;
    QZ::RCPtr<LRootModuleEngine> mEngine{new LRootModuleEngine()};
};

// The group modules of the device view, handed out from its descendants by name.
template <class Base>
class NamedGroup : public Base
{
public:
    explicit NamedGroup(QZ::LControl* owner)
        : mOwner(owner)
    {
    }
    template <class I>
    QZ::RCPtr<I> Child(const char* name)
    {
        std::vector<QZ::RCPtr<QZ::LControl>> all;
        mOwner->CollectDescendants(all);
        for (const QZ::RCPtr<QZ::LControl>& control : all)
            if (control->GetName() == QZ::String(name))
                return QZ::RCPtr<I>(dynamic_cast<I*>(control.Get()));
        return QZ::RCPtr<I>();
    }

    QZ::LControl* mOwner;
};

class TestDeviceTests : public NamedGroup<IDeviceTests>
{
public:
    using NamedGroup::NamedGroup;
    QZ::RCPtr<IIOTests> GetIOTests() override { return Child<IIOTests>("ioTests"); }
    QZ::RCPtr<IMediaTests> GetMediaTests() override { return Child<IMediaTests>("mediaTests"); }
    QZ::RCPtr<IAudioQualityTest2> GetAudioQualityTest2() override { return QZ::RCPtr<IAudioQualityTest2>(); }
    QZ::RCPtr<IUSBBTest> GetUSBBTest() override { return QZ::RCPtr<IUSBBTest>(); }
};

class TestSystemTests : public NamedGroup<ISystemTests>
{
public:
    using NamedGroup::NamedGroup;
    QZ::RCPtr<IMemoryTest> GetMemoryTest() override { return Child<IMemoryTest>("memoryTest"); }
    QZ::RCPtr<IRTCTest> GetRTCTest() override { return QZ::RCPtr<IRTCTest>(); }
    QZ::RCPtr<ISuperCapTest> GetSuperCapTest() override { return QZ::RCPtr<ISuperCapTest>(); }
    QZ::RCPtr<IVersionTest> GetVersionTest() override { return Child<IVersionTest>("versionTest"); }
    QZ::RCPtr<IMACTest> GetMACTest() override { return QZ::RCPtr<IMACTest>(); }
    QZ::RCPtr<ISerialTest> GetSerialTest() override { return QZ::RCPtr<ISerialTest>(); }
    QZ::RCPtr<IFanTest> GetFanTest() override { return Child<IFanTest>("fanTest"); }
};

QZ_TEST_MODULE_CONTROLS_BEGIN
class TestDeviceView : public QZ::LDeviceView
{
public:
    TestDeviceView(QZ::LControl* parent, const QZ::String& name)
        : QZ::LDeviceView(parent, name)
        , mDeviceTests(new TestDeviceTests(this))
        , mSystemTests(new TestSystemTests(this))
    {
    }
    // A plain panel's creation: the device view's own pages and idle work are not wanted here.
    QZ::QZRESULT Initialize() override { return QZ::LPanel::Initialize(); }
    QZ::RCPtr<IUITests> GetUITests() override { return QZ::RCPtr<IUITests>(); }
    QZ::RCPtr<IDeviceTests> GetDeviceTests() override { return mDeviceTests; }
    QZ::RCPtr<ISystemTests> GetSystemTests() override { return mSystemTests; }

    QZ::RCPtr<IDeviceTests> mDeviceTests;
    QZ::RCPtr<ISystemTests> mSystemTests;
};
QZ_TEST_MODULE_CONTROLS_END

} // namespace QZTest
