// The framework's control classes as the application object registers them at start-up: one row
// per class key, in registration order, with the creator of the class that the key makes and the
// line a refused registration names.

#include "QZFramework/Application/FrameworkApp.h"

#include "QZFramework/ControlBase/Control.h"
#include "QZFramework/ControlBase/ControlFactory.h"
#include "QZFramework/Controls/Button.h"
#include "QZFramework/Controls/CenteredSlider.h"
#include "QZFramework/Controls/CheckedComboBox.h"
#include "QZFramework/Controls/CheckedListBox.h"
#include "QZFramework/Controls/CheckedListBoxItem.h"
#include "QZFramework/Controls/ComboBox.h"
#include "QZFramework/Controls/ComboMenu.h"
#include "QZFramework/Controls/ComboSlider.h"
#include "QZFramework/Controls/ContextMenu.h"
#include "QZFramework/Controls/Dropper.h"
#include "QZFramework/Controls/Knob.h"
#include "QZFramework/Controls/Label.h"
#include "QZFramework/Controls/LevelMeter.h"
#include "QZFramework/Controls/ListBoxItem.h"
#include "QZFramework/Controls/Listbox.h"
#include "QZFramework/Controls/MainMenu.h"
#include "QZFramework/Controls/MultiColumnListBox.h"
#include "QZFramework/Controls/NumericUpDown.h"
#include "QZFramework/Controls/Panel.h"
#include "QZFramework/Controls/PopupMenu.h"
#include "QZFramework/Controls/ProgressBar.h"
#include "QZFramework/Controls/ScrollBar.h"
#include "QZFramework/Controls/Slider.h"
#include "QZFramework/Controls/Splitter.h"
#include "QZFramework/Controls/StatusBar.h"
#include "QZFramework/Controls/TabControl.h"
#include "QZFramework/Controls/TextBox.h"
#include "QZFramework/Controls/ToolTip.h"
#include "QZFramework/Controls/TreeView.h"
#include "QZFramework/ObjectBase/Exception.h"

namespace QZ {

namespace {

// One registration: the class key a layout asks for, the creator the factory calls for it, and the
// line value that a failed registration reports.
struct FrameworkControlClass
{
    // Converted to String for the factory. No two rows share a key, but several rows share a
    // creator: "Framework.ListBox" and "Framework.listboxNoScroll" both make LListBox.
    const char* classKey;
    // A CreateControlT instance for one control class, which the factory stores under the row's
    // key.
    ControlCreator creator;
    // Passed to ThrowIfFailed along with FrameworkAppTexts::kSourcePath, so a failed registration
    // names its own row. The values rise with the rows but are not consecutive.
    int line;
};

// Read front to back by RegisterFrameworkControls, so this order is the registration order.
// "Framework.ScrollChannel", "Framework.ComboSlider.DropDownPanel" and
// "Framework.CenteredSliderBounds" make plain panels, the same class the factory falls back to for
// unknown keys.
const FrameworkControlClass kFrameworkControlClasses[] = {
{"Framework.Button", &CreateControlT<LButton>, 94},
    {"Framework.OverlayButton", &CreateControlT<LListBoxItem>, 97},
    {"Framework.ListBox", &CreateControlT<LListBox>, 99},
    {"Framework.listboxNoScroll", &CreateControlT<LListBox>, 100},
    {"Framework.ListBoxItem", &CreateControlT<LListBoxItem>, 101},
    {"Framework.CheckedListBox", &CreateControlT<LCheckedListBox>, 102},
    {"Framework.CheckedListBoxItem", &CreateControlT<LCheckedListBoxItem>, 103},
    {"Framework.ListBoxWithIcons", &CreateControlT<LCheckedListBox>, 104},
    {"Framework.listbox2ColumnSortable", &CreateControlT<LMultiColumnListBox>, 105},
    {"Framework.ScrollBar", &CreateControlT<LScrollbar>, 106},
    {"Framework.ScrollChannel", &CreateControlT<LPanel>, 107},
    {"Framework.ComboBox", &CreateControlT<LComboBox>, 108},
    {"Framework.ComboTextBox", &CreateControlT<LComboBox>, 109},
    {"Framework.CheckedComboBox", &CreateControlT<LCheckedComboBox>, 110},
    {"Framework.ComboBoxWithIcons", &CreateControlT<LCheckedComboBox>, 111},
    {"Framework.ComboSlider", &CreateControlT<LComboSlider>, 112},
    {"Framework.ComboSlider.DropDownPanel", &CreateControlT<LPanel>, 113},
    {"Framework.Slider", &CreateControlT<LSlider>, 114},
    {"Framework.Knob", &CreateControlT<LKnob>, 115},
    {"Framework.TabControl", &CreateControlT<LTabControl>, 116},
    {"Framework.Label", &CreateControlT<LLabel>, 117},
    {"Framework.TextBox", &CreateControlT<LTextBox>, 118},
    {"Framework.NumericUpDown", &CreateControlT<LNumericUpDown>, 119},
    {"Framework.Panel", &CreateControlT<LPanel>, 120},
    {"Framework.ToolTip", &CreateControlT<LToolTip>, 121},
    {"Framework.PopupMenu", &CreateControlT<LPopupMenu>, 122},
    {"Framework.MenuItem", &CreateControlT<LMenuListBoxItem>, 123},
    {"Framework.ComboMenu", &CreateControlT<LComboMenu>, 124},
    {"Framework.MainMenu", &CreateControlT<LMainMenu>, 125},
    {"Framework.FileDropper", &CreateControlT<LFileDropper>, 126},
    {"Framework.StatusBar", &CreateControlT<LStatusBar>, 127},
    {"Framework.SplitterH", &CreateControlT<LSplitterH>, 128},
    {"Framework.SplitterV", &CreateControlT<LSplitterV>, 129},
    {"Framework.LevelMeter", &CreateControlT<LLevelMeter>, 130},
    {"Framework.ProgressBar", &CreateControlT<LProgressBar>, 131},
    {"Framework.TreeView", &CreateControlT<LTreeView>, 132},
    {"Framework.TreeViewItem", &CreateControlT<LTreeViewItem>, 133},
    {"Framework.Dropper", &CreateControlT<LDropper>, 134},
    {"Framework.CenteredSlider", &CreateControlT<LCenteredSlider>, 136},
    {"Framework.CenteredSliderBounds", &CreateControlT<LPanel>, 137},
};

} // namespace

// Fills the application's control factory in three steps: first the fallback creator, then every
// row of the table, then the tool-tip and context-menu hooks.
void LFrameworkApp::RegisterFrameworkControls()
{
    // Without a factory nothing is registered, and neither hook is installed, because the early
    // return skips the rest of the method.
    if (!mControlFactoryRCPtr)
        return;
    // A class key nobody registered makes a panel.
    mControlFactoryRCPtr->SetPanelCreator(&CreateControlT<LPanel>);
    for (const FrameworkControlClass& row : kFrameworkControlClasses) {
        // A failed registration goes to ThrowIfFailed with the row's own line value, so the report
        // points at the refused key rather than at this loop.
        ThrowIfFailed(mControlFactoryRCPtr->RegisterCreator(String(row.classKey), row.creator),
                      FrameworkAppTexts::kSourcePath, row.line);
    }
    // The control base shows tool tips and context menus through hooks these widgets fill.
    LToolTip::InstallHook();
    // Installed only after every row has been registered with the factory.
    InstallContextMenuHooks();
}

} // namespace QZ
