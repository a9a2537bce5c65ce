// The main menu bar: fixed and user menus, commands into the root window's queue.
#include "QZFramework/Controls/MainMenu.h"

#include "QZFramework/ControlBase/ControlFactory.h"
#include "QZFramework/ControlBase/RootWindow.h"
#include "QZFramework/Controls/ComboMenu.h"
#include "QZFramework/Controls/PopupMenu.h"
#include "QZFramework/ObjectBase/Assertion.h"

#include <cstdlib>
#include <cstring>
#include <map>

namespace QZ {

using namespace MainMenuTexts;

LMainMenu::LMainMenu(LControl* parent, const String& name)
    : LControl(parent, name)
{
}

LMainMenu::~LMainMenu() = default;

// Collects the combo-menu children in child order, skipping other children, on every call. These
// absolute positions are what the other methods index; the code treats the first mFixedMenuCount
// as fixed menus and the rest as user menus.
std::vector<LComboMenu*> LMainMenu::GetButtons()
{
    std::vector<LComboMenu*> buttons;
    ChildControlList& children = GetChildren();
    for (std::uint32_t i = 0; i < children.GetCount(); ++i)
        if (auto* button = dynamic_cast<LComboMenu*>(children.GetAt(i)))
            buttons.push_back(button);
    return buttons;
}

std::int32_t LMainMenu::GetMenuCount()
{
    return static_cast<std::int32_t>(GetButtons().size());
}

LComboMenu* LMainMenu::GetMenuButton(std::int32_t absoluteIndex)
{
    const std::vector<LComboMenu*> buttons = GetButtons();
    // Null for any index outside the current buttons.
    return absoluteIndex >= 0 && absoluteIndex < static_cast<std::int32_t>(buttons.size())
               ? buttons[static_cast<std::size_t>(absoluteIndex)]
               : nullptr;
}

// Absolute index of the first button with that name, or -1.
std::int32_t LMainMenu::FindMenu(const String& name)
{
    const std::vector<LComboMenu*> buttons = GetButtons();
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i]->GetName() == name)
            return static_cast<std::int32_t>(i);
    return -1;
}

String LMainMenu::GetMenuName(std::int32_t userIndex)
{
    // Maps a user index past the fixed menus to its name; the user count itself yields an empty
    // string, which InsertMenu uses to append.
    if (userIndex < 0 || userIndex >= GetMenuCount() - mFixedMenuCount)
        return String();
    LComboMenu* button = GetMenuButton(mFixedMenuCount + userIndex);
    if (button == nullptr)
    {
        LogAssertion(MainMenuTexts::kSourcePath, kLineNameButton);
        return String();
    }
    return button->GetName();
}

RCPtr<LMenuDescriptor> LMainMenu::GetMenu(std::int32_t absoluteIndex)
{
    // Null when there is no such button or it has no popup.
    LComboMenu* button = GetMenuButton(absoluteIndex);
    const RCPtr<LPopupMenu> popup = button != nullptr ? button->GetPopup() : RCPtr<LPopupMenu>();
    return popup ? popup->GetMenu() : RCPtr<LMenuDescriptor>();
}

QZRESULT LMainMenu::SetMenu(std::int32_t absoluteIndex, const RCPtr<LMenuDescriptor>& menu)
{
    LComboMenu* button = GetMenuButton(absoluteIndex);
    const RCPtr<LPopupMenu> popup = button != nullptr ? button->GetPopup() : RCPtr<LPopupMenu>();
    // kResultInvalidArgument when there is no button or popup; otherwise the popup's own result.
    return popup ? popup->SetMenu(menu) : kResultInvalidArgument;
}

void LMainMenu::ConnectButton(LComboMenu& button)
{
    // Every connected button shares the bar's menu item updater.
    button.SetFocusInheritanceStop(true);
    const RCPtr<LPopupMenu> popup = button.GetPopup();
    if (!popup)
        return;
    popup->SetMenuItemUpdater(EnsureMenuItemUpdater());
    // A command target already set is kept; without a root window ProcessRootWindowAquired sets it
    // later.
    if (GetRootWindow() != nullptr && !popup->GetCommandTarget())
        popup->SetCommandTarget(GetRootWindow()->GetPostingReceiver());
}

void LMainMenu::RenameButton(LComboMenu& button, const String& name)
{
    if (button.GetName() != name)
        GetChildren().RenameChild(&button, name);
}

void LMainMenu::CopyMenu(LComboMenu& from, LComboMenu& to, const String& name)
{
    // The label and menu move with the name; a source without a menu leaves the target's menu in
    // place.
    to.SetText(from.GetText());
    const RCPtr<LPopupMenu> source = from.GetPopup();
    const RCPtr<LPopupMenu> target = to.GetPopup();
    if (source && target && source->GetMenu())
        target->SetMenu(source->GetMenu());
    RenameButton(to, name);
}

QZRESULT LMainMenu::AddMenu(const String& name)
{
    // Names must be unique among the children, fixed ones included.
    if (FindChildByName(name))
    {
        LogAssertion(MainMenuTexts::kSourcePath, MainMenuTexts::kLineDuplicateName);
        return kResultInvalidArgument;
    }
    LControlFactory* factory = LControl::Factory();
    if (factory == nullptr || !mMenuTemplateRCPtr)
    {
        LogAssertion(MainMenuTexts::kSourcePath, MainMenuTexts::kLineNoFactory);
        return kResultFailed;
    }
    // The template's layout is cloned so the change below does not alter the template; without one
    // a default layout is used.
    RCPtr<LLayoutDescriptor> layout = mMenuTemplateRCPtr->mLayoutDescriptor
                                          ? mMenuTemplateRCPtr->mLayoutDescriptor->Clone()
                                          : RCPtr<LLayoutDescriptor>(new LLayoutDescriptor());
    const std::vector<LComboMenu*> buttons = GetButtons();
    // The new title goes to the right of the last title whenever one exists, unless it is the
    // first user menu made from a template of its own, which keeps the template's position.
    if (!buttons.empty() && (GetMenuCount() > mFixedMenuCount || !mHasTemplate))
    {
        // To the right of the last title: placed from its far edge.
        layout->mPosition[0].mReference = LLayoutDescriptor::kPositionControl;
        layout->mPosition[0].mReferenceName = buttons.back()->GetName();
        layout->mPosition[0].mRel = 1.0f;
        layout->mPosition[0].mAnchor = 0.0f;
        layout->mPosition[0].mAbs = 0.0;
    }
    const RCPtr<LControlDescriptor> descriptor = LControlDescriptor::CreateCopy(mMenuTemplateRCPtr, layout, name);
    if (!descriptor)
    {
        LogAssertion(MainMenuTexts::kSourcePath, kLineCreateDescriptor);
        return kResultFailed;
    }
    RCPtr<IControl> made;
    // The factory builds the control as a child of the bar; anything other than a combo menu
    // fails.
    factory->CreateControl(made, descriptor, this);
    auto* button = dynamic_cast<LComboMenu*>(made.Get());
    if (button == nullptr)
    {
        LogAssertion(MainMenuTexts::kSourcePath, kLineCreateButton);
        return kResultFailed;
    }
    ConnectButton(*button);
    return kResultOk;
}

QZRESULT LMainMenu::InsertMenuBefore(const String& beforeName, const String& name, const String& label,
                                     const RCPtr<LMenuDescriptor>& menu)
{
    // An empty beforeName appends; a named menu must be a user menu, and an unknown name gives -1,
    // below the fixed count.
    std::int32_t at = GetMenuCount();
    if (!beforeName.IsEmpty())
    {
        at = FindMenu(beforeName);
        if (at < mFixedMenuCount)
            return kResultInvalidArgument;
    }
    const QZRESULT added = AddMenu(name);
    if (added < 0)
    {
        LogAssertion(MainMenuTexts::kSourcePath, kLineInsertAdd);
        return added;
    }
    // Each title from the new last one down takes what the one before shows; the one before first
    // takes its own name with "_", so two titles never share a name.
    for (std::int32_t i = GetMenuCount() - 1; i > at; --i)
    {
        LComboMenu* to = GetMenuButton(i);
        LComboMenu* from = GetMenuButton(i - 1);
        if (to == nullptr || from == nullptr)
        {
            LogAssertion(MainMenuTexts::kSourcePath, kLineInsertButton);
            return kResultFailed;
        }
        const String fromName = from->GetName();
        // Renaming first frees the name for the title that takes it.
        RenameButton(*from, fromName + String("_"));
        CopyMenu(*from, *to, fromName);
    }
    LComboMenu* placed = GetMenuButton(at);
    if (placed == nullptr)
    {
        LogAssertion(MainMenuTexts::kSourcePath, kLineInsertButton);
        return kResultFailed;
    }
    placed->SetText(label);
    if (menu && placed->GetPopup())
        placed->GetPopup()->SetMenu(menu);
    RenameButton(*placed, name);
    // Returns the user index, not the absolute one.
    return at - mFixedMenuCount;
}

QZRESULT LMainMenu::InsertMenu(std::int32_t userIndex, const String& name, const String& label,
                               const RCPtr<LMenuDescriptor>& menu)
{
    const std::int32_t userCount = GetMenuCount() - mFixedMenuCount;
    // userIndex may equal the user count, which appends.
    if (userIndex < 0 || userIndex > userCount)
        return kResultInvalidArgument;
    return InsertMenuBefore(GetMenuName(userIndex), name, label, menu);
}

QZRESULT LMainMenu::RemoveMenu(std::int32_t userIndex)
{
    const std::int32_t count = GetMenuCount();
    // Later menus shift down one place by copying, then the last button is detached. With 1 fixed
    // menu and A, B, C at 1 to 3, removing user 0 copies B into 1 and C into 2, then detaches 3.
    const std::int32_t at = mFixedMenuCount + userIndex;
    if (userIndex < 0 || at >= count)
        return kResultInvalidArgument;
    for (std::int32_t i = at; i < count - 1; ++i)
    {
        LComboMenu* to = GetMenuButton(i);
        LComboMenu* from = GetMenuButton(i + 1);
        if (to == nullptr || from == nullptr)
        {
            LogAssertion(MainMenuTexts::kSourcePath, kLineRemoveButton);
            return kResultFailed;
        }
        const String fromName = from->GetName();
        RenameButton(*from, fromName + String("_"));
        CopyMenu(*from, *to, fromName);
    }
    LComboMenu* last = GetMenuButton(count - 1);
    if (last == nullptr)
    {
        LogAssertion(MainMenuTexts::kSourcePath, kLineRemoveLast);
        return kResultFailed;
    }
    // The result is the detach result of the last button.
    return last->Detach();
}

QZRESULT LMainMenu::RemoveAllMenus()
{
    QZRESULT result = kResultOk;
    // From the last user menu down, so no menu needs shifting; stops at the first failure and
    // returns it.
    for (std::int32_t i = GetMenuCount() - mFixedMenuCount - 1; i >= 0 && result >= 0; --i)
        result = RemoveMenu(i);
    return result;
}

void LMainMenu::RestoreRememberedFocus()
{
    if (!mRememberedFocusRCPtr)
        return;
    LControl* top = mRememberedFocusRCPtr->GetTopLevelControl();
    // Focus returns only when the remembered control is still under a root window or host.
    if (top != nullptr && (top->GetRootWindow() != nullptr || top->GetHost() != nullptr))
        mRememberedFocusRCPtr->SetFocus(true);
}

LControl* LMainMenu::FindEditTarget()
{
    // The remembered control serves when it supports editing; otherwise the search goes up the
    // parent chain.
    if (mRememberedFocusRCPtr && mRememberedFocusRCPtr->SupportsEdit())
        return mRememberedFocusRCPtr.Get();
    return GetParent() != nullptr ? GetParent()->FindEditTarget() : nullptr;
}

QZRESULT LMainMenu::GetCommandState(const String& command, bool& enabled)
{
    // With nothing remembered, 1 is returned and enabled is left unchanged.
    if (!mRememberedFocusRCPtr)
        return 1;
    return mRememberedFocusRCPtr->GetCommandState(command, enabled);
}

void LMainMenu::OnConditionsChanged(const RCPtr<LConditionsParam>& conditions)
{
    LControl::OnConditionsChanged(conditions);
    if (!conditions)
        return;
    // When focus first enters the bar, the control focused before is remembered if it lies outside
    // the bar, so edit commands and command states refer to it.
    if ((conditions->mNewConditions & kContainsFocus) != 0 && (conditions->mOldConditions & kContainsFocus) == 0)
    {
        LRootWindow* root = GetRootWindow();
        LControl* previous = root != nullptr ? root->GetPreviousFocusedControl().Get() : nullptr;
        if (previous != nullptr && !previous->IsDescendantOf(this))
            mRememberedFocusRCPtr = RCPtr<LControl>(previous);
    }
}

void LMainMenu::ProcessRootWindowAquired()
{
    // Popups without a command target get the root window's posting receiver before the base class
    // runs.
    if (LRootWindow* root = GetRootWindow())
    {
        for (LComboMenu* button : GetButtons())
        {
            const RCPtr<LPopupMenu> popup = button->GetPopup();
            if (popup && !popup->GetCommandTarget())
                popup->SetCommandTarget(root->GetPostingReceiver());
        }
    }
    LControl::ProcessRootWindowAquired();
}

QZRESULT LMainMenu::AddChildControl(const RCPtr<LControl>& child, const RCPtr<LControlDescriptor>& descriptor)
{
    if (!child)
    {
        // A null child with the template's name only records the template; no control is added,
        // and other null children are ignored.
        if (descriptor && descriptor->mName == MainMenuTexts::kTemplateName)
        {
            mMenuTemplateRCPtr = descriptor;
            mHasTemplate = true;
        }
        return kResultOk;
    }
    // A child without a descriptor is not added, yet the result is kResultOk.
    if (!descriptor)
        return kResultOk;
    const QZRESULT result = LControl::AddChildControl(child, descriptor);
    // Without a named template, the first combo menu added supplies the template.
    if (!mMenuTemplateRCPtr && dynamic_cast<LComboMenu*>(child.Get()) != nullptr)
        mMenuTemplateRCPtr = descriptor;
    return result;
}

void LMainMenu::BuildMenusFromCreateParams()
{
    const RCPtr<LStringTable>& params = mDescriptor ? mDescriptor->mCreateParams : RCPtr<LStringTable>::Null;
    if (!params)
        return;
    const String labelPrefix(kLabelPrefix);
    const String contentPrefix(kContentPrefix);
    // The labels vector is sized from the number of label keys.
    std::size_t labelCount = 0;
    for (const auto& entry : params->GetStrings())
        if (std::strncmp(entry.first.GetCString(), kLabelPrefix, labelPrefix.GetLength()) == 0)
            ++labelCount;
    std::vector<String> labels(labelCount);
    // Menu contents: "CONTEXT_MENU.<pairs>" makes one menu, else one per prefix in sorted order.
    std::map<String, std::vector<LMenuDescriptor::Pair>, StringByteLess> contents;
    for (const auto& entry : params->GetStrings())
    {
        const char* key = entry.first.GetCString();
        if (std::strncmp(key, kLabelPrefix, labelPrefix.GetLength()) == 0)
        {
            // The label index is read with atoi from the text after the prefix, so a suffix
            // without digits reads as 0; an index past the count is logged and grows the vector.
            const int index = std::atoi(key + labelPrefix.GetLength());
            if (index < 0)
                continue;
            if (static_cast<std::size_t>(index) >= labels.size())
            {
                LogAssertion(MainMenuTexts::kSourcePath, kLineLabelIndex);
                labels.resize(static_cast<std::size_t>(index) + 1);
            }
            labels[static_cast<std::size_t>(index)] = entry.second;
            continue;
        }
        if (std::strncmp(key, kContentPrefix, contentPrefix.GetLength()) != 0)
            continue;
        // The content prefix runs up to the first '.' in the key; the text after it is the pair's
        // key.
        const char* point = std::strchr(key, '.');
        if (point == nullptr)
            continue;
        const String prefix(entry.first, 0, static_cast<std::uint32_t>(point - key));
        contents[prefix].emplace_back(String(point + 1), entry.second);
    }
    std::vector<RCPtr<LMenuDescriptor>> menus;
    for (const auto& content : contents)
    {
        RCPtr<LMenuDescriptor> menu = LMenuDescriptor::BuildFromPairs(content.second);
        if (!menu)
            LogAssertion(MainMenuTexts::kSourcePath, kLineContentBuild);
        // Null menus are kept so each menu stays paired with its label by position.
        menus.push_back(menu);
    }
    // Nothing is built when the number of menus and labels differ.
    if (menus.size() != labels.size())
    {
        LogAssertion(MainMenuTexts::kSourcePath, kLineContentCount);
        return;
    }
    for (std::size_t i = 0; i < labels.size(); ++i)
        InsertMenu(GetMenuCount() - mFixedMenuCount, labels[i], labels[i], menus[i]);
}

QZRESULT LMainMenu::Initialize()
{
    const QZRESULT result = LControl::Initialize();
    SetNotFocusable(true);
    ChildControlList& children = GetChildren();
    // Walks children from last to first, so detaching the template leaves lower indices valid.
    for (std::uint32_t i = children.GetCount(); i-- > 0;)
    {
        auto* button = dynamic_cast<LComboMenu*>(children.GetAt(i));
        if (button == nullptr)
            continue;
        if (button->GetName() == MainMenuTexts::kTemplateName)
        {
            mMenuTemplateRCPtr = button->GetDescriptor();
            button->Detach();
            mHasTemplate = true;
            continue;
        }
        ConnectButton(*button);
        ++mFixedMenuCount;
        // Without a named template the lowest-index fixed button assigned last supplies the
        // descriptor.
        if (!mHasTemplate)
            mMenuTemplateRCPtr = button->GetDescriptor();
    }
    // Runs after the fixed count is known, since InsertMenu counts user menus from it.
    BuildMenusFromCreateParams();
    return result;
}

QZRESULT LMainMenu::ApplyDescriptor(const RCPtr<LControlDescriptor>& descriptor)
{
    // Before creation the descriptor applies directly; afterwards the user menus are saved,
    // re-added if the new descriptor removed them, and given back their labels and menus.
    if (!mCreated)
        return LControl::ApplyDescriptor(descriptor);
    struct Saved
    {
        RCPtr<LMenuDescriptor> menu;
        String label;
        String name;
    };
    std::vector<Saved> saved;
    const std::int32_t fixed = mFixedMenuCount;
    for (std::int32_t i = mFixedMenuCount; i < GetMenuCount(); ++i)
    {
        LComboMenu* button = GetMenuButton(i);
        saved.push_back(Saved{GetMenu(i), button->GetText(), button->GetName()});
    }
    const QZRESULT result = LControl::ApplyDescriptor(descriptor);
    for (const Saved& menu : saved)
        if (!FindChildByName(menu.name) && AddMenu(menu.name) < 0)
            LogAssertion(MainMenuTexts::kSourcePath, kLineReAdd);
    QZ_ASSERT(mFixedMenuCount == fixed, MainMenuTexts::kSourcePath, kLineFixedCount);
    QZ_ASSERT(GetMenuCount() - mFixedMenuCount == static_cast<std::int32_t>(saved.size()),
        MainMenuTexts::kSourcePath, kLineUserCount);
    for (const Saved& menu : saved)
    {
        const std::int32_t at = FindMenu(menu.name);
        // FindMenu returns -1 for a name that could not be re-added, and GetMenuButton then
        // returns null, so that menu is skipped.
        if (LComboMenu* button = GetMenuButton(at))
        {
            button->SetText(menu.label);
            if (menu.menu)
                SetMenu(at, menu.menu);
        }
    }
    return result;
}

} // namespace QZ
