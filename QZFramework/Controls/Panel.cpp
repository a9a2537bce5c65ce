// The panel: sibling keys handed on to its children, unhandled keys and Tab navigation passed up.
#include "QZFramework/Controls/Panel.h"

#include "QZFramework/ControlBase/KeyParam.h"
#include "QZFramework/Notification/NotificationIds.h"
#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/DebugTracer.h"
#include "QZFramework/ObjectBase/Exception.h"

namespace QZ {

using namespace PanelTexts;

LPanel::LPanel(LControl* parent, const String& name)
    : LScrollView(parent, name)
{
}

LPanel::~LPanel() = default;

QZRESULT LPanel::Initialize()
{
    const QZRESULT base = LScrollView::Initialize();
    if (base < 0)
    {
        LogAssertion(kSourcePath, kLineInitialize);
        return base;
    }
    if (GetParent() == nullptr)
        return 0;
    mNotificationHandlerRCPtr = RCPtr<LNotificationHandler<LPanel>>(new LNotificationHandler<LPanel>(this));
    QZ_ASSERT(mNotificationHandlerRCPtr, kSourcePath, kLineNoHandlerTable);
    const QZRESULT bound = mNotificationHandlerRCPtr->AddHandler(
        &LPanel::OnSiblingKey, RCPtr<LNotificationDistributor>(GetParent()), NID_SIBLING_KEY, 0);
    if (bound != 0)
    {
        LogAssertion(kSourcePath, kLineSubscription);
        return kResultFailed;
    }
    return 0;
}

NotificationHandlerResultCode LPanel::OnSiblingKey(const RCPtr<LNotificationDistributor>&,
                                                   const ConstRCPtr<LNotification>& notification)
{
    LSiblingKeyParam* offered =
        dynamic_cast<LSiblingKeyParam*>(const_cast<LRefCountedObject*>(notification->GetPayload().Get()));
    if (offered == nullptr)
        return 1;
    RCPtr<LSiblingKeyParam> inner(new LSiblingKeyParam(offered->mKey, RCPtr<IControl>(this)));
    DeliverNow(NID_SIBLING_KEY, RCPtr<LRefCountedObject>(inner.Get()));
    offered->mResult = inner->mResult == LSiblingKeyParam::kHandled ? LSiblingKeyParam::kHandled : 1;
    return 1;
}

std::uint32_t LPanel::ModifierFlags(std::int32_t code, std::uint32_t side)
{
    struct Row
    {
        std::int32_t keyBit;
        std::uint32_t flag;
        std::uint32_t sideA;
        std::uint32_t flagA;
        std::uint32_t sideB;
        std::uint32_t flagB;
    };
    static constexpr Row kRows[] = {
        {KeyCode::kShift, 0x8, 0x1, 0x10, 0x2, 0x20},
        {KeyCode::kCtrl, 0x1, 0x4, 0x2, 0x8, 0x4},
        {KeyCode::kAlt, 0x40, 0x10, 0x80, 0x20, 0x100},
        {KeyCode::kCmd, 0x200, 0x40, 0x400, 0x80, 0x800},
    };
    std::uint32_t flags = 0;
    if (code < 0)
        return 0;
    for (const Row& row : kRows)
    {
        if ((code & row.keyBit) == 0)
            continue;
        flags |= row.flag;
        if ((side & row.sideA) != 0)
            flags |= row.flagA;
        if ((side & row.sideB) != 0)
            flags |= row.flagB;
    }
    if ((code & KeyCode::kFifth) != 0)
        flags |= 0x1000;
    return flags;
}

} // namespace QZ
