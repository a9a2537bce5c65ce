#pragma once
// The context menu of every control: after a right click on a control that has a menu
// descriptor, a popup menu made from the skin's "contextMenu" entry shows the descriptor at the
// pointer as the control's child, and the commands a global hot key knows are bound on the
// control so that choosing one reaches the hot key's receiver. The control base calls these
// through its popup hooks, which InstallContextMenuHooks sets (once at start-up; tests install
// them for their own length). Message thread only.

#include "QZFramework/ControlBase/Control.h"

namespace QZ {

namespace ContextMenuTexts {
// The menus belong to the control base: its assertions name the control's home.
constexpr const char* kSourcePath = ControlTexts::kSourcePath;
constexpr const char* kMenuName = "contextMenu";
constexpr int kLineNotRemovable = 1276;   // the previous "contextMenu" child could not be removed
constexpr int kLineNotAPopup = 1280;      // the "contextMenu" entry made no popup menu
constexpr int kLineNotAMenu = 1284;       // the menu is no menu descriptor
constexpr int kLineNullItem = 1290;       // a menu with an empty item
} // namespace ContextMenuTexts

// Sets the control base's context-menu hooks (showing, command binding, menus from creation
// parameters).
void InstallContextMenuHooks();

// Makes the owner's "contextMenu" child (replacing one left from before), fills it with the menu,
// tells the owner (OnContextMenuShowing) and shows it at the pointer. 0; 0x80000003 when the menu
// is no menu descriptor; 0x80000008 when no popup menu could be made (nothing shows).
QZRESULT ShowContextMenu(LControl& owner, const RCPtr<LRefCountedObject>& menu);
// Binds (add) or unbinds each command of the menu and its sub-menus at the owner
// (LControl::BindMenuCommand). 0; 0x80000003 when the menu is no menu descriptor.
QZRESULT RegisterContextMenuCommands(LControl& owner, const RCPtr<LRefCountedObject>& menu, bool add);

} // namespace QZ
