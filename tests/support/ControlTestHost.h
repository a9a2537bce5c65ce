#pragma once
// A stand-in for the root window while controls are tested without one: a window of a fixed
// client size, a manual millisecond clock, the invalidated rectangles recorded, and an idle
// distributor that Tick() fires as the root window's idle pass does.

#include "QZFramework/ControlBase/Control.h"
#include "QZFramework/Notification/Notification.h"
#include "QZFramework/Notification/NotificationDistributor.h"
#include "QZFramework/Notification/NotificationIds.h"

#include <cstdint>
#include <vector>

namespace QZTest {

class ControlTestHost : public QZ::IControlHost
{
public:
    ControlTestHost(double width, double height)
        : mSize(width, height)
        , mIdle(new QZ::LNotificationDistributor())
    {
    }
    // Makes the control the top level of this host and lays its tree out in the host's size. The
    // host keeps no reference: the test owns its controls and lets them go before the host.
    void Adopt(const QZ::RCPtr<QZ::LControl>& control)
    {
        control->SetHost(this);
        control->ProcessRootWindowAquired();
        control->RecalculateLayout();
        // The tree was made before it had a size: its condition bits are taken afresh, as when a
        // window shows its tree.
        std::vector<QZ::RCPtr<QZ::LControl>> all;
        control->CollectDescendants(all);
        control->UpdateConditions();
        for (const QZ::RCPtr<QZ::LControl>& descendant : all)
            descendant->UpdateConditions();
    }

    QZ::PointT<double> GetClientSize() const override { return mSize; }
    std::int64_t GetMilliseconds() const override { return mNow; }
    void InvalidateRootRect(const QZ::RectT<int>& rect) override { mInvalid.push_back(rect); }
    QZ::RCPtr<QZ::LNotificationDistributor> GetIdleDistributor() override { return mIdle; }
    QZ::RCPtr<QZ::LRenderer> GetOffscreenRenderer() override { return mRenderer; }

    // Moves the clock on and delivers one idle notification.
    void Tick(std::int64_t milliseconds)
    {
        mNow += milliseconds;
        mIdle->DistributeNotification(QZ::LNotification::Create(QZ::NID_IDLE));
    }

    QZ::PointT<double> mSize;
    std::int64_t mNow = 0;
    std::vector<QZ::RectT<int>> mInvalid;
    QZ::RCPtr<QZ::LNotificationDistributor> mIdle;
    // The window's renderer: offscreen surfaces are made with it (empty: none can be).
    QZ::RCPtr<QZ::LRenderer> mRenderer;
};

} // namespace QZTest
