// The context menu: the popup made and shown after a right click, and the binding of its commands.

#include "QZFramework/Controls/ContextMenu.h"

#include "QZFramework/ControlBase/ControlFactory.h"
#include "QZFramework/Controls/MenuDescriptor.h"
#include "QZFramework/Controls/PopupMenu.h"
#include "QZFramework/ObjectBase/Assertion.h"

namespace QZ {

using namespace ContextMenuTexts;

namespace {

// Casts the shared object to a menu descriptor. An empty object or one of another type gives an
// empty result and is logged, so callers only have to test the result.
RCPtr<LMenuDescriptor> AsMenu(const RCPtr<LRefCountedObject>& menu)
{
    RCPtr<LMenuDescriptor> descriptor(dynamic_cast<LMenuDescriptor*>(menu.Get()));
    if (!descriptor)
        LogAssertion(ContextMenuTexts::kSourcePath, kLineNotAMenu);
    return descriptor;
}

// Walks the menu depth first. An item with items of its own counts as a sub-menu: only its leaves
// bind their command ids. An empty item is logged and skipped, so the remaining items still bind.
void BindItems(LControl& owner, const LMenuDescriptor& menu, bool add)
{
    for (std::uint32_t i = 0; i < menu.GetItemCount(); ++i)
    {
        const RCPtr<LMenuItemDescriptor> item = menu.GetItem(i);
        if (!item)
        {
            LogAssertion(ContextMenuTexts::kSourcePath, ContextMenuTexts::kLineNullItem);
            continue;
        }
        if (item->HasItems())
            BindItems(owner, *item, add);
        else
            owner.BindMenuCommand(item->mCommandId, add);
    }
}

// Hands the built descriptor out as a plain shared object, the type the popup hooks carry; the
// other two hooks cast it back with AsMenu.
RCPtr<LRefCountedObject> BuildMenu(const LControl::PopupHooks::MenuPairs& pairs)
{
    return RCPtr<LRefCountedObject>(LMenuDescriptor::BuildFromPairs(pairs).Get());
}

} // namespace

// Overwrites whatever the three hooks held before; controls reach this file's functions only after
// this has run.
void InstallContextMenuHooks()
{
    LControl::PopupHooks& hooks = LControl::GetPopupHooks();
    hooks.showContextMenu = &ShowContextMenu;
    hooks.registerMenuCommands = &RegisterContextMenuCommands;
    hooks.buildMenu = &BuildMenu;
}

QZRESULT ShowContextMenu(LControl& owner, const RCPtr<LRefCountedObject>& menu)
{
    const RCPtr<LMenuDescriptor> descriptor = AsMenu(menu);
    if (!descriptor)
        return kResultInvalidArgument;
    // Holds a reference to the owner for the whole call, so it stays alive while children are
    // removed and the popup is made and shown.
    const RCPtr<LControl> keep(&owner);
    const String name(kMenuName);
    // The menu from an earlier click usually closed already and waits for the idle pass to leave;
    // it leaves now so the new menu can take its name.
    if (const RCPtr<LControl> previous = owner.FindChildByName(name))
    {
        // A child already waiting for removal is only flushed. Any other child is removed first,
        // and a negative RemoveChild result ends the call before a new menu is made.
        if (!owner.IsPendingRemoval(previous.Get()) && owner.RemoveChild(previous) < 0)
        {
            LogAssertion(ContextMenuTexts::kSourcePath, kLineNotRemovable);
            return kResultFailed;
        }
        owner.FlushPendingRemovals();
    }
    RCPtr<IControl> made;
    // Without a factory, or when it makes nothing, made stays empty and the cast below fails, so
    // the call reports failure.
    if (LControlFactory* factory = LControl::Factory())
        factory->CreateControl(made, factory->FindControlDescriptor(name), &owner);
    const RCPtr<LPopupMenu> popup(dynamic_cast<LPopupMenu*>(made.Get()));
    if (!popup)
    {
        LogAssertion(ContextMenuTexts::kSourcePath, kLineNotAPopup);
        // Whatever the entry made instead does not stay in the tree.
        if (auto* other = dynamic_cast<LControl*>(made.Get()); other != nullptr && other->GetParent() == &owner)
            owner.RemoveChild(RCPtr<LControl>(other));
        return kResultFailed;
    }
    // The popup stays hidden while its menu is set and the owner is told, and is shown only by
    // ShowAtPointer, whose result the call returns.
    popup->SetVisible(false);
    popup->SetMenu(descriptor);
    owner.OnContextMenuShowing(RCPtr<LControl>(popup.Get()));
    return popup->ShowAtPointer();
}

QZRESULT RegisterContextMenuCommands(LControl& owner, const RCPtr<LRefCountedObject>& menu, bool add)
{
    const RCPtr<LMenuDescriptor> descriptor = AsMenu(menu);
    if (!descriptor)
        return kResultInvalidArgument;
    // Returns 0 whatever BindMenuCommand does for each item; those results are not checked.
    BindItems(owner, *descriptor, add);
    return 0;
}

} // namespace QZ
