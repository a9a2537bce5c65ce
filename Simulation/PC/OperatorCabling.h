#pragma once
// The operator at the audio bench: re-cables the unit and the measuring interface for the
// configuration of the audio quality test that starts, as the set-up panel's text asks. Listens to
// the "application" center for "NID_AQT2_TEST_STARTED" (the program posts it with the
// configuration's index); product code does nothing for it. The outside control can stop the
// operator re-cabling, to cable wrongly on purpose.

#include "QZFramework/Notification/NotificationClient.h"
#include "Simulation/Unit/Audio/SimulatedAudioBench.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

namespace QZSim {

class OperatorCabling : public QZ::LNotificationClient
{
public:
    // The cabling of a configuration: the auxiliary inputs for the headphones-to-auxiliary ones (6
    // and 7), the master's RCA outputs into the measuring interface for 9, the default cabling
    // for the others.
    static std::vector<SimulatedAudioRoute> CablingFor(std::int32_t configuration);

    // Registers with the "application" center.
    static QZ::RCPtr<OperatorCabling> Create(SimulatedAudioBench& bench);

    // Whether the operator re-cables when a configuration starts (on at first).
    void SetRecabling(bool recable) { mRecabling = recable; }
    bool IsRecabling() const { return mRecabling; }
    // Ends the registration and lets go of the bench (before the bench goes).
    void Stop();
    // A broken cable or circuit that stays broken whatever the operator cables: every route table
    // the operator puts in (and the one in place now) passes through it; an empty one heals.
    using CablingFault = std::function<void(std::vector<SimulatedAudioRoute>& routes)>;
    void SetCablingFault(CablingFault fault);
    // Cables the bench for a configuration now, as when it starts; false once stopped.
    bool Recable(std::int32_t configuration);

    QZ::NotificationHandlerResultCode ReceiveNotification(const QZ::RCPtr<QZ::LNotificationDistributor>& from,
        const QZ::ConstRCPtr<QZ::LNotification>& notification) override;

private:
    explicit OperatorCabling(SimulatedAudioBench& bench);

    // Puts the routes in through the fault; mLock held.
    void SetRoutesLocked(std::vector<SimulatedAudioRoute> routes);

    std::mutex mLock;
    SimulatedAudioBench* mBench; // null once stopped
    CablingFault mFault;
    std::vector<SimulatedAudioRoute> mIntact; // the table as cabled, before the fault
    std::atomic<bool> mRecabling{true};
};

} // namespace QZSim
