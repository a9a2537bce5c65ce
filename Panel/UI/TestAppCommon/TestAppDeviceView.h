#pragma once
// QZ::LTestAppDeviceView: the tab view at the top of a device's test pages (its pages are the
// device's test groups). On top of the tab view it gives every device view:
//   - the reset button "resetButton" with three gestures, each an overridable operation: the press
//     (at once), a short hold (more than 1000 ms) and a long hold (more than 3000 ms), each run at
//     most once per press, timed on the idle ticks;
//   - a placeholder status object (QZ::LStatusView) it hands out;
//   - the hooks the main control calls (connection flag, device text, window resize), which do
//     nothing here.
// The "diagnostic" tab button, hidden in the skin, is shown.
//
// The press time is kept as the application's millisecond counter together with a pressed flag,
// and the hold is measured as an unsigned 32-bit difference, so a press taken when the counter
// reads 0 or has passed 2^31 times like any other, and the counter may wrap during a hold.
//
// The handler table (HandlerOwners.md): "NID_MOUSE_DOWN" and "NID_MOUSE_UP" from the reset button.
// Message thread only.

#include "Panel/UI/TestAppCommon/TabControlTestModuleView.h"
#include "QZFramework/Controls/Button.h"

#include <cstdint>

namespace QZ {

namespace TestAppDeviceViewTexts {
constexpr const char* kSourcePath = "Panel/UI/TestAppCommon/TestAppDeviceView";
constexpr int kLineNoHandlerTable = 40;
constexpr int kLineNoStatusView = 43;
constexpr int kLineNoResetButton = 46;
constexpr int kLineBindPressed = 47;
constexpr int kLineBindReleased = 48;
constexpr int kLineResetNoSelectedPage = 144;
constexpr int kLineResetNoInnerTabControl = 147;
constexpr const char* kNoHandlerTable = "Null Pointer : Failed to create notification handler";
constexpr const char* kNoStatusView = "Null Pointer : Failed to create dummy status view";
constexpr const char* kNoResetButton = "Null Pointer : Cannot find child resetButton";
constexpr const char* kTracePressed = "LTestAppDeviceView::OnResetButtonPressed";
constexpr const char* kTraceReleased = "LTestAppDeviceView::OnResetButtonReleased";
constexpr const char* kResetButtonName = "resetButton";
constexpr const char* kDiagnosticTabName = "diagnostic";
constexpr std::uint32_t kShortHoldMs = 1000; // a hold longer than this is a short hold
constexpr std::uint32_t kLongHoldMs = 3000;  // ... and longer than this a long hold
} // namespace TestAppDeviceViewTexts

// A status display a device view could offer; it carries nothing in this program.
class LStatusView : public virtual LRefCountedObject
{
public:
    ~LStatusView() override = default;
};

QZ_TEST_MODULE_CONTROLS_BEGIN
class LTestAppDeviceView : public LTabControlTestModuleView
{
public:
    LTestAppDeviceView(LControl* parent, const String& name);
    ~LTestAppDeviceView() override;

    // The tab view's Initialize, then the handler table, the status object, the reset button and
    // its two registrations (each failure thrown), the "diagnostic" tab button shown, and idle
    // calls requested for the view's life.
    QZRESULT Initialize() override;
    void ProcessRootWindowAquired() override;
    // The reset button's hold timing.
    void ProcessIdle() override;
    QZ_NOTIFICATION_CHAIN_LEVEL(QZ::LTestAppDeviceView, QZ::LTabControlTestModuleView, mCreated)

    // --- own virtual operations, in slot order ---
    virtual RCPtr<LStatusView> GetStatusView();
    // Resets the test module that is the selected page of the selected page's own "tabControl".
    virtual void ProcessResetPressed();
    // Nothing.
    virtual void ProcessResetHoldShort();
    // Resets every test module below the view.
    virtual void ProcessResetHoldLong();

    // --- the main control's hooks ---
    void ProcessConnectionState(bool connected);
    void ProcessDeviceText(const String& text);
    // 0: the main window keeps its size.
    std::int32_t ShouldResizeMainWindow(const RectT<double>& rect);

    // --- handlers (each returns 1) ---
    NotificationHandlerResultCode OnResetButtonPressed(const RCPtr<LNotificationDistributor>& from,
                                                       const ConstRCPtr<LNotification>& notification);
    NotificationHandlerResultCode OnResetButtonReleased(const RCPtr<LNotificationDistributor>& from,
                                                        const ConstRCPtr<LNotification>& notification);

    const RCPtr<LButton>& GetResetButton() const { return mResetButtonRCPtr; }
    bool IsResetPressed() const { return mResetPressed; }

protected:
    // The application's millisecond counter (0 without an application object).
    static std::uint32_t Now();
    // The selected page of the selected page's "tabControl" (empty when that one selects none).
    // False, after the assertion of the line given, without a selected page or inner "tabControl".
    bool SelectedInnerPage(const char* sourcePath, int lineNoPage, int lineNoTabControl, RCPtr<LControl>& inner);

    RCPtr<LNotificationHandler<LTestAppDeviceView>> mNotificationHandlerRCPtr;
    RCPtr<LStatusView> mStatusViewRCPtr;
    RCPtr<LButton> mResetButtonRCPtr;
    std::uint32_t mResetPressTime = 0;
    bool mResetPressed = false;
    bool mResetHoldShortDone = false;
    bool mResetHoldLongDone = false;
};
QZ_TEST_MODULE_CONTROLS_END

extern template void CreateControlT<LTestAppDeviceView>(RCPtr<IControl>&, IControl*, const RCPtr<LControlDescriptor>&);

} // namespace QZ
