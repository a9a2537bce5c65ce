#pragma once
// QZ::LComboMenu: a menu title. A press opens its child popup menu "popupMenu" below it (kept
// inside the window's width); several titles side by side form a menu bar, where moving the pointer
// onto another title while one menu is open opens that one instead. Looks: 0 normal, 1 hover,
// 2 open, 3 disabled. Message thread only.

#include "QZFramework/Controls/DropDownControl.h"

namespace QZ {

class LPopupMenu;

namespace ComboMenuTexts {
constexpr const char* kSourcePath = "QZFramework/Controls/ComboMenu";
constexpr const char* kHeaderPath = "QZFramework/Controls/ComboMenu";
constexpr int kLineNoHandler = 31;
constexpr int kLineRegisterVisibility = 33;
constexpr int kLineRegisterActivated = 34;
constexpr int kLinePopupNotFocusable = 53;
constexpr int kLineNoPopupHeader = 81;   // header: the popup is missing or not a popup menu
constexpr int kLineNoPopupShow = 123;
constexpr int kLineNoParent = 175;       // a title without a parent met the pointer
constexpr const char* kPopupName = "popupMenu";
} // namespace ComboMenuTexts

class LComboMenu : public LDropDownControl
{
public:
    enum Look : std::int32_t
    {
        kLookNormal = 0,
        kLookHover = 1,
        kLookOpen = 2,
        kLookDisabled = 3,
    };

    LComboMenu(LControl* parent, const String& name);
    ~LComboMenu() override;

    QZ_NOTIFICATION_CHAIN_LEVEL(QZ::LComboMenu, QZ::LDropDownControl, mCreated)

    bool IsDropDownOpen() override;
    QZRESULT ShowDropDown(bool show) override;
    void OnConditionsChanged(const RCPtr<LConditionsParam>& conditions) override;
    // When another title of the same bar has its menu open, that menu closes and this one opens
    // (the pointer came onto this title); true when it did.
    bool OpenInsteadOfOpenSibling();
    QZRESULT Initialize() override;
    QZRESULT PostInitialize() override;

    // The "popupMenu" child; empty (asserted) when missing or not a popup menu.
    RCPtr<LPopupMenu> GetPopup() const;

private:
    void SelectTitleLook();
    NotificationHandlerResultCode OnPopupVisibility(const RCPtr<LNotificationDistributor>& from,
                                                    const ConstRCPtr<LNotification>& notification);
    NotificationHandlerResultCode OnPopupItemActivated(const RCPtr<LNotificationDistributor>& from,
                                                       const ConstRCPtr<LNotification>& notification);

    RCPtr<LNotificationHandler<LComboMenu>> mNotificationHandlerRCPtr;
    double mPopupX = 0.0;
    PointT<double> mPressPoint;
};

} // namespace QZ
