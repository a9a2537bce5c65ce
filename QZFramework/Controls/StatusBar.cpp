#include "QZFramework/Controls/StatusBar.h"

#include "QZFramework/Notification/NotificationIds.h"
#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/WrapperStringable.h"

namespace QZ {

using namespace StatusBarTexts;

namespace {
using StatusText = LWrapperStringable<String, &StringToString, LTaggableObject>;
} // namespace

LStatusBar::LStatusBar(LControl* parent, const String& name)
    : LControl(parent, name)
{
}

LStatusBar::~LStatusBar() = default;

QZRESULT LStatusBar::Initialize()
{
    const QZRESULT result = LControl::Initialize();
    mNotificationHandlerRCPtr = RCPtr<LNotificationHandler<LStatusBar>>(new LNotificationHandler<LStatusBar>(this));
    if (!mNotificationHandlerRCPtr)
    {
        LogAssertion(StatusBarTexts::kSourcePath, StatusBarTexts::kLineNoHandler);
    }
    else
    {
        // Latest only: of the texts posted between two ticks only the newest is delivered.
        const QZRESULT bound = mNotificationHandlerRCPtr->AddHandler(
            &LStatusBar::OnSetStatusText, RCPtr<LNotificationDistributor>(this), NID_SET_STATUS_TEXT, 1);
        QZ_ASSERT(bound >= 0, StatusBarTexts::kSourcePath, StatusBarTexts::kLineRegistration);
    }
    if (AttachDistributor(RCPtr<LNotificationDistributor>(this)) >= 0)
    {
        AdjustContainedRefCount(1);
        mQueueAttached = true;
    }
    RequestIdle();

    mLabelRCPtr = RCPtr<LLabel>(dynamic_cast<LLabel*>(FindChildByName(String("label1")).Get()));
    QZ_ASSERT(mLabelRCPtr, StatusBarTexts::kSourcePath, StatusBarTexts::kLineNoLabel);
    const RCPtr<LStringTable> labelParams = mLabelRCPtr ? mLabelRCPtr->GetCreateParams() : RCPtr<LStringTable>();
    if (!labelParams || !labelParams->Lookup(String("LABEL"), mDefaultText))
        LogAssertion(StatusBarTexts::kSourcePath, kLineNoDefaultText);
    return result;
}

QZRESULT LStatusBar::ApplyCreateParams()
{
    const QZRESULT result = LControl::ApplyCreateParams();
    SetNotFocusable(true);
    return result;
}

QZRESULT LStatusBar::PostInitialize()
{
    mSavedHeight = mRect.height;
    return 0;
}

QZRESULT LStatusBar::PostStatusText(const String& text)
{
    return PostNewNotification(NID_SET_STATUS_TEXT, RCPtr<LRefCountedObject>(new StatusText(text)));
}

QZRESULT LStatusBar::SetStatusTextNow(const String& text)
{
    // Texts posted before this one must not replace it at the next tick.
    DeliverQueuedNotifications(false);
    if (mLabelRCPtr)
        mLabelRCPtr->SetText(text);
    // The host stands for the window the tree lives in; a bar outside any window repaints nothing.
    IControlHost* host = GetHost();
    if (host != nullptr)
    {
        const PointT<double> size = host->GetClientSize();
        host->InvalidateRootRect(RectT<int>(0, 0, static_cast<int>(size.x), static_cast<int>(size.y)));
    }
    return 0;
}

NotificationHandlerResultCode LStatusBar::OnSetStatusText(const RCPtr<LNotificationDistributor>& from,
                                                          const ConstRCPtr<LNotification>& notification)
{
    QZ_ASSERT(from.Get() == static_cast<LNotificationDistributor*>(this), StatusBarTexts::kSourcePath,
        kLineForeignSender);
    const auto* text = dynamic_cast<const StatusText*>(notification->GetPayload().Get());
    if (text != nullptr && mLabelRCPtr)
        mLabelRCPtr->SetText(*text);
    return 1;
}

void LStatusBar::ProcessIdle()
{
    DeliverQueuedNotifications(false);
}

QZRESULT LStatusBar::SetHeight(double height)
{
    LLayoutDescriptor::PositionSpec position;
    LLayoutDescriptor::SizeSpec size;
    GetAxisPlacement(1, position, size);
    size.mReference = LLayoutDescriptor::kSizeSelf;
    size.mRel = 0.0f;
    size.mAbs = height;
    return SetAxisPlacement(1, position, size);
}

QZRESULT LStatusBar::Expand()
{
    return SetHeight(mSavedHeight);
}

QZRESULT LStatusBar::Collapse()
{
    return SetHeight(0.0);
}

void LStatusBar::DetachQueue()
{
    // The count falls before the queue lets go of its reference to the bar as its distributor;
    // closing also ends the queue's own posting receiver, which refers back to the bar too.
    if (mQueueAttached)
    {
        mQueueAttached = false;
        AdjustContainedRefCount(-1);
    }
    CloseQueue();
}

QZRESULT LStatusBar::Destroy()
{
    DetachQueue();
    return LControl::Destroy();
}

QZRESULT LStatusBar::RemoveContainedReferences()
{
    DetachQueue();
    return LControl::RemoveContainedReferences();
}

} // namespace QZ
