/*
 * Re-cables a simulated audio bench when the program's test-started notification arrives, or on a
 * direct Recable call, passing each route table through an optional fault first. Create registers
 * the object with the application notification center, and Stop unregisters it and drops the
 * bench, after which the calls do nothing. One mutex guards the bench pointer, the fault and the
 * intact table, so notifications and control calls from other threads do not interleave.
 */
#include "Simulation/PC/OperatorCabling.h"

#include "Panel/Engine/TestAppCommon/AQT2TestEngine.h"
#include "Panel/Engine/TestAppCommon/ApplicationAccess.h"
#include "QZFramework/Notification/NotificationCenter.h"
#include "QZFramework/Notification/NotificationIds.h"
#include "QZFramework/ObjectBase/Wrapper.h"

namespace QZSim {

namespace {

constexpr std::int32_t kHeadphonesToAuxiliaryLeft = 6;
constexpr std::int32_t kHeadphonesToAuxiliaryRight = 7;
constexpr std::int32_t kMasterRca = 9;

} // namespace

// For example, configuration 6 or 7 gives the auxiliary routes, 9 gives the master RCA routes, and
// any other value, such as 0 or -1, gives the default routes.
std::vector<SimulatedAudioRoute> OperatorCabling::CablingFor(std::int32_t configuration)
{
    switch (configuration) {
    case kHeadphonesToAuxiliaryLeft:
    case kHeadphonesToAuxiliaryRight:
        return SimulatedAudioBench::AuxiliaryRoutes();
    case kMasterRca:
        return SimulatedAudioBench::MasterRcaRoutes();
    default:
        return SimulatedAudioBench::DefaultRoutes();
    }
}

OperatorCabling::OperatorCabling(SimulatedAudioBench& bench)
    : mBench(&bench)
{
}

QZ::RCPtr<OperatorCabling> OperatorCabling::Create(SimulatedAudioBench& bench)
{
    QZ::RCPtr<OperatorCabling> cabling(new OperatorCabling(bench));
    const QZ::RCPtr<QZ::LNotificationCenter> center = QZ::ApplicationAccess::GetApplicationNotificationCenter();
    cabling->RegisterForNotification(QZ::RCPtr<QZ::LNotificationDistributor>(center), QZ::NID_AQT2_TEST_STARTED);
    return cabling;
}

void OperatorCabling::Stop()
{
    // Unregistering first stops new notifications. One already running finishes under mLock before
    // mBench is cleared, and any later one sees null.
    UnregisterAll();
    std::lock_guard<std::mutex> guard(mLock);
    mBench = nullptr;
}

QZ::NotificationHandlerResultCode OperatorCabling::ReceiveNotification(const QZ::RCPtr<QZ::LNotificationDistributor>&,
    const QZ::ConstRCPtr<QZ::LNotification>& notification)
{
    using Payload = QZ::LWrapper<QZ::AQT2::TestStartedNotificationPayload>;
    // A payload of another type casts to null and is ignored, and the handler still returns 0.
    const auto* started = dynamic_cast<const Payload*>(notification->GetPayload().Get());
    std::lock_guard<std::mutex> guard(mLock);
    if (started != nullptr && mBench != nullptr && mRecabling)
        SetRoutesLocked(CablingFor(started->configurationIndex));
    return 0;
}

void OperatorCabling::SetCablingFault(CablingFault fault)
{
    std::lock_guard<std::mutex> guard(mLock);
    if (mBench == nullptr)
        return;
    // An empty mIntact means no table has been recorded yet, so the bench's current routes become
    // the unbroken table.
    if (mIntact.empty())
        mIntact = mBench->GetRoutes();
    mFault = std::move(fault);
    // Reapplying the intact table makes a new fault take effect at once, and an empty fault puts
    // the unbroken cabling back.
    SetRoutesLocked(mIntact);
}

bool OperatorCabling::Recable(std::int32_t configuration)
{
    std::lock_guard<std::mutex> guard(mLock);
    if (mBench == nullptr)
        return false;
    SetRoutesLocked(CablingFor(configuration));
    return true;
}

void OperatorCabling::SetRoutesLocked(std::vector<SimulatedAudioRoute> routes)
{
    // The copy is kept before the fault edits routes, so a later fault always starts from the real
    // cabling and not from an already broken table.
    mIntact = routes;
    if (mFault)
        mFault(routes);
    mBench->SetRoutes(routes);
}

} // namespace QZSim
