// The touch-panel page: the two sub-tests in sequence, stepped by the encoder and by their results.
#include "Panel/UI/VK20Common/CTPTestView.h"

#include "Panel/Engine/TestAppCommon/ApplicationAccess.h"
#include "Panel/UI/VK20Common/EncoderStepRelay.h"
#include "QZFramework/Controls/ScrollView.h"
#include "QZFramework/Notification/NotificationIds.h"
#include "QZFramework/ObjectBase/DebugTracer.h"
#include "QZFramework/ObjectBase/Exception.h"

namespace QZ {

using namespace CTPTestViewTexts;

// Explicit instantiation of the factory template that the header declares extern, so the page's
// creation code is compiled in this file only.
template void CreateControlT<LCTPTestView>(RCPtr<IControl>&, IControl*, const RCPtr<LControlDescriptor>&);

namespace {
// The next state for a step from `state` (0 the page, 1 follow-finger, 2 match-finger).
std::int32_t NextSubTest(std::int32_t state, bool increase)
{
    // Worked steps: an increase from 2 gives 0, back to the page; a decrease from 1 gives 0, and
    // from 0 also gives 0, which ApplyEncoderStep then ignores.
    if (increase)
        return state == 0 ? 1 : state == 1 ? 2 : 0;
    return state == 2 ? 1 : 0;
}
} // namespace

LCTPTestView::LCTPTestView(LControl* parent, const String& name)
    : LTestModuleView(parent, name)
{
}

LCTPTestView::~LCTPTestView() = default;

// A failure of the base is returned before anything is built. The handler table must exist before
// SetUpPageEncoder, which binds the encoder steps to it. The messages are applied only when
// ReadEncoderMessages finds both; otherwise SetEncoderMessages is not called.
QZRESULT LCTPTestView::Initialize()
{
    const QZRESULT base = LTestModuleView::Initialize();
    if (base < 0)
        return base;
    mNotificationHandlerRCPtr = RCPtr<LNotificationHandler<LCTPTestView>>(new LNotificationHandler<LCTPTestView>(this));
    if (!mNotificationHandlerRCPtr)
        ThrowRuntimeError(ExceptionText(kRuntimeErrorKind, "Null Pointer : Failed to create notification handler",
                                        kSourcePath, kLineNoHandlerTable).c_str());
    mEncoderMidiClientRCPtr = SetUpPageEncoder(*this, *mNotificationHandlerRCPtr, mEncoderHoldsThis, kSourcePath,
                                               kLineNoEncoderClient, kLineBindEncoderSteps);
    std::pair<MidiMessage, MidiMessage> messages;
    if (ReadEncoderMessages(*this, messages.first, messages.second))
        SetEncoderMessages(messages);
    return base;
}

void LCTPTestView::SetEncoderMessages(const std::pair<MidiMessage, MidiMessage>& messages)
{
    // The pair is stored even when no client exists, so mEncoderMessages holds the last pair
    // given.
    mEncoderMessages = messages;
    if (mEncoderMidiClientRCPtr)
        mEncoderMidiClientRCPtr->SetValueMessages(messages.first, messages.second);
}

QZRESULT LCTPTestView::BindSubTestViews()
{
    // Binding is lazy and repeatable: a failed lookup leaves mAreSubTestViewsBound false, so each
    // later call (GetTestResult, ResetTest, the getters, ProcessRootWindowAquired) tries again
    // until both views are found.
    if (mAreSubTestViewsBound)
        return 1;
    // Both views are searched as direct children of the top-level control, not of this page;
    // without a top-level control both lookups yield null and binding fails.
    LControl* top = GetTopLevelControl();
    mFollowFingerTestViewRCPtr = RCPtr<LFollowFingerTestView>(
        dynamic_cast<LFollowFingerTestView*>(top != nullptr ? top->FindChildByName(String(kFollowFingerTest)).Get() : nullptr));
    mMatchFingerTestViewRCPtr = RCPtr<LMatchFingerTestView>(
        dynamic_cast<LMatchFingerTestView*>(top != nullptr ? top->FindChildByName(String(kMatchFingerTest)).Get() : nullptr));
    if (!mFollowFingerTestViewRCPtr || !mMatchFingerTestViewRCPtr)
        return kResultFailed;
    // keep holds a reference to the page while the views are hidden and the handlers registered.
    RCPtr<LControl> keep(this);
    mFollowFingerTestViewRCPtr->SetVisible(false);
    mMatchFingerTestViewRCPtr->SetVisible(false);
    // Each view becomes a distributor of result notifications to OnSubTestResult; a failed
    // registration throws with the page's source path and the matching line constant.
    ThrowIfFailed(mNotificationHandlerRCPtr->AddHandler(&LCTPTestView::OnSubTestResult,
                                                        TestResultDistributor(mFollowFingerTestViewRCPtr.Get()),
                                                        NID_NEW_TEST_MODULE_TEST_RESULT, 0),
                  kSourcePath, kLineBindFollowFinger);
    ThrowIfFailed(mNotificationHandlerRCPtr->AddHandler(&LCTPTestView::OnSubTestResult,
                                                        TestResultDistributor(mMatchFingerTestViewRCPtr.Get()),
                                                        NID_NEW_TEST_MODULE_TEST_RESULT, 0),
                  kSourcePath, kLineBindMatchFinger);
    // Set only after both registrations succeed, so a throw leaves the page unbound.
    mAreSubTestViewsBound = true;
    return 0;
}

// Any n other than 1 or 2 hides both views; n is stored unchecked and becomes the state that
// NextSubTest steps from.
void LCTPTestView::SelectSubTest(std::int32_t n)
{
    RCPtr<LControl> keep(this);
    if (mFollowFingerTestViewRCPtr)
        mFollowFingerTestViewRCPtr->SetVisible(n == 1);
    if (mMatchFingerTestViewRCPtr)
        mMatchFingerTestViewRCPtr->SetVisible(n == 2);
    mCurrentSubTest = n;
}

void LCTPTestView::OnEncoderValueIncreased()
{
    PostEncoderStep(this, true);
}

void LCTPTestView::OnEncoderValueDecreased()
{
    PostEncoderStep(this, false);
}

NotificationHandlerResultCode LCTPTestView::OnEncoderStep(const RCPtr<LNotificationDistributor>&,
                                                          const ConstRCPtr<LNotification>& notification)
{
    return ApplyPostedEncoderStep(*this, notification);
}

void LCTPTestView::ApplyEncoderStep(bool increase)
{
    // The next state is computed first but is discarded for a decrease at 0; a decrease at 1 does
    // select 0, which hides both sub-test views.
    const std::int32_t next = NextSubTest(mCurrentSubTest, increase);
    // Backwards at the page stays there without touching anything.
    if (!increase && mCurrentSubTest == 0)
        return;
    SelectSubTest(next);
}

NotificationHandlerResultCode LCTPTestView::OnSubTestResult(const RCPtr<LNotificationDistributor>& from,
                                                            const ConstRCPtr<LNotification>&)
{
    // from is the distributor registered in BindSubTestViews. When follow-finger passes or fails,
    // the state becomes 2 and match-finger is shown; when match-finger passes or fails, the state
    // becomes 0 and the page is back. Untested results, a hidden page or another sender move
    // nothing.
    RCPtr<LControl> keep(this);
    if (IsVisible(true))
    {
        auto* sender = dynamic_cast<ITestModule*>(from.Get());
        if (sender != nullptr)
        {
            const TestResult result = sender->GetTestResult();
            if (result == kTestResultFailed || result == kTestResultPassed)
            {
                if (mMatchFingerTestViewRCPtr && sender == static_cast<ITestModule*>(mMatchFingerTestViewRCPtr.Get()))
                    SelectSubTest(0);
                else if (mFollowFingerTestViewRCPtr &&
                         sender == static_cast<ITestModule*>(mFollowFingerTestViewRCPtr.Get()))
                    SelectSubTest(2);
            }
        }
    }
    // The page's combined result is announced for every notification, shown or not, because any
    // sub-test change may change it.
    NotifyTestResultChanged(Variant());
    return 0;
}

ITestModule::TestResult LCTPTestView::GetTestResult()
{
    if (BindSubTestViews() < 0)
        return kTestResultUntested;
    // The views go into one array, follow-finger first, and CombineTestResults derives the page's
    // result from the two.
    RCPtrArray<ITestModule> modules;
    modules.Append(RCPtr<ITestModule>(mFollowFingerTestViewRCPtr.Get()));
    modules.Append(RCPtr<ITestModule>(mMatchFingerTestViewRCPtr.Get()));
    return CombineTestResults(modules);
}

void LCTPTestView::ResetTest()
{
    if (BindSubTestViews() < 0)
        return;
    // After a successful bind both pointers are non-null, so the calls below need no check.
    RCPtr<LControl> keep(this);
    mFollowFingerTestViewRCPtr->ResetTest();
    mMatchFingerTestViewRCPtr->ResetTest();
}

RCPtr<IFollowFingerTest> LCTPTestView::GetFollowFingerTest()
{
    if (BindSubTestViews() < 0)
        return RCPtr<IFollowFingerTest>();
    return RCPtr<IFollowFingerTest>(mFollowFingerTestViewRCPtr.Get());
}

RCPtr<IMatchFingerTest> LCTPTestView::GetMatchFingerTest()
{
    if (BindSubTestViews() < 0)
        return RCPtr<IMatchFingerTest>();
    return RCPtr<IMatchFingerTest>(mMatchFingerTestViewRCPtr.Get());
}

void LCTPTestView::OnConditionsChanged(const RCPtr<LConditionsParam>& conditions)
{
    // Encoder listening is switched before the scroll view handles the same condition change.
    SwitchEncoderListening(conditions, mEncoderMidiClientRCPtr.Get(), kStartsListening, kStopsListening);
    LScrollView::OnConditionsChanged(conditions);
}

void LCTPTestView::ProcessRootWindowAquired()
{
    LTestModuleView::ProcessRootWindowAquired();
    // The sub-test views are looked up once the page is in a window tree; a failure is ignored
    // because later calls retry the binding.
    BindSubTestViews();
}

QZRESULT LCTPTestView::Destroy()
{
    // Destroy and RemoveContainedReferences both ask for the release with the same
    // mEncoderHoldsThis flag, which is set only while the client holds the page.
    ReleaseEncoderReceiver(*this, mEncoderMidiClientRCPtr, mEncoderHoldsThis);
    return LTestModuleView::Destroy();
}

QZRESULT LCTPTestView::RemoveContainedReferences()
{
    ReleaseEncoderReceiver(*this, mEncoderMidiClientRCPtr, mEncoderHoldsThis);
    return LTestModuleView::RemoveContainedReferences();
}

} // namespace QZ
