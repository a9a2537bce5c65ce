// The list family's class keys, one row per key.
#include "QZFramework/Controls/ListControls.h"

#include "QZFramework/Controls/CheckedListBox.h"
#include "QZFramework/Controls/CheckedListBoxItem.h"
#include "QZFramework/Controls/ListBoxItem.h"
#include "QZFramework/Controls/MultiColumnListBox.h"
#include "QZFramework/Controls/TreeView.h"
#include "QZFramework/Controls/Listbox.h"

namespace QZ {

namespace {

// One registration pairs a skin class key with the creator it maps to. Several keys share a
// creator, e.g. "Framework.ListBox" and "Framework.listboxNoScroll" both build an LListBox.
struct ClassKey
{
    const char* key;
    ControlCreator creator;
};

constexpr ClassKey kListClassKeys[] = {
    {"Framework.ListBox", &CreateControlT<LListBox>},
    {"Framework.listboxNoScroll", &CreateControlT<LListBox>},
    {"Framework.ListBoxItem", &CreateControlT<LListBoxItem>},
    {"Framework.OverlayButton", &CreateControlT<LListBoxItem>},
    {"Framework.CheckedListBox", &CreateControlT<LCheckedListBox>},
    {"Framework.ListBoxWithIcons", &CreateControlT<LCheckedListBox>},
    {"Framework.CheckedListBoxItem", &CreateControlT<LCheckedListBoxItem>},
    {"Framework.TreeView", &CreateControlT<LTreeView>},
    {"Framework.TreeViewItem", &CreateControlT<LTreeViewItem>},
    {"Framework.listbox2ColumnSortable", &CreateControlT<LMultiColumnListBox>},
};

} // namespace

void RegisterListControls(LControlFactory& factory)
{
    // Each key of the table is handed to the factory once, in table order.
    for (const ClassKey& entry : kListClassKeys)
        factory.RegisterCreator(String(entry.key), entry.creator);
}

} // namespace QZ
