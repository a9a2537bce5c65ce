// A horizontal level meter of 200 x 10 pixels with its overlay, peak marker and clip light, fed
// the level, peak and clip count of an audio page's update (the bar, marker and light laid out
// again), beside a plain reference that computes the same bar width and marker position into a
// struct in the same run.

#include "QZFramework/ControlBase/Control.h"
#include "QZFramework/ControlBase/ControlFactory.h"
#include "QZFramework/Controls/Button.h"
#include "QZFramework/Controls/LevelMeter.h"
#include "QZFramework/Controls/Panel.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

namespace {

// Fixes the client size at 400 x 100 and the clock at 0, ignores invalidations and offers no idle
// distributor.
class BenchHost : public QZ::IControlHost
{
public:
    QZ::PointT<double> GetClientSize() const override { return QZ::PointT<double>(400, 100); }
    std::int64_t GetMilliseconds() const override { return 0; }
    void InvalidateRootRect(const QZ::RectT<int>&) override {}
    QZ::RCPtr<QZ::LNotificationDistributor> GetIdleDistributor() override { return {}; }
};

// Returns an opening SubControl tag for a child of class classKey placed at (x, 0) with absolute
// size w x h. All relative, minimum and maximum terms are zero. The tag is left open, so the
// caller writes any nested children and the closing tag.
std::string Placement(const std::string& classKey, const std::string& name, int x, int w, int h)
{
    return "<SubControl Class=\"" + classKey + "\" Name=\"" + name +
           "\" ClipToParent=\"True\" Z_Order=\"0\" TabStop=\"0\" LayoutOrder=\"0\" IsVisible=\"True\""
           " XPlacementAnchor=\"0\" YPlacementAnchor=\"0\" XIsDocked=\"False\" YIsDocked=\"False\""
           " XPositionToControl=\"Client\" YPositionToControl=\"Client\" XPositionRel=\"0\" YPositionRel=\"0\""
           " XPositionAbs=\"" + std::to_string(x) + "\" YPositionAbs=\"0\" XSizeToControl=\"Self\" YSizeToControl=\"Self\""
           " XSizeRel=\"0\" YSizeRel=\"0\" XSizeAbs=\"" + std::to_string(w) + "\" YSizeAbs=\"" + std::to_string(h) +
           "\" XMinSizeToControl=\"Self\" YMinSizeToControl=\"Self\" XMinSizeRel=\"0\" YMinSizeRel=\"0\""
           " XMinSizeAbs=\"0\" YMinSizeAbs=\"0\" XMaxSizeToControl=\"Self\" YMaxSizeToControl=\"Self\""
           " XMaxSizeRel=\"0\" YMaxSizeRel=\"0\" XMaxSizeAbs=\"0\" YMaxSizeAbs=\"0\" TextDecoration=\"\">";
}

// Parses a skin with a 400 x 100 root panel holding the meter. The meter has four children: the
// overlay and a peak panel at x 0, a peak panel at x 198, and the clip button at x 190. The tree
// is created, laid out under the host, and the meter's PostInitialize runs last.
struct Meter
{
    Meter()
    {
        // The factory is installed globally before anything is registered or created, and the
        // destructor clears it again, so only one Meter can exist at a time.
        QZ::LControl::Factory() = factory.Get();
        factory->RegisterCreator(QZ::String("Framework.LevelMeter"), &QZ::CreateControlT<QZ::LLevelMeter>);
        factory->RegisterCreator(QZ::String("Framework.Panel"), &QZ::CreateControlT<QZ::LPanel>);
        factory->RegisterCreator(QZ::String("Framework.Button"), &QZ::CreateControlT<QZ::LButton>);
        // The clip light has the button's fourteen looks, so lighting it selects a real look.
        std::string lookList = "<LookList Name=\"light\" NumLooks=\"14\">";
        // The fourteen looks are all named "lit", with indices 0 to 13.
        for (int i = 0; i < 14; ++i)
            lookList += "<Look Name=\"lit\" Index=\"" + std::to_string(i) + "\"/>";
        lookList += "</LookList>";
        const std::string resources =
            "<Colorizers><Colorizer Name=\"red\" ColorType=\"Solid\" Color=\"0xFFFF0000\"/></Colorizers>"
            "<Parts><Part Name=\"fill\" Width=\"4\" Height=\"4\" ResizeType=\"Stretch\" ColorizerName=\"red\"/></Parts>"
            "<Looks><Look Name=\"lit\"><ClientPart Name=\"fill\" OffsetLeft=\"0\" OffsetTop=\"0\" OffsetRight=\"0\""
            " OffsetBottom=\"0\"/></Look></Looks><LookLists>" + lookList + "</LookLists>";
        const std::string skin = "<Resources><Application Name=\"App\"/>" + resources + "<Skins><Skin Name=\"s\">" +
                                 Placement("Framework.Panel", "root", 0, 400, 100) +
                                 Placement("Framework.LevelMeter", "meter", 0, 200, 10) +
                                 Placement("Framework.Panel", "activeOverlay", 0, 2, 10) + "</SubControl>" +
                                 Placement("Framework.Panel", "peakLo", 0, 2, 10) + "</SubControl>" +
                                 Placement("Framework.Panel", "peakHi", 198, 2, 10) + "</SubControl>" +
                                 Placement("Framework.Button", "clipButton", 190, 10, 10) +
                                 "<Skin Name=\"s\" LookList=\"light\"/></SubControl>" +
                                 "</SubControl></SubControl></Skin></Skins></Resources>";
        // The parser is given the explicit byte count of the skin string.
        factory->ParseXml(skin.c_str(), static_cast<std::uint32_t>(skin.size()));
        QZ::RCPtr<QZ::IControl> made;
        factory->CreateControl(made, factory->FindControlDescriptor(QZ::String("root")), nullptr);
        root = QZ::RCPtr<QZ::LControl>(dynamic_cast<QZ::LControl*>(made.Get()));
        root->SetHost(&host);
        // The host is attached before layout runs. The meter is looked up by name only once the
        // tree exists.
        root->RecalculateLayout();
        meter = QZ::RCPtr<QZ::LLevelMeter>(dynamic_cast<QZ::LLevelMeter*>(root->FindChildByName(QZ::String("meter")).Get()));
        meter->PostInitialize();
    }
    // Drops the meter reference first, then destroys and releases the tree, and only then clears
    // the global factory that created it.
    ~Meter()
    {
        meter = QZ::RCPtr<QZ::LLevelMeter>();
        root->Destroy();
        root = QZ::RCPtr<QZ::LControl>();
        QZ::LControl::Factory() = nullptr;
    }

    BenchHost host;
    QZ::RCPtr<QZ::LControlFactory> factory{new QZ::LControlFactory(QZ::String("App"))};
    QZ::RCPtr<QZ::LControl> root;
    QZ::RCPtr<QZ::LLevelMeter> meter;
};

// A level and peak for step i of a slowly moving signal.
double Level(int i)
{
    // The level stays between 0.05 and 0.95 and the phase advances 0.05 radians per step, so one
    // cycle takes about 126 steps.
    return 0.5 + 0.45 * std::sin(i * 0.05);
}

void BM_LevelMeterSetLevel(benchmark::State& state)
{
    Meter m;
    int i = 0;
    for (auto _ : state)
    {
        const double level = Level(i);
        // The clip count i / 64 rises once every 64 calls, so most calls repeat the previous
        // count. The peak is the level plus 0.05, capped at 1; for example, level 0.95 gives 1.0.
        m.meter->SetLevel(i / 64, level, std::min(1.0, level + 0.05));
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LevelMeterSetLevel);

// A meter fed faster than its signal moves: each level and peak comes sixteen times in a row.
void BM_LevelMeterSetLevelSteady(benchmark::State& state)
{
    Meter m;
    int i = 0;
    for (auto _ : state)
    {
        // Each level is repeated for 16 consecutive calls, and the clip count changes only once
        // every 1024 calls.
        const double level = Level(i / 16);
        m.meter->SetLevel(i / 1024, level, std::min(1.0, level + 0.05));
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LevelMeterSetLevelSteady);

// The same arithmetic into plain fields: bar width, marker position, light.
void BM_LevelMeterReference(benchmark::State& state)
{
    struct
    {
        int width = 0;
        int marker = 0;
        bool lit = false;
        int clip = 0;
    } plain;
    int i = 0;
    for (auto _ : state)
    {
        const double level = Level(i);
        const int clip = i / 64;
        // lit is true only on a step where the clip count changes: false at i = 0, because both
        // counts start at 0, and true at i = 64, 128 and so on.
        plain.lit = clip != plain.clip;
        plain.clip = clip;
        // The bar is the level times the 200-pixel meter, and the marker scales by 198, the meter
        // width less the 2-pixel marker. For example, level 0.5 gives width 100 and marker
        // round(198 × 0.55) = 109.
        plain.width = static_cast<int>(std::lround(200.0 * level));
        plain.marker = static_cast<int>(std::lround(198.0 * std::min(1.0, level + 0.05)));
        benchmark::DoNotOptimize(plain);
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LevelMeterReference);

} // namespace
