#pragma once
// Skins of the routing matrix panel and the multi-device routing page for the view tests:
//   RoutingPanelSkin   "routingPanel" with its node template and optional "NUM_ROWS"/"NUM_COLS";
//   RoutingPageSkin    the unit's routing page "audioRoutingTest": the three combo boxes, the
//                      panel (5 x 6) inside "audioRoutingPanel", "errorLabel" (hidden);
//   RoutingResources   their looks: nodes grey when off and green when checked (with the node's
//                      text), the error label red.
// Class keys: "TestApp.XQ31.AudioRoutingPanel.RoutingMatrixPanel" for the panel; the page's key is the
// caller's.

#include "Panel/UI/TestAppCommon/MultiDeviceAudioRoutingTestView.h"
#include "Panel/UI/TestAppCommon/RoutingMatrixPanel.h"

#include "ViewHarness.h"

#include <string>
#include <vector>

namespace QZTest {

constexpr std::uint32_t kNodeOff = 0xFF707070u;
constexpr std::uint32_t kNodeOn = 0xFF30A040u;
constexpr std::uint32_t kErrorFill = 0xFFC02020u;

inline std::string RoutingResources()
{
    std::vector<SolidLook> node(14, SolidLook{kNodeOff, 0, 3, 0xFFFFFFFFu});
    for (std::size_t i = 7; i < node.size(); ++i)
        node[i].fill = kNodeOn;
    return SolidLookList("node", node) + SolidLookList("grid", {SolidLook{0xFF202020u}}) +
           SolidLookList("clear", {SolidLook{0}}) + SolidLookList("routingPage", {SolidLook{0xFF181830u}}) +
           SolidLookList("combo", std::vector<SolidLook>(7, SolidLook{0xFF404060u, 0, 3, 0xFFFFFFFFu})) +
           SolidLookList("row", std::vector<SolidLook>(14, SolidLook{0xFF303030u, 0, 3, 0xFFFFFFFFu})) +
           SolidLookList("error", {SolidLook{kErrorFill, 0, 3, 0xFFFFFFFFu}});
}

inline SkinControl RoutingPanelSkin(int x, int y, int width, int height, const char* rows = nullptr,
                                    const char* columns = nullptr, const std::string& name = "routingPanel")
{
    SkinControl panel = Skin("TestApp.XQ31.AudioRoutingPanel.RoutingMatrixPanel", name, x, y, width, height,
                             {Skin("Framework.Button", "routingNodeTemplateButton", 0, 0, 10, 10).Looks("node")})
                            .Looks("grid");
    if (rows != nullptr)
        panel.Param("NUM_ROWS", rows);
    if (columns != nullptr)
        panel.Param("NUM_COLS", columns);
    return panel;
}

inline SkinControl ComboSkin(const std::string& name, int x, int y)
{
    return Skin("Framework.ComboBox", name, x, y, 110, 24,
                {Skin("Framework.ListBox", "listBox", 0, 24, 110, 120,
                      {Skin("Framework.ListBoxItem", "templateItem", 0, 0, 110, 18).Looks("row")})
                     .Looks("row")})
        .Looks("combo");
}

inline SkinControl RoutingPageSkin(const std::string& classKey, int width, int height)
{
    return Skin(classKey, "audioRoutingTest", 0, 0, width, height,
                {ComboSkin("sampleRateComboBox", 4, 4), ComboSkin("sineWaveFrequencyComboBox", 118, 4),
                 ComboSkin("sineWaveLevelComboBox", 232, 4),
                 Skin("Framework.Panel", "audioRoutingPanel", 4, 32, width - 8, height - 64,
                      {RoutingPanelSkin(0, 0, width - 8, height - 64, "5", "6")})
                     .Looks("clear"),
                 Skin("Framework.Label", "errorLabel", 4, height - 28, width - 8, 24)
                     .Looks("error")
                     .Place("IsVisible", "False")})
        .Looks("routingPage");
}

} // namespace QZTest
