/*
 * Builds the skin tree and look resources for the RGB LED calibration page in tests. RGBGroup,
 * RGBLabel and RGBButton make fixed-size controls, and RGBPageSkin places them at fixed
 * coordinates under one page control. RGBPageResources returns the matching look lists as one
 * string, to be read together with that tree. Every look name the tree uses has a list there.
 */
#pragma once
// The skin of the RGB LED calibration page for its tests and benchmark: both players' groups with
// the twelve LED controls each (look 0 unselected, 1 selected), the five select buttons (checked
// looks blue), the five state labels with their texts, save, clear and the error label.

#include "ViewHarness.h"

#include <cstdint>
#include <string>
#include <vector>

namespace QZTest {

constexpr std::uint32_t kRGBSelected = 0xFFF0C030u;
constexpr std::uint32_t kRGBUnselected = 0xFF404850u;
// The order here fixes the left-to-right order of the LEDs that RGBGroup lays out.
inline const char* const kRGBControls[] = {"button13HotCue", "button14Loop", "button15Roll", "button16Slicer",
                                 "pad01", "pad02", "pad03", "pad04", "pad05", "pad06", "pad07", "pad08"};

inline SkinControl RGBGroup(const std::string& name, int y)
{
    SkinControl group = Skin("Framework.Panel", name, 8, y, 460, 30).Looks("group");
    // Each LED is 32 wide and x steps by 37, leaving a 5-pixel gap. The twelfth LED starts at 4 +
    // 11 * 37 = 411 and ends at 443, inside the 460-wide group.
    int x = 4;
    for (const char* control : kRGBControls)
    {
        group.Add(Skin("Framework.Label", control, x, 4, 32, 22).Looks("led"));
        x += 37;
    }
    return group;
}

inline SkinControl RGBLabel(const std::string& name, int x, int y)
{
    return Skin("Framework.Label", name, x, y, 110, 24).Looks("state");
}

inline SkinControl RGBButton(const std::string& name, const std::string& text, int x, int y)
{
    return Skin("Framework.Button", name, x, y, 110, 30).Looks("button").Text("LABEL", text);
}

// The page; `without` names a label the skin leaves out.
inline SkinControl RGBPageSkin(const std::string& without = "")
{
    std::vector<SkinControl> children = {
        RGBGroup("player1CalibrationGroup", 8),
        RGBGroup("player2CalibrationGroup", 44),
        RGBButton("selectBrightnessButton", "Brightness", 8, 90),
        RGBButton("selectRedButton", "Red", 124, 90),
        RGBButton("selectGreenButton", "Green", 240, 90),
        RGBButton("selectBlueButton", "Blue", 356, 90),
        RGBButton("selectAdjustmentButton", "Step", 472, 90),
        RGBLabel("stateBrightnessLabel", 8, 126)
            .Text("LABEL_BRIGHTNESS_25", "25 %")
            .Text("LABEL_BRIGHTNESS_50", "50 %")
            .Text("LABEL_BRIGHTNESS_75", "75 %")
            .Text("LABEL_BRIGHTNESS_100", "100 %"),
        RGBLabel("stateRedLabel", 124, 126),
        RGBLabel("stateGreenLabel", 240, 126),
        RGBLabel("stateBlueLabel", 356, 126),
        RGBLabel("stateAdjustmentLabel", 472, 126).Text("LABEL_ADJUSTMENT_SIMPLE", "Coarse").Text("LABEL_ADJUSTMENT_FINE", "Fine"),
        RGBButton("saveButton", "Save", 8, 170),
        RGBButton("clearButton", "Clear", 124, 170),
        Skin("Framework.Label", "errorLabel", 8, 220, 560, 28).Looks("error"),
    };
    SkinControl page = Skin("TestApp.Calibration.RGBLEDsCalibrationView", "rgbCalibration", 0, 0, 600, 300).Looks("page");
    // Only direct children are compared with `without`, so a single LED inside a group cannot be
    // left out. A name that matches no child keeps all fifteen.
    for (SkinControl& child : children)
        if (child.name != without)
            page.Add(child);
    return page;
}

inline std::string RGBPageResources()
{
    // The fourteen button looks split into halves: entries 0 to 6 keep this grey fill, and entries
    // 7 to 13 are replaced with the blue checked fill below.
    std::vector<SolidLook> button(14, SolidLook{0xFF3A4A5Au, 0, 3, 0xFFFFFFFFu});
    for (int i = 7; i < 14; ++i)
        button[i] = SolidLook{0xFF3080E0u, 0, 3, 0xFFFFFFFFu}; // checked
    return SolidLookList("page", {SolidLook{0xFF181C24u}}) +
           SolidLookList("group", {SolidLook{0xFF242A34u}}) +
           SolidLookList("led", {SolidLook{kRGBUnselected}, SolidLook{kRGBSelected}}) +
           SolidLookList("state", {SolidLook{0xFF202830u, 0, 3, 0xFFE0E0E0u}}) +
           SolidLookList("error", {SolidLook{0xFF802020u, 0, 3, 0xFFFFFFFFu}}) +
           SolidLookList("button", button) +
           SolidLookList("other", std::vector<SolidLook>(14, SolidLook{0xFF506070u}));
}

} // namespace QZTest
