#pragma once
// QZ::LToolTip: the small text window shown near the pointer when it rests on a control with a
// tooltip text. The control base makes it from the skin's "toolTip" entry under the hovered
// control, sets its text and activates it; the tip then times itself on idle ticks: it appears
// more than 500 ms after activation (at once when another visible tip went less than 50 ms
// before) and removes itself more than 5000 ms after it appeared. Times are differences on the
// unsigned 32-bit millisecond counter, so they stay right across its wrap. Message thread only.

#include "QZFramework/ControlBase/Control.h"

#include <cstdint>

namespace QZ {

namespace ToolTipTexts {
constexpr const char* kSourcePath = "QZFramework/Controls/ToolTip";
constexpr int kLineNoWindow = 118;   // placing a tip without a window or a parent
constexpr int kLineNoParent = 97;    // dismissing a tip that has no parent
constexpr int kLineNoText = 41;      // showing the tip of a control without tooltip text
constexpr int kLineNotATip = 52;     // the skin's "toolTip" entry made no tool tip
constexpr std::uint32_t kShowDelay = 500;      // ms waiting before a tip appears
constexpr std::uint32_t kShowTime = 5000;      // ms a tip stays
constexpr std::uint32_t kQuickFollow = 49;     // ms after a dismissal within which the next tip shows at once
constexpr int kBelowPointer = 20;              // the tip's top edge below the pointer
constexpr int kWindowMargin = 8;               // the tip is at most the window's width minus this
} // namespace ToolTipTexts

class LToolTip : public LControl
{
public:
    enum State : std::int32_t
    {
        kInactive = 0,
        kWaiting = 1,
        kShown = 2,
    };

    LToolTip(LControl* parent, const String& name);
    ~LToolTip() override;

    // Starts the cycle: waiting, or shown at once right after another tip went. 0.
    QZRESULT Activate();
    // Ends the cycle and takes the tip out of its parent. 0.
    QZRESULT Dismiss();
    // Puts the tip 20 pixels below the pointer, inside the window.
    void PlaceNearPointer();
    std::int32_t GetState() const { return mState; }

    bool IsTransparentAt(const PointT<int>& point) override;
    QZRESULT ApplyCreateParams() override;
    QZRESULT PostInitialize() override;
    void ProcessIdle() override;

    // The counter reading when a visible tip was last dismissed (process-wide).
    static std::uint32_t& LastDismissalTime();

    // The control base's tool-tip hook: on show, a tip made from the current skin's "toolTip"
    // entry under the owner, with the owner's tooltip text, activated; on hide, the owner's
    // "toolTip" child dismissed. 0.
    static QZRESULT ShowFor(LControl& owner, bool show, const PointT<double>& position);
    // Installs ShowFor as the control base's tool-tip hook; the application frame calls it when
    // it registers the framework's control classes.
    static void InstallHook();

private:
    std::uint32_t Now();
    void Show();
    // The pointer in window coordinates; false when the tree is in no window.
    bool PointerInWindow(PointT<double>& pointer);

    std::int32_t mState = kInactive;
    std::uint32_t mStateTime = 0;
};

} // namespace QZ
