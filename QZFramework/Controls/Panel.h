#pragma once
// QZ::LPanel: the scroll view that groups child controls and takes part in key routing. Keys that
// its siblings leave unhandled reach it and it offers them to its own children; keys and Tab
// navigation that its children leave unhandled climb to its parent one level at a time; with the
// keep-Tab-inside flag Tab navigation wraps inside it. The base of the slider, the tab control, the
// multi-column list box and every test view, and the control the factory makes for any class key
// nobody registered. Message thread only.

#include "QZFramework/Controls/ScrollView.h"

namespace QZ {

namespace PanelTexts {
constexpr const char* kSourcePath = "QZFramework/Controls/Panel";
constexpr int kLineInitialize = 40;       // the scroll view's Initialize failed
constexpr int kLineNoHandlerTable = 46;   // no handler table after making it
constexpr int kLineSubscription = 52;     // the parent refused the sibling-key subscription
constexpr int kLineTabCandidate = 140;    // Tab navigation met a hidden or disabled control
constexpr const char* kFailedResultFormat = "Failed Result : QZRESULT = %x";
constexpr const char* kSwallowedTabFormat = "LPanel::ProcessKey swallowed a Tab Key. Modifiers = 0x%08X";
} // namespace PanelTexts

class LPanel : public LScrollView
{
public:
    LPanel(LControl* parent, const String& name);
    ~LPanel() override;

    QZRESULT Initialize() override;
    QZ_NOTIFICATION_CHAIN_LEVEL(QZ::LPanel, QZ::LScrollView, mCreated)

    // Swallow Tab keys and wrap Tab navigation inside the panel (off unless code sets it).
    void SetKeepTabInside(bool keep) { mKeepTabInside = keep; }
    bool GetKeepTabInside() const { return mKeepTabInside; }

    // Handler of the parent's "NID_SIBLING_KEY": offers the key to the panel's own sibling-key
    // subscribers and stores whether one took it.
    NotificationHandlerResultCode OnSiblingKey(const RCPtr<LNotificationDistributor>& from,
                                               const ConstRCPtr<LNotification>& notification);

    // The modifier-flag form of a key's modifiers and side bits (Ctrl 1, Shift 8, Alt 0x40, Cmd
    // 0x200, the fifth modifier 0x1000, with their side flags).
    static std::uint32_t ModifierFlags(std::int32_t code, std::uint32_t sideBits);

protected:
    RCPtr<LNotificationHandler<LPanel>> mNotificationHandlerRCPtr;
    bool mKeepTabInside = false;
};

} // namespace QZ
