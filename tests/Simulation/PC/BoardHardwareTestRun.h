#pragma once
// Runs the board's hardware tests through their engines on the simulated PC: the Bluetooth service
// on the PC's private bus for the time of a scope, and one engine run to its result and log.

#include "Panel/Engine/VK20Common/Platform/VK20Bluetooth.h"
#include "Panel/Engine/VK20Common/Platform/VK20DBusClient.h"
#include "tests/Panel/Engine/TestAppCommon/TestEngineSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace QZTest {

// The Bluetooth test's service on the system bus the simulated PC brought up, while it lives.
class BoardBluetoothScope
{
public:
    BoardBluetoothScope()
        : mClient(QZ::VK20::LDBusClient::GetInstance())
        , mBluetooth(QZ::VK20::LBluetooth::Create(mClient))
    {
        QZ::RCPtr<QZ::VK20::LBluetooth> bluetooth = mBluetooth;
        QZ::VK20::SetBluetoothProvider([bluetooth] { return QZ::RCPtr<QZ::VK20::LIBluetooth>(bluetooth.Get()); });
    }
    ~BoardBluetoothScope()
    {
        QZ::VK20::SetBluetoothProvider({});
        mBluetooth = nullptr;
        mClient = nullptr;
        QZ::VK20::LDBusClient::ReleaseInstance();
    }
    BoardBluetoothScope(const BoardBluetoothScope&) = delete;
    BoardBluetoothScope& operator=(const BoardBluetoothScope&) = delete;

private:
    QZ::RCPtr<QZ::VK20::LDBusClient> mClient;
    QZ::RCPtr<QZ::VK20::LBluetooth> mBluetooth;
};

// Runs a hardware test through its engine: the result and the log's body. The tests run on real
// time (a stuck fan is measured three times over), so a loaded machine gets several patience
// periods.
inline std::pair<std::int32_t, std::vector<std::string>> RunHardwareEngine(TestRegistries& registries,
    RecorderScope& recorder, const std::string& id)
{
    constexpr int kPatiencePeriods = 6;
    QZ::RCPtr<QZ::LTestEngine> engine = registries.Engine(id);
    const std::size_t before = recorder->Count(QZ::NID_TEST_COMPLETED);
    EXPECT_EQ(QZ::kResultOk, engine->Start());
    bool completed = false;
    for (int period = 0; period < kPatiencePeriods && !completed; ++period)
        completed = recorder->DrainCompletions(before + 1);
    EXPECT_TRUE(completed);
    const Delivered* last = recorder->Last(QZ::NID_TEST_COMPLETED);
    return {last != nullptr ? last->result : -1, Lines(engine->GetLog())};
}

} // namespace QZTest
