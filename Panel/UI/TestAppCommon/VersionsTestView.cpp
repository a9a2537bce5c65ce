// The versions page: the version labels read on a worker, the verdict on the panel.
#include "Panel/UI/TestAppCommon/VersionsTestView.h"

#include "Panel/Engine/TestAppCommon/ApplicationAccess.h"
#include "Panel/Engine/TestAppCommon/VersionInfoBinding.h"
#include "Panel/UI/TestAppCommon/ManualVerificationTestPanel.h"
#include "Panel/UI/TestAppCommon/SkinText.h"
#include "QZFramework/ControlBase/ConditionsParam.h"
#include "QZFramework/Controls/Label.h"
#include "QZFramework/Notification/NotificationClient.h"
#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/Exception.h"
#include "QZFramework/ObjectBase/Wrapper.h"

namespace QZ {

using namespace VersionsTestViewTexts;
using VersionTextsPayload = LWrapper<VersionTexts, LRefCountedObject>;

template void CreateControlT<LVersionsTestView>(RCPtr<IControl>&, IControl*, const RCPtr<LControlDescriptor>&);

LVersionsTestView::LVersionsTestView(LControl* parent, const String& name)
    : LTestModuleView(parent, name)
{
}

LVersionsTestView::~LVersionsTestView()
{
    // Joins every worker, including ones still reading, before the members are destroyed.
    WaitForRefreshes();
}

QZRESULT LVersionsTestView::Initialize()
{
    const QZRESULT base = LTestModuleView::Initialize();
    if (base < 0)
        return base;
    // The handler routes kNidVersionTextsRead from the application center to OnVersionTextsRead.
    // The workers post through that center's queue, so the texts reach the view on the thread that
    // drains it.
    mNotificationHandlerRCPtr =
        RCPtr<LNotificationHandler<LVersionsTestView>>(new LNotificationHandler<LVersionsTestView>(this));
    if (!mNotificationHandlerRCPtr)
        ThrowRuntimeError(
            ExceptionText(kRuntimeErrorKind, "Null Pointer : Cannot create notification handler",
                VersionsTestViewTexts::kSourcePath, VersionsTestViewTexts::kLineNoHandlerTable)
                .c_str());
    const RCPtr<LNotificationCenter> center = ApplicationAccess::GetApplicationNotificationCenter();
    mNotificationHandlerRCPtr->AddHandler(&LVersionsTestView::OnVersionTextsRead,
                                          RCPtr<LNotificationDistributor>(center.Get()), kNidVersionTextsRead, 0);
    return 0;
}

QZRESULT LVersionsTestView::Destroy()
{
    // Joined before the base Destroy so that no refresh is still running while the control is torn
    // down.
    WaitForRefreshes();
    return LTestModuleView::Destroy();
}

void LVersionsTestView::OnConditionsChanged(const RCPtr<LConditionsParam>& conditions)
{
    LTestModuleView::OnConditionsChanged(conditions);
    if (!conditions)
        return;
    // Only conditions newly set count. If old is kContainsFocus and new is
    // kHasFocus|kContainsFocus, kHasFocus is gained and a refresh runs. Moving the focus between
    // children inside the page gains nothing.
    const std::int32_t gained = conditions->mNewConditions & ~conditions->mOldConditions;
    if ((gained & (kHasFocus | kContainsFocus)) != 0)
        RefreshVersionLabels();
}

void LVersionsTestView::ResetTest()
{
    RCPtr<LControl> keep(this);
    const RectT<double> r = GetRect();
    // A hidden or zero-sized page is not refreshed on reset. Its labels change the next time the
    // focus enters.
    if (IsVisible(false) && r.width > 0 && r.height > 0)
        RefreshVersionLabels();
    if (!ResetManualVerificationTest(GetManualVerificationTest()))
        LogAssertion(VersionsTestViewTexts::kSourcePath, VersionsTestViewTexts::kLineResetNoPanel);
    // An empty variant tells the parents that the result changed without giving a value.
    NotifyTestResultChanged(Variant());
}

RCPtr<IManualVerificationTest> LVersionsTestView::GetManualVerificationTest()
{
    // The child of that name must also implement IManualVerificationTest; any other child gives
    // empty.
    RCPtr<IManualVerificationTest> panel(
        dynamic_cast<IManualVerificationTest*>(FindChildByName(String("manualVerificationTest")).Get()));
    if (!panel)
        LogAssertion(VersionsTestViewTexts::kSourcePath, VersionsTestViewTexts::kLineNoPanel);
    return panel;
}

void LVersionsTestView::RefreshVersionLabels()
{
    // Finished workers are reaped first, so mWorkers holds only this refresh and those still
    // running.
    JoinEndedWorkers();
    // Each refresh gets a new number, and only texts carrying the latest number are shown. A slow
    // older worker that ends after a newer one is therefore ignored.
    const std::uint64_t refresh = ++mLatestRefresh;
    // The view travels to the worker only as an untyped pointer, which OnVersionTextsRead compares
    // for identity.
    const void* view = this;
    auto done = std::make_shared<std::atomic<bool>>(false);
    Worker worker;
    worker.done = done;
    // The bindings are created and read on the worker, so a slow inquiry blocks only this thread.
    worker.thread = std::thread([view, refresh, done] {
        RCPtr<VersionTextsPayload> payload(new VersionTextsPayload());
        payload->mView = view;
        payload->mRefresh = refresh;
        const RCPtrArray<LIVersionInfoBinding> bindings = GetVersionInfoBindingFactory().CreateBindings();
        for (std::uint32_t i = 0; i < bindings.GetCount(); ++i)
        {
            const LIVersionInfoBinding* binding = bindings.GetAt(i).Get();
            if (binding == nullptr)
                continue;
            String text;
            binding->GetValueText(text);
            payload->mTexts.emplace_back(binding->GetLabelName(), text);
        }
        // Posting, not calling the view, hands the texts back to the thread that drains the
        // application queue.
        LNotificationClient::PostNotification(kNidVersionTextsRead, RCPtr<LRefCountedObject>(payload),
                                              ApplicationAccess::GetApplicationNotificationCenter());
        // Set after the post, so JoinEndedWorkers only joins a thread whose work is done.
        done->store(true);
    });
    mWorkers.push_back(std::move(worker));
}

void LVersionsTestView::JoinEndedWorkers()
{
    for (auto it = mWorkers.begin(); it != mWorkers.end();)
    {
        // Only ended workers are joined, so this call never waits on a running read.
        if (it->done->load())
        {
            it->thread.join();
            it = mWorkers.erase(it);
        }
        else
        {
            ++it;
        }
    }
}

NotificationHandlerResultCode LVersionsTestView::OnVersionTextsRead(const RCPtr<LNotificationDistributor>&,
                                                                    const ConstRCPtr<LNotification>& notification)
{
    const auto* texts =
        notification ? dynamic_cast<const VersionTextsPayload*>(notification->GetPayload().Get()) : nullptr;
    // Another versions page's texts, or those of an older refresh, are not this page's to show.
    if (texts == nullptr || texts->mView != static_cast<const void*>(this) || texts->mRefresh != mLatestRefresh)
        return 0;
    ShowVersionTexts(*texts);
    return 1;
}

void LVersionsTestView::ShowVersionTexts(const VersionTexts& texts)
{
    RCPtr<LControl> keep(this);
    for (const auto& named : texts.mTexts)
    {
        // A label is looked up by the binding's label name among the view's direct children.
        RCPtr<LLabel> label(dynamic_cast<LLabel*>(FindChildByName(named.first).Get()));
        if (!label)
        {
            LogAssertion(VersionsTestViewTexts::kSourcePath, VersionsTestViewTexts::kLineNoLabel);
            continue;
        }
        // The version text is a fill value for the label's "LABEL" parameter, not a format.
        label->SetText(FillSkinText(label->GetCreateParam(String("LABEL")), {named.second}));
    }
}

void LVersionsTestView::WaitForRefreshes()
{
    // Unlike JoinEndedWorkers, this also waits on running workers, so it can block until their
    // reads finish.
    for (Worker& worker : mWorkers)
        if (worker.thread.joinable())
            worker.thread.join();
    mWorkers.clear();
}

} // namespace QZ
