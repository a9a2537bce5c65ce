#pragma once
// What the MIDI engine tests share: a receiver that records what its client gets, a client of the
// "application" center that records connection notifications, and a fixture that sets up the
// simulated unit with a MIDI manager stored in the application access (and takes both away).

#include "Panel/Engine/TestAppCommon/ApplicationAccess.h"
#include "Panel/Engine/TestAppCommon/MidiClient.h"
#include "Panel/Engine/TestAppCommon/MidiDeviceStatusChecker.h"
#include "Panel/Engine/TestAppCommon/MidiManager.h"
#include "QZFramework/Notification/NotificationIds.h"
#include "Simulation/Unit/SimulatedUnit.h"

#include "WaitableList.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace QZTest {

using MidiBytes = QZSim::MidiBytes;

inline MidiBytes BytesOf(const QZ::IArray<signed char>& message)
{
    const auto* data = reinterpret_cast<const unsigned char*>(message.GetData());
    return MidiBytes(data, data + message.GetCount());
}

inline QZ::MidiMessage MessageOf(const MidiBytes& bytes)
{
    return QZ::MidiMessage(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

class RecordingMidiReceiver : public QZ::LMidiClientCallbackReceiver
{
public:
    void OnMidiMessageReceived(const QZ::MidiMessage& message, std::uint32_t) override { mMessages.Add(BytesOf(message)); }
    bool WaitFor(std::size_t count, int timeoutMs = 5000) { return mMessages.WaitFor(count, timeoutMs); }
    std::vector<MidiBytes> Messages() const { return mMessages.Items(); }

private:
    WaitableList<MidiBytes> mMessages;
};

// Records the connection notifications delivered from the "application" center.
class ConnectionNotificationRecorder : public QZ::LNotificationClient
{
public:
    struct Record
    {
        bool input;
        std::string device;
        int status;
    };

    QZ::NotificationHandlerResultCode ReceiveNotification(const QZ::RCPtr<QZ::LNotificationDistributor>&,
        const QZ::ConstRCPtr<QZ::LNotification>& notification) override
    {
        const auto* payload =
            dynamic_cast<const QZ::LMidiDeviceConnectionStatusChangedNotification*>(notification->GetPayload().Get());
        if (payload != nullptr)
            mRecords.push_back({notification->GetId() == QZ::InternNotificationId(QZ::NID_MIDI_INPUT_DEVICE_CONNECTION_STATUS_CHANGED),
                payload->mDeviceName.GetCString(), payload->mStatus});
        return 1;
    }

    std::vector<Record> mRecords;
};

inline bool operator==(const ConnectionNotificationRecorder::Record& a, const ConnectionNotificationRecorder::Record& b)
{
    return a.input == b.input && a.device == b.device && a.status == b.status;
}

inline std::ostream& operator<<(std::ostream& out, const ConnectionNotificationRecorder::Record& r)
{
    return out << (r.input ? "input " : "output ") << r.device << " " << r.status;
}

// The unit's three processors without its loopback device, which answers no identity request and
// so costs every resolution a second.
inline QZSim::SimulatedUnitSettings ProcessorsOnly()
{
    QZSim::SimulatedUnitSettings settings;
    settings.midi.devices.resize(3);
    return settings;
}

class MidiUnitFixture : public ::testing::Test
{
protected:
    void SetUp() override { StartUnit(QZSim::SimulatedUnitSettings()); }
    void TearDown() override
    {
        StopUnit();
        Center()->DiscardQueuedNotifications();
    }

    void StartUnit(const QZSim::SimulatedUnitSettings& settings)
    {
        StopUnit();
        mUnit = QZSim::SimulatedUnit::SetUp(settings);
        QZ::LMidiManager::Create(mManager);
        QZ::ApplicationAccess::SetMidiManager(mManager);
        mManager->GetMidiCommInterface(mMidiComm);
    }
    void StopUnit()
    {
        QZ::ApplicationAccess::SetMidiManager(QZ::RCPtr<QZ::LMidiManager>());
        mMidiComm = QZ::RCPtr<QZ::LMidiCommInterface>();
        mManager = QZ::RCPtr<QZ::LMidiManager>();
        mUnit.reset();
    }

    static QZ::RCPtr<QZ::LNotificationCenter> Center() { return QZ::ApplicationAccess::GetApplicationNotificationCenter(); }
    // Delivers what waits in the "application" center, as the idle timer would.
    static void DrainCenter() { Center()->DeliverQueuedNotifications(false); }

    QZSim::UnitMidi& Midi() { return mUnit->Midi(); }

    std::unique_ptr<QZSim::SimulatedUnit> mUnit;
    QZ::RCPtr<QZ::LMidiManager> mManager;
    QZ::RCPtr<QZ::LMidiCommInterface> mMidiComm;
};

} // namespace QZTest
