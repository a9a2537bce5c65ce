#pragma once
// QZ::LDropDownControl: the base of the controls that open a part below or above themselves (the
// combo box, the checked combo box, the combo menu, the combo slider). It decides when the part
// opens and closes on presses and focus changes: a press on a closed control opens it, a press on
// a control whose open part held the focus closes it without reopening, and losing the focus
// closes it. The derived class says what the part is and how it is shown.
//
// The placement helpers below are the rules the derived classes share: which side a drop-down list
// opens on and how high it may grow, and how a drop-down panel is kept inside the window's width.
//
// Message thread only.

#include "QZFramework/ControlBase/Control.h"
#include "QZFramework/Notification/NotificationHandler.h"
#include "QZFramework/Notification/NotificationReceiveChain.h"

namespace QZ {

namespace DropDownControlTexts {
constexpr const char* kSourcePath = "QZFramework/Controls/DropDownControl";
constexpr int kLineNoHandler = 24;        // the handler table could not be made
constexpr int kLineRegistration = 26;     // the registration for its own "NID_MOUSE_DOWN" failed
constexpr int kLineNotFocusable = 58;     // a press on a control that cannot take the focus
} // namespace DropDownControlTexts

// Where a drop-down list of a control opens, from the room between the control and the window's
// edges (each edge keeps a margin of 5 pixels).
struct DropDownPlacement
{
    bool mBelow = true;
    // The room on the chosen side.
    double mAvailable = 0.0;
    // The list's maximum height; 0 for no limit.
    double mMaximumHeight = 0.0;
    // The list's height: all its items, or the room when they do not fit.
    double mHeight = 0.0;

    static constexpr double kEdgeMargin = 5.0;

    // top and height: the control's, in window coordinates; fullHeight: the height of all items;
    // skinMaximum: the maximum height the list's skin gives (0 none); liveMaximumSet: a maximum
    // height is set in the list's live layout. The skin maximum picks the side only together with
    // a live maximum.
    static DropDownPlacement Choose(double top, double height, double windowHeight, double fullHeight,
                                    double skinMaximum, bool liveMaximumSet);
};

// The x of a part of width `width` that starts at x in the coordinates of a control `limit` wide:
// shifted left so that it ends at the limit, but never left of 0.
double KeepInsideWidth(double x, double width, double limit);

class LDropDownControl : public LControl
{
public:
    LDropDownControl(LControl* parent, const String& name);
    ~LDropDownControl() override;

    QZ_NOTIFICATION_CHAIN_LEVEL(QZ::LDropDownControl, QZ::LControl, mCreated)

    // Whether the drop-down part is shown.
    virtual bool IsDropDownOpen() = 0;
    // Opens or closes the drop-down part; a result code.
    virtual QZRESULT ShowDropDown(bool show) = 0;

    // The base's focus step, then closes an open drop-down (remembering that the focus closed it).
    QZRESULT SetFocus(bool forward = true) override;
    // A left press opens the drop-down, unless that press just closed it.
    void OnConditionsChanged(const RCPtr<LConditionsParam>& conditions) override;
    // Closes the drop-down when the focus leaves the control.
    QZRESULT OnFocusLost() override;
    // The control base's Initialize (its result is not tested), then the handler table bound to the
    // control's own "NID_MOUSE_DOWN". Returns the base's result.
    QZRESULT Initialize() override;

    bool WasClosedByFocus() const { return mClosedByFocus; }

    // The look of the combo-box family from the state: 0 normal, 1 focused, 2 hover, 3 hover and
    // focused, 4 open, 5 open with hover, 6 disabled.
    std::int32_t ChooseDropDownLook();

protected:
    // Keeps a drop-down part (a child of this control) inside the top-level control's width: the
    // point (x, 0) of this control goes into the top-level control's coordinates, is shifted left
    // when the part would end past its right edge (never left of 0), and comes back; the part's
    // live x placement takes it when it differs.
    void KeepPartInsideWindow(LControl& part, double x);

    NotificationHandlerResultCode OnMouseDown(const RCPtr<LNotificationDistributor>& from,
                                              const ConstRCPtr<LNotification>& notification);

    RCPtr<LNotificationHandler<LDropDownControl>> mNotificationHandlerRCPtr;
    bool mClosedByFocus = false;
    bool mSuppressOpen = false;
};

} // namespace QZ
