#pragma once
// QZ::LMainMenu: a menu bar of combo menus, each opening a popup menu with one menu descriptor.
// Menus come from the skin (titles declared as the bar's children, kept first as the fixed menus),
// from the bar's creation parameters, or from code. Chosen commands go into the bar's root
// window's notification queue; the control that had the focus before the bar took it answers the
// enabled and checked states of the commands and gets the focus back after a choice.
// Message thread only.

#include "QZFramework/ControlBase/Control.h"
#include "QZFramework/Controls/MenuDescriptor.h"

namespace QZ {

class LComboMenu;

namespace MainMenuTexts {
constexpr const char* kSourcePath = "QZFramework/Controls/MainMenu";
constexpr int kLineLabelIndex = 79;        // a "MENU_LABEL" index beyond the labels counted
constexpr int kLineContentBuild = 88;      // a menu's contents could not be built
constexpr int kLineContentCount = 90;      // labels and contents differ in number
constexpr int kLineReAdd = 159;            // a saved user menu could not be added again
constexpr int kLineFixedCount = 163;       // skin change: the fixed menus changed in number
constexpr int kLineUserCount = 164;        // skin change: the user menus changed in number
constexpr int kLineInsertAdd = 382;        // InsertMenuBefore: the new button failed
constexpr int kLineInsertButton = 391;     // InsertMenuBefore: a button missing on the way
constexpr int kLineRemoveLast = 461;       // RemoveMenu: the last button is missing
constexpr int kLineRemoveButton = 469;     // RemoveMenu: a button missing on the way
constexpr int kLineNameButton = 506;       // GetMenuName: the button is missing
constexpr int kLineDuplicateName = 533;    // AddMenu: a child of that name exists
constexpr int kLineNoFactory = 541;
constexpr int kLineCreateDescriptor = 561;
constexpr int kLineCreateButton = 564;
constexpr const char* kTemplateName = "templateMenu";
constexpr const char* kLabelPrefix = "MENU_LABEL.";
constexpr const char* kContentPrefix = "CONTEXT_MENU";
} // namespace MainMenuTexts

class LMainMenu : public LControl
{
public:
    LMainMenu(LControl* parent, const String& name);
    ~LMainMenu() override;

    // Fixed and user menus.
    std::int32_t GetMenuCount();
    // The index-th menu title; null beyond.
    LComboMenu* GetMenuButton(std::int32_t absoluteIndex);
    // The absolute index of the title named so, -1 when none.
    std::int32_t FindMenu(const String& name);
    String GetMenuName(std::int32_t userIndex);
    RCPtr<LMenuDescriptor> GetMenu(std::int32_t absoluteIndex);
    QZRESULT SetMenu(std::int32_t absoluteIndex, const RCPtr<LMenuDescriptor>& menu);
    // A new title stamped from the template, after the last one. 0x80000003 for a taken name.
    QZRESULT AddMenu(const String& name);
    // The user index of the new menu, or a negative result.
    QZRESULT InsertMenuBefore(const String& beforeName, const String& name, const String& label,
                              const RCPtr<LMenuDescriptor>& menu);
    QZRESULT InsertMenu(std::int32_t userIndex, const String& name, const String& label,
                        const RCPtr<LMenuDescriptor>& menu);
    QZRESULT RemoveMenu(std::int32_t userIndex);
    QZRESULT RemoveAllMenus();
    std::int32_t GetFixedMenuCount() const { return mFixedMenuCount; }
    // Gives the focus back to the control that had it before the bar took it, while that control
    // is still inside a root window.
    void RestoreRememberedFocus();
    const RCPtr<LControl>& GetRememberedFocus() const { return mRememberedFocusRCPtr; }

    LControl* FindEditTarget() override;
    void OnConditionsChanged(const RCPtr<LConditionsParam>& conditions) override;
    void ProcessRootWindowAquired() override;
    // The remembered focus control answers; 1 without one.
    QZRESULT GetCommandState(const String& command, bool& enabled) override;
    QZRESULT ApplyDescriptor(const RCPtr<LControlDescriptor>& descriptor) override;
    QZRESULT Initialize() override;
    QZRESULT AddChildControl(const RCPtr<LControl>& child, const RCPtr<LControlDescriptor>& descriptor) override;

private:
    // The titles in child order.
    std::vector<LComboMenu*> GetButtons();
    // Hands a title's popup the bar as its state control and, inside a root window, the queue.
    void ConnectButton(LComboMenu& button);
    // Label, contents and name of one title moved to another.
    void CopyMenu(LComboMenu& from, LComboMenu& to, const String& name);
    void RenameButton(LComboMenu& button, const String& name);
    void BuildMenusFromCreateParams();

    RCPtr<LControl> mRememberedFocusRCPtr;
    RCPtr<LControlDescriptor> mMenuTemplateRCPtr;
    std::int32_t mFixedMenuCount = 0;
    bool mHasTemplate = false;
};

} // namespace QZ
