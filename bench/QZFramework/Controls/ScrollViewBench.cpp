// A panel of 200 rows (400 x 30 each) in a 400 x 300 view with a vertical scroll bar, its extent
// taken from the rows: scrolling by the bar through 100 positions (each step moves the thumb,
// scrolls the offset and puts the bar back in step), beside a plain loop that computes the same
// offsets and moves the same 200 rectangles in the same run.

#include "QZFramework/ControlBase/Control.h"
#include "QZFramework/ControlBase/ControlFactory.h"
#include "QZFramework/Controls/Button.h"
#include "QZFramework/Controls/Panel.h"
#include "QZFramework/Controls/ScrollBar.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// The rows make 200 × 30 = 6,000 px of content under a view 300 px high.
constexpr int kRows = 200;
constexpr int kRowHeight = 30;
constexpr int kSteps = 100;

class BenchHost : public QZ::IControlHost
{
public:
    QZ::PointT<double> GetClientSize() const override { return QZ::PointT<double>(400, 300); }
    std::int64_t GetMilliseconds() const override { return 0; }
    void InvalidateRootRect(const QZ::RectT<int>&) override {}
    QZ::RCPtr<QZ::LNotificationDistributor> GetIdleDistributor() override { return {}; }
};

// The docked flag is applied to both axes.
QZ::RCPtr<QZ::LControlDescriptor> Descriptor(const char* key, const std::string& name, double x, double y, double w,
                                             double h, QZ::LControlDescriptor* parent, bool docked = false)
{
    QZ::RCPtr<QZ::LControlDescriptor> d(new QZ::LControlDescriptor(QZ::String(key), QZ::String(name.c_str()), parent));
    QZ::RCPtr<QZ::LLayoutDescriptor> layout(new QZ::LLayoutDescriptor());
    layout->mPosition[0].mAbs = x;
    layout->mPosition[1].mAbs = y;
    layout->mPosition[0].mIsDocked = docked;
    layout->mPosition[1].mIsDocked = docked;
    layout->mSize[0].mAbs = w;
    layout->mSize[1].mAbs = h;
    d->mLayoutDescriptor = layout;
    d->mSkinDescriptor = QZ::RCPtr<QZ::LSkinDescriptor>(new QZ::LSkinDescriptor());
    d->mSkinDescriptor->mLookList = QZ::RCPtr<QZ::LookList>(new QZ::LookList());
    d->mSkinDescriptor->mLookList->Append(QZ::RCPtr<QZ::LLookDescriptor>(new QZ::LLookDescriptor(QZ::String("plain"))));
    return d;
}

struct View
{
    View()
    {
        // The creators are registered before the factory becomes global. The destructor clears the
        // global again.
        factory->RegisterCreator(QZ::String("Framework.Panel"), &QZ::CreateControlT<QZ::LPanel>);
        factory->RegisterCreator(QZ::String("Framework.ScrollBar"), &QZ::CreateControlT<QZ::LScrollbar>);
        factory->RegisterCreator(QZ::String("Framework.Button"), &QZ::CreateControlT<QZ::LButton>);
        QZ::LControl::Factory() = factory.Get();
        root = Descriptor("Framework.Panel", "view", 0, 0, 400, 300, nullptr);
        root->mCreateParams = QZ::RCPtr<QZ::LStringTable>(new QZ::LStringTable());
        root->mCreateParams->SetString(QZ::String("AUTO_CLIENT_EXTENT_Y"), QZ::String("true"));
        // The bar is 16 px wide at x 384 and spans the full height. Inside it, dec covers 0–16,
        // the channel covers 16–284 (268 px) and inc covers 284–300, for 300 in total. The 10 px
        // thumb starts at the top of the channel.
        QZ::RCPtr<QZ::LControlDescriptor> bar = Descriptor("Framework.ScrollBar", "vBar", 384, 0, 16, 300, root.Get(), true);
        bar->mSubControls.Append(Descriptor("Framework.Button", "dec", 0, 0, 16, 16, bar.Get()));
        bar->mSubControls.Append(Descriptor("Framework.Button", "inc", 0, 284, 16, 16, bar.Get()));
        QZ::RCPtr<QZ::LControlDescriptor> channel = Descriptor("Framework.Panel", "channel", 0, 16, 16, 268, bar.Get());
        channel->mSubControls.Append(Descriptor("Framework.Button", "thumb", 0, 0, 16, 10, channel.Get()));
        bar->mSubControls.Append(channel);
        root->mSubControls.Append(bar);
        // Rows start at y = i × 30 and are 384 px wide, leaving the bar's 16 px column uncovered.
        for (int i = 0; i < kRows; ++i)
            root->mSubControls.Append(
                Descriptor("Framework.Panel", "row" + std::to_string(i), 0, i * kRowHeight, 384, kRowHeight, root.Get()));
    }
    ~View() { QZ::LControl::Factory() = nullptr; }
    QZ::RCPtr<QZ::LControlFactory> factory{new QZ::LControlFactory(QZ::String("Bench"))};
    QZ::RCPtr<QZ::LControlDescriptor> root;
};

void BM_ScrollByBar(benchmark::State& state)
{
    View view;
    BenchHost host;
    QZ::RCPtr<QZ::IControl> made;
    // The control is created outside timing, from descriptors that are built once.
    view.factory->CreateControl(made, view.root, nullptr);
    QZ::RCPtr<QZ::LPanel> panel(dynamic_cast<QZ::LPanel*>(made.Get()));
    panel->SetHost(&host);
    panel->RecalculateLayout();
    QZ::RCPtr<QZ::LScrollbar> bar = panel->GetVerticalBar();
    for (auto _ : state)
    {
        // The loop runs from step 0 to kSteps inclusive, giving 101 bar values: 0, 0.01 and so on
        // up to 1.0.
        for (int step = 0; step <= kSteps; ++step)
            bar->SetValue(static_cast<double>(step) / kSteps);
        benchmark::DoNotOptimize(panel->GetScrollOffset().y);
    }
    // Read after the last step, value 1.0.
    state.counters["offset"] = panel->GetScrollOffset().y;
    std::vector<QZ::RCPtr<QZ::LControl>> all;
    panel->CollectDescendants(all);
    all.push_back(QZ::RCPtr<QZ::LControl>(panel.Get()));
    // Runs after timing on every descendant and on the panel itself.
    for (const auto& control : all)
    {
        control->NotifyClientsOfShutdown();
        control->UnregisterAll();
    }
}
BENCHMARK(BM_ScrollByBar)->Unit(benchmark::kMicrosecond);

// The same offsets, and the rows moved by them, without controls.
void BM_ScrollPlainReference(benchmark::State& state)
{
    std::vector<QZ::RectT<double>> rows;
    for (int i = 0; i < kRows; ++i)
        rows.emplace_back(0, i * kRowHeight, 384, kRowHeight);
    std::vector<QZ::RectT<double>> shown(rows.size());
    // The scroll range is 6000 − 300 = 5700. For example, step 37 gives value 0.37 and offset
    // round(2109) = 2109; step 100 gives 5700.
    const double range = kRows * kRowHeight - 300.0;
    double offset = 0;
    for (auto _ : state)
    {
        for (int step = 0; step <= kSteps; ++step)
        {
            const double value = static_cast<double>(step) / kSteps;
            offset = std::round(range * value);
            // Every row is moved up by the offset, including rows outside the view.
            for (std::size_t i = 0; i < rows.size(); ++i)
                shown[i] = QZ::RectT<double>(rows[i].x, rows[i].y - offset, rows[i].width, rows[i].height);
            benchmark::DoNotOptimize(shown.data());
        }
    }
    state.counters["offset"] = offset;
}
BENCHMARK(BM_ScrollPlainReference)->Unit(benchmark::kMicrosecond);

} // namespace
