// The framework's control classes as the application object registers them at start-up: one row
// per class key, in registration order, with the creator of the class that the key makes and the
// line a refused registration names. A key whose class is not part of this build yet has no
// creator and is left out (the factory then makes a panel for it).

#include "QZFramework/Application/FrameworkApp.h"

#include "QZFramework/ControlBase/ControlFactory.h"
#include "QZFramework/Controls/CheckedComboBox.h"
#include "QZFramework/Controls/ComboBox.h"
#include "QZFramework/Controls/ComboMenu.h"
#include "QZFramework/Controls/ComboSlider.h"
#include "QZFramework/Controls/MainMenu.h"
#include "QZFramework/Controls/Panel.h"
#include "QZFramework/Controls/PopupMenu.h"
#include "QZFramework/Controls/TextBox.h"
#include "QZFramework/ObjectBase/Exception.h"

namespace QZ {

namespace {

struct FrameworkControlClass
{
    const char* classKey;
    ControlCreator creator;
    int line;
};

const FrameworkControlClass kFrameworkControlClasses[] = {
    {"Framework.Button", nullptr, 94},
    {"Framework.OverlayButton", nullptr, 97},
    {"Framework.ListBox", nullptr, 99},
    {"Framework.listboxNoScroll", nullptr, 100},
    {"Framework.ListBoxItem", nullptr, 101},
    {"Framework.CheckedListBox", nullptr, 102},
    {"Framework.CheckedListBoxItem", nullptr, 103},
    {"Framework.ListBoxWithIcons", nullptr, 104},
    {"Framework.listbox2ColumnSortable", nullptr, 105},
    {"Framework.ScrollBar", nullptr, 106},
    {"Framework.ScrollChannel", nullptr, 107},
    {"Framework.ComboBox", &CreateControlT<LComboBox>, 108},
    {"Framework.ComboTextBox", &CreateControlT<LComboBox>, 109},
    {"Framework.CheckedComboBox", &CreateControlT<LCheckedComboBox>, 110},
    {"Framework.ComboBoxWithIcons", &CreateControlT<LCheckedComboBox>, 111},
    {"Framework.ComboSlider", &CreateControlT<LComboSlider>, 112},
    {"Framework.ComboSlider.DropDownPanel", &CreateControlT<LPanel>, 113},
    {"Framework.Slider", nullptr, 114},
    {"Framework.Knob", nullptr, 115},
    {"Framework.TabControl", nullptr, 116},
    {"Framework.Label", nullptr, 117},
    {"Framework.TextBox", &CreateControlT<LTextBox>, 118},
    {"Framework.NumericUpDown", nullptr, 119},
    {"Framework.Panel", nullptr, 120},
    {"Framework.ToolTip", nullptr, 121},
    {"Framework.PopupMenu", &CreateControlT<LPopupMenu>, 122},
    {"Framework.MenuItem", &CreateControlT<LMenuListBoxItem>, 123},
    {"Framework.ComboMenu", &CreateControlT<LComboMenu>, 124},
    {"Framework.MainMenu", &CreateControlT<LMainMenu>, 125},
    {"Framework.FileDropper", nullptr, 126},
    {"Framework.StatusBar", nullptr, 127},
    {"Framework.SplitterH", nullptr, 128},
    {"Framework.SplitterV", nullptr, 129},
    {"Framework.LevelMeter", nullptr, 130},
    {"Framework.ProgressBar", nullptr, 131},
    {"Framework.TreeView", nullptr, 132},
    {"Framework.TreeViewItem", nullptr, 133},
    {"Framework.Dropper", nullptr, 134},
    {"Framework.CenteredSlider", nullptr, 136},
    {"Framework.CenteredSliderBounds", nullptr, 137},
};

} // namespace

void LFrameworkApp::RegisterFrameworkControls()
{
    if (!mControlFactoryRCPtr)
        return;
    for (const FrameworkControlClass& row : kFrameworkControlClasses) {
        if (row.creator == nullptr)
            continue;
        ThrowIfFailed(mControlFactoryRCPtr->RegisterCreator(String(row.classKey), row.creator),
                      FrameworkAppTexts::kSourcePath, row.line);
    }
}

} // namespace QZ
