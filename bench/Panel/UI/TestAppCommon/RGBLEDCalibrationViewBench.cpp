// How long an RGB LED calibration save holds the message thread: the save button's handler on the
// page in a window against the simulated unit (set and store messages, the unit's 400 ms store
// pause, then the new start, request and reply, and the working set sent back), with the real
// sleep and wait; beside a plain reference doing the same exchange in the same run on a bare
// client (the same messages, the same pause, the same reply wait).
#include "Panel/Engine/TestAppCommon/MidiClient.h"
#include "Panel/Engine/TestAppCommon/MidiDeviceAddress.h"
#include "Panel/Engine/TestAppCommon/RGBLEDCalibrationProtocol.h"
#include "Panel/UI/TestAppCommon/RGBLEDCalibrationView.h"
#include "QZFramework/Utilities/Threading/EventData.h"

#include "../../../../tests/Panel/UI/TestAppCommon/RGBPageSkin.h"
#include "../../../../tests/Panel/UI/TestAppCommon/UnitOnSeams.h"
#include "ViewHarness.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

namespace {

void BM_RGBPageSaveStall(benchmark::State& state)
{
    QZTest::UnitOnSeams unit;
    QZ::RCPtr<QZ::LRGBLEDCalibrationView> view;
    {
        QZTest::ViewHarness window(640, 400);
        window.Register<QZ::LRGBLEDCalibrationView>("TestApp.Calibration.RGBLEDsCalibrationView");
        if (!window.ReadSkin({QZTest::Skin("Framework.Panel", "main", 0, 0, 640, 400, {QZTest::RGBPageSkin()}).Looks("page")},
                             QZTest::RGBPageResources()))
        {
            state.SkipWithError("skin");
            return;
        }
        window.Show("main");
        view = window.Find<QZ::LRGBLEDCalibrationView>("rgbCalibration");
        view->SetFocus(); // entering the page reads the calibration
        for (auto _ : state)
            view->OnSaveButtonClicked(QZ::RCPtr<QZ::LNotificationDistributor>(), QZ::ConstRCPtr<QZ::LNotification>());
        if (view->GetState() != QZ::LRGBLEDCalibrationView::kSelecting)
            state.SkipWithError("the save did not read the calibration again");
        view = QZ::RCPtr<QZ::LRGBLEDCalibrationView>();
    }
}
BENCHMARK(BM_RGBPageSaveStall)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The same exchange on a bare client that parses the reply and sets an event.
class ReplyCatcher : public QZ::LMidiClientCallbackReceiver
{
public:
    explicit ReplyCatcher(const QZ::RGBLEDCalibrationProtocol& protocol)
        : mProtocol(protocol)
    {
    }
    void OnMidiMessageReceived(const QZ::MidiMessage& message, std::uint32_t) override
    {
        QZ::RGBLEDCalibrationEntries entries;
        if (mProtocol.ParseCalibrationDataMessage(message, entries) >= 0)
        {
            mEntries = entries;
            mReply.Set();
        }
    }
    const QZ::RGBLEDCalibrationProtocol& mProtocol;
    QZ::RGBLEDCalibrationEntries mEntries;
    QZ::Event mReply{QZ::LEventData::kWaitAuto};
};

void BM_PlainClientSaveExchange(benchmark::State& state)
{
    QZTest::UnitOnSeams unit;
    QZ::MidiPortProperties properties;
    QZ::GetMidiPortProperties(0, 0, properties);
    QZ::RGBLEDCalibrationProtocol protocol(QZ::MidiDeviceAddress::FromPortProperties(properties));
    QZ::RCPtr<ReplyCatcher> catcher(new ReplyCatcher(protocol));
    QZ::RCPtr<QZ::LMidiClient> client = QZ::LMidiClient::CreateForFunction(0, 0, QZ::RCPtr<QZ::LMidiClientCallbackReceiver>(catcher.Get()));
    client->Open();
    client->SendMessage(protocol.CreateStartCalibrationMessage(1.0));
    client->SendMessage(protocol.CreateRequestCalibrationDataMessage());
    catcher->mReply.Wait(500);
    QZ::RGBLEDCalibrationEntries working = catcher->mEntries;
    for (auto _ : state)
    {
        client->SendMessage(protocol.CreateSetCalibrationDataMessage(working));
        client->SendMessage(protocol.CreateStoreCalibrationDataMessage());
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        client->SendMessage(protocol.CreateStartCalibrationMessage(1.0));
        catcher->mReply.Reset();
        client->SendMessage(protocol.CreateRequestCalibrationDataMessage());
        if (catcher->mReply.Wait(500) != 0)
            state.SkipWithError("no reply");
        working = catcher->mEntries;
        client->SendMessage(protocol.CreateSetCalibrationDataMessage(working));
    }
    client->SetCallbackReceiver(QZ::RCPtr<QZ::LMidiClientCallbackReceiver>());
    client->Close();
}
BENCHMARK(BM_PlainClientSaveExchange)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace
