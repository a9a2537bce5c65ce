// The main control applying one list of reported values (the payload the engine posts when more
// than two values changed) to the view bound to their id, for 188 values (the whole model at
// connection) and 1000, beside a plain walk of the same packed list in the same run that hands each
// entry to the same view.
//
// The tree: the main control in a window, its device view (initialised as a plain panel) whose
// device group hands out one IO module that counts what it is given; every entry carries the IO
// module's id.
#include "Panel/Engine/TestAppCommon/RootModuleEngine.h"
#include "Panel/UI/DriverCommon/MainControl.h"
#include "QZFramework/Controls/Panel.h"
#include "QZFramework/Notification/Notification.h"
#include "QZFramework/Notification/NotificationIds.h"

#include "ViewHarness.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

class CountingIO : public QZ::LPanel, public IIOTests
{
public:
    using QZ::LPanel::LPanel;
    std::int32_t SetParamValue(const QZ::ParamDescriptor&, const QZ::Variant& value, bool) override
    {
        mSum += value.GetInt32();
        return 0;
    }
    std::int64_t mSum = 0;
};

class BenchDeviceTests : public IDeviceTests
{
public:
    explicit BenchDeviceTests(QZ::LControl* owner)
        : mOwner(owner)
    {
    }
    QZ::RCPtr<IIOTests> GetIOTests() override
    {
        return QZ::RCPtr<IIOTests>(dynamic_cast<IIOTests*>(mOwner->FindChildByName(QZ::String("ioTests")).Get()));
    }
    QZ::RCPtr<IMediaTests> GetMediaTests() override { return {}; }
    QZ::RCPtr<IAudioQualityTest2> GetAudioQualityTest2() override { return {}; }
    QZ::RCPtr<IUSBBTest> GetUSBBTest() override { return {}; }
    QZ::LControl* mOwner;
};

QZ_TEST_MODULE_CONTROLS_BEGIN
class BenchDeviceView : public QZ::LDeviceView
{
public:
    BenchDeviceView(QZ::LControl* parent, const QZ::String& name)
        : QZ::LDeviceView(parent, name)
        , mDeviceTests(new BenchDeviceTests(this))
    {
    }
    QZ::QZRESULT Initialize() override { return QZ::LPanel::Initialize(); }
    QZ::RCPtr<IUITests> GetUITests() override { return {}; }
    QZ::RCPtr<IDeviceTests> GetDeviceTests() override { return mDeviceTests; }
    QZ::RCPtr<ISystemTests> GetSystemTests() override { return {}; }
    QZ::RCPtr<IDeviceTests> mDeviceTests;
};
QZ_TEST_MODULE_CONTROLS_END

constexpr std::int32_t kIOFirstID = 131;

QZ::Variant MakeList(int count)
{
    std::vector<QZ::Variant> entries;
    for (int i = 0; i < count; ++i)
    {
        QZ::Variant items[3] = {QZ::Variant(std::int32_t(i)), QZ::Variant(kIOFirstID), QZ::Variant()};
        QZ::Variant entry;
        entry.SetArray(items, 3);
        entries.push_back(entry);
    }
    QZ::Variant list;
    list.SetArray(entries.data(), static_cast<unsigned>(entries.size()));
    return list;
}

struct Window
{
    Window()
        : harness(std::make_unique<QZTest::ViewHarness>(320, 200))
    {
        harness->Register<QZ::LMainControl>("TestApp.MainControl");
        harness->Register<BenchDeviceView>("Test.DeviceView");
        harness->Register<CountingIO>("Test.IO");
        harness->ReadSkin({QZTest::Skin("TestApp.MainControl", "mainControl", 0, 0, 320, 200,
                                        {QZTest::Skin("Test.DeviceView", "viewDevice", 0, 0, 320, 200,
                                                      {QZTest::Skin("Test.IO", "ioTests", 0, 0, 10, 10)})})});
        main = harness->Show<QZ::LMainControl>("mainControl");
        io = harness->Find<CountingIO>("viewDevice/ioTests");
    }
    std::unique_ptr<QZTest::ViewHarness> harness;
    QZ::RCPtr<QZ::LMainControl> main;
    QZ::RCPtr<CountingIO> io;
};

void MainControlAppliesList(benchmark::State& state)
{
    Window window;
    const QZ::RCPtr<QZ::LRefCountedObject> payload(
        new LRootModuleEngine::ParamList(QZ::ParamValues(MakeList(static_cast<int>(state.range(0))))));
    const QZ::RCPtr<QZ::LNotification> notification = QZ::LNotification::Create(QZ::NID_PARAM_MODULE_STATE_CHANGE, payload);
    for (auto _ : state)
        window.main->OnParamModuleStateChange(QZ::RCPtr<QZ::LNotificationDistributor>(), notification);
    benchmark::DoNotOptimize(window.io->mSum);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The reference: one walk over the packed list, each entry's three items unpacked and handed to
// the same module.
void PlainWalk(benchmark::State& state)
{
    Window window;
    const QZ::ParamValues list(MakeList(static_cast<int>(state.range(0))));
    for (auto _ : state)
    {
        std::uint64_t offset = 0;
        QZ::Variant entry;
        while (list.ReadArrayItemAt(offset, entry))
        {
            QZ::Variant value;
            QZ::Variant id;
            QZ::Variant subKey;
            entry.GetArrayItem(0, value);
            entry.GetArrayItem(1, id);
            entry.GetArrayItem(2, subKey);
            window.io->SetParamValue(QZ::ParamDescriptor(id.GetInt32(), subKey), value, true);
        }
    }
    benchmark::DoNotOptimize(window.io->mSum);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(MainControlAppliesList)->Arg(188)->Arg(1000);
BENCHMARK(PlainWalk)->Arg(188)->Arg(1000);
