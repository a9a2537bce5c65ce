#pragma once
// The skin of a control-surface page for its tests and benchmark: one group panel per first name
// of the binding table, one MIDI label per row (output 0 turns the control's LED off, output 1 on,
// for button rows), and the MIDI monitor on the control surface. Labels show their result as looks
// 0 (untested) to 3 in kResultColours.

#include "Panel/UI/TestAppCommon/MidiInputTestBinding.h"
#include "QZFramework/Controls/Panel.h"
#include "Simulation/Unit/UnitMidi.h"

#include "ViewHarness.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace QZTest {

inline const std::uint32_t kResultColours[] = {0xFF505860u, 0xFFD03030u, 0xFF30A040u, 0xFFE0C020u};

inline std::string Hex(const std::vector<unsigned char>& bytes)
{
    std::string text;
    char two[4];
    for (unsigned char byte : bytes)
    {
        std::snprintf(two, sizeof two, "%02X", byte);
        text += two;
    }
    return text;
}

// Every group of the table as a panel of its own class key (see PageSkin).
inline void RegisterPageGroups(ViewHarness& harness, const QZ::MidiInputTestBindings& table)
{
    for (std::uint32_t r = 0; r < table.GetCount(); ++r)
        harness.Register<QZ::LPanel>(("Test.Group." + std::string(table.GetAt(r).mControlNameList.GetCount() > 1
                                                                       ? table.GetAt(r).mControlNameList.GetAt(0).GetCString()
                                                                       : ""))
                                         .c_str());
}

// A page of class key classKey for the table, with `skipped` rows left out; its labels are
// "Test.MidiLabel", its monitor "TestApp.MidiMonitor".
inline SkinControl PageSkin(const char* classKey, const char* name, const QZ::MidiInputTestBindings& table,
                            std::vector<std::uint32_t> skipped = {})
{
    std::map<std::string, SkinControl> groups;
    std::vector<std::string> order;
    for (std::uint32_t r = 0; r < table.GetCount(); ++r)
    {
        if (std::find(skipped.begin(), skipped.end(), r) != skipped.end())
            continue;
        const QZ::MidiInputTestBinding& row = table.GetAt(r);
        const bool grouped = row.mControlNameList.GetCount() > 1;
        const std::string group = grouped ? row.mControlNameList.GetAt(0).GetCString() : "";
        if (groups.find(group) == groups.end())
        {
            // A class key of its own per group: the skin's texts are keyed by the parent's class
            // and the label's name, and both players' groups hold labels of the same names.
            groups[group] = Skin("Test.Group." + group, grouped ? group : "ungrouped", 8, 8 + 26 * static_cast<int>(order.size()), 470, 24)
                                .Looks("group");
            order.push_back(group);
        }
        SkinControl& panel = groups[group];
        SkinControl label = Skin("Test.MidiLabel", row.mControlNameList.GetAt(grouped ? 1 : 0).GetCString(),
                                 2 + 19 * static_cast<int>(panel.children.size()), 3, 17, 18)
                                .Looks("result");
        const QZ::MidiMessage& first = row.mExpectedMessageSteps.GetAt(0).GetAt(0);
        if (first.GetCount() == 3 && (static_cast<unsigned char>(first.GetAt(0)) & 0xF0) == 0x90 &&
            row.mExpectedMessageSteps.GetCount() == 2)
        {
            const unsigned char status = static_cast<unsigned char>(first.GetAt(0));
            const unsigned char note = static_cast<unsigned char>(first.GetAt(1));
            label.Text("MIDIOUT_0", Hex({status, note, 0x00})).Text("MIDIOUT_1", Hex({status, note, 0x7F}));
        }
        panel.Add(label);
    }
    SkinControl page = Skin(classKey, name, 0, 0, 640, 400).Looks("page");
    for (const std::string& group : order)
    {
        if (!group.empty())
            page.Add(groups[group]);
        else
            for (const SkinControl& label : groups[group].children)
                page.Add(label); // a control without a group is a direct child of the page
    }
    SkinControl monitor =
        Skin("TestApp.MidiMonitor", "midiMonitor", 480, 8, 152, 384,
             {Skin("Framework.ListBox", "listBox", 0, 0, 152, 384, {Skin("Framework.ListBoxItem", "templateItem", 0, 0, 152, 16).Looks("row")})
                  .Looks("list")})
            .Looks("page")
            .Param("MIDI_INPUT_DEVICE_NAME_LINUX", QZSim::kControlSurfaceName);
    page.Add(monitor);
    return page;
}

inline std::string PageResources()
{
    std::vector<SolidLook> results;
    for (std::uint32_t colour : kResultColours)
        results.push_back(SolidLook{colour});
    return SolidLookList("page", {SolidLook{0xFF181C24u}}) + SolidLookList("group", {SolidLook{0xFF242A34u}}) +
           SolidLookList("result", results) +
           SolidLookList("list", std::vector<SolidLook>(14, SolidLook{0xFF101418u})) +
           SolidLookList("row", std::vector<SolidLook>(14, SolidLook{0xFF101418u, 0, 3, 0xFF60F060u})) +
           SolidLookList("other", std::vector<SolidLook>(14, SolidLook{0xFF506070u}));
}

} // namespace QZTest
