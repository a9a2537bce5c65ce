// The list box under the loads the test views give it: a list of 10,000 items scrolled for 5 s of
// a manual clock at 2,000 px/s, one scroll step per 10 ms idle tick (as kinetic scrolling moves the
// offset), reporting the cost per tick; and a log of 1,000 lines appended one at a time, beside the
// same appends to a plain vector of strings in the same run.

#include "QZFramework/ControlBase/ControlFactory.h"
#include "QZFramework/Controls/ListControls.h"
#include "QZFramework/Controls/Listbox.h"
#include "QZFramework/Renderer/Renderer.h"
#include "QZFramework/Utilities/Graphics/GraphicsEnvironment.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The list is 300 x 400 with 20-pixel rows, so 20 rows fill the view.
constexpr int kListWidth = 300;
constexpr int kListHeight = 400;
constexpr int kRowHeight = 20;
constexpr int kItems = 10000;
constexpr int kLogLines = 1000;
// Each tick advances the offset by 2000 × 10 / 1000 = 20 px, exactly one row. 5000 / 10 = 500
// ticks, so each pass ends at 10,000 px, row 500 of the 200,000-pixel list.
constexpr int kTickMilliseconds = 10;
constexpr int kScrollMilliseconds = 5000;
constexpr double kPixelsPerSecond = 2000.0;

// Every character 8 pixels wide, 20 high: measuring costs what a cached font costs.
class FixedRenderer : public QZ::LMeasurementRenderer
{
public:
    QZ::QZRESULT GetFontMetrics(const QZ::LFont&, std::int32_t& height, std::int32_t& ascent,
                                std::int32_t& descent) override
    {
        height = 20;
        // The ascent is negative, matching the -16 top of the rectangle that MeasureText returns.
        ascent = -16;
        descent = 4;
        return 0;
    }
    QZ::RectT<float> MeasureText(const QZ::String& text, const QZ::LFont&) override
    {
        // The width depends only on the byte count. For example, "Item 00042 of the long list" has
        // 27 characters and measures 216 px.
        return QZ::RectT<float>(0.0f, -16.0f, 8.0f * static_cast<float>(std::strlen(text.GetCString())), 20.0f);
    }
};

class BenchEnvironment : public QZ::IGraphicsEnvironment
{
public:
    QZ::RCPtr<QZ::LMeasurementRenderer> GetMeasurementRenderer() override { return mRenderer; }
    // The environment's clock is fixed at 0; only the host clock moves.
    std::uint32_t GetMillisecondCounter() override { return 0; }
    QZ::RCPtr<QZ::LMeasurementRenderer> mRenderer{new FixedRenderer()};
};

class BenchHost : public QZ::IControlHost
{
public:
    QZ::PointT<double> GetClientSize() const override { return QZ::PointT<double>(800, 600); }
    std::int64_t GetMilliseconds() const override { return mNow; }
    void InvalidateRootRect(const QZ::RectT<int>&) override {}
    QZ::RCPtr<QZ::LNotificationDistributor> GetIdleDistributor() override { return {}; }
    // A manual clock that only the scroll benchmark advances.
    std::int64_t mNow = 0;
};

// Sets only the size, leaves the position at its default, and fills the look list with looks empty
// placeholder looks. The descriptor is appended to its parent's sub-controls when a parent is
// given.
QZ::RCPtr<QZ::LControlDescriptor> Descriptor(const char* classKey, const char* name, double width, double height,
                                             int looks, QZ::LControlDescriptor* parent)
{
    QZ::RCPtr<QZ::LControlDescriptor> d(new QZ::LControlDescriptor(QZ::String(classKey), QZ::String(name), parent));
    d->mLayoutDescriptor = QZ::RCPtr<QZ::LLayoutDescriptor>(new QZ::LLayoutDescriptor());
    d->mLayoutDescriptor->mSize[0].mAbs = width;
    d->mLayoutDescriptor->mSize[1].mAbs = height;
    d->mSkinDescriptor = QZ::RCPtr<QZ::LSkinDescriptor>(new QZ::LSkinDescriptor());
    d->mSkinDescriptor->mLookList = QZ::RCPtr<QZ::LookList>(new QZ::LookList());
    for (int i = 0; i < looks; ++i)
        d->mSkinDescriptor->mLookList->Append(QZ::RCPtr<QZ::LLookDescriptor>(new QZ::LLookDescriptor(QZ::String("look"))));
    if (parent != nullptr)
        parent->mSubControls.Append(d);
    return d;
}

// A factory, environment and host for one list box of 300 x 400 with 20-pixel template rows.
class ListBench
{
public:
    ListBench()
        : mFactory(new QZ::LControlFactory(QZ::String("ListBench")))
    {
        // The factory and graphics environment are made global before the list is created. The
        // destructor destroys the list first and then clears both.
        QZ::RegisterListControls(*mFactory);
        QZ::LControl::Factory() = mFactory.Get();
        QZ::SetGraphicsEnvironment(&mEnvironment);
        QZ::RCPtr<QZ::LControlDescriptor> skin =
            Descriptor("Framework.ListBox", "list", kListWidth, kListHeight, 3, nullptr);
        // The template row is 20 px high. Its width follows the list's client at relative 1.0.
        QZ::RCPtr<QZ::LControlDescriptor> row = Descriptor("Framework.ListBoxItem", "templateItem", 0, kRowHeight, 14, skin.Get());
        row->mLayoutDescriptor->mSize[0].mReference = QZ::LLayoutDescriptor::kSizeClient;
        row->mLayoutDescriptor->mSize[0].mRel = 1.0f;
        QZ::RCPtr<QZ::IControl> made;
        mFactory->CreateControl(made, skin, nullptr);
        mList = QZ::RCPtr<QZ::LListBox>(dynamic_cast<QZ::LListBox*>(made.Get()));
        // The host is attached before layout runs.
        mList->SetHost(&mHost);
        mList->RecalculateLayout();
    }
    ~ListBench()
    {
        mList->Destroy();
        mList = QZ::RCPtr<QZ::LListBox>();
        QZ::SetGraphicsEnvironment(nullptr);
        QZ::LControl::Factory() = nullptr;
    }

    QZ::RCPtr<QZ::LControlFactory> mFactory;
    BenchEnvironment mEnvironment;
    BenchHost mHost;
    QZ::RCPtr<QZ::LListBox> mList;
};

void BM_ListBox_KineticScroll10000Items(benchmark::State& state)
{
    ListBench bench;
    QZ::LListBox& list = *bench.mList;
    list.SetItemCount(kItems);
    // All 10,000 texts are set once, outside timing.
    for (int i = 0; i < kItems; ++i)
        list.SetItemText(static_cast<std::uint32_t>(i), QZ::String::Format("Item %05d of the long list", i));
    const double step = kPixelsPerSecond * kTickMilliseconds / 1000.0;
    const int ticks = kScrollMilliseconds / kTickMilliseconds;
    for (auto _ : state)
    {
        // 5 s of the manual clock: each idle tick moves the offset as the kinetic scroll does.
        double offset = 0.0;
        // Resetting to 0 makes every pass scroll the same 500 ticks from the top.
        list.SetScrollOffset(QZ::PointT<double>(0, 0));
        for (int tick = 0; tick < ticks; ++tick)
        {
            // The host clock is never reset, so it keeps rising across passes in 10 ms steps.
            bench.mHost.mNow += kTickMilliseconds;
            offset += step;
            list.SetScrollOffset(QZ::PointT<double>(0, offset));
        }
        benchmark::DoNotOptimize(list.GetTopIndex());
    }
    state.counters["ticks"] = ticks;
    // These counters are read after timing, at the last pass's final offset.
    state.counters["rows"] = list.GetItemControlCount();
    state.counters["top"] = list.GetTopIndex();
    // kIsRate divides by the elapsed time and kInvert flips the result, so the counter shows time
    // per tick over all passes.
    state.counters["ns/tick"] = benchmark::Counter(static_cast<double>(ticks) * static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ListBox_KineticScroll10000Items)->Unit(benchmark::kMillisecond);

void BM_ListBox_AppendLogLines(benchmark::State& state)
{
    ListBench bench;
    QZ::LListBox& list = *bench.mList;
    for (auto _ : state)
    {
        state.PauseTiming();
        // Clearing happens outside timing, so every timed pass appends 1,000 lines to an empty
        // list.
        list.RemoveAllItems();
        state.ResumeTiming();
        for (int i = 0; i < kLogLines; ++i)
            list.AddItem(QZ::String::Format("12:00:%02d.%03d Test step %d finished: passed", i % 60, i, i));
        benchmark::DoNotOptimize(list.GetItemCount());
    }
    state.counters["ns/line"] = benchmark::Counter(static_cast<double>(kLogLines) * static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ListBox_AppendLogLines)->Unit(benchmark::kMicrosecond);

// The reference: the same lines formatted and appended to a plain vector of strings.
void BM_Reference_AppendLogLinesToVector(benchmark::State& state)
{
    std::vector<std::string> lines;
    for (auto _ : state)
    {
        state.PauseTiming();
        lines.clear();
        // Releasing capacity makes every pass grow the vector from nothing, as the list starts
        // each pass empty.
        lines.shrink_to_fit();
        state.ResumeTiming();
        for (int i = 0; i < kLogLines; ++i)
            lines.emplace_back(QZ::String::Format("12:00:%02d.%03d Test step %d finished: passed", i % 60, i, i).GetCString());
        benchmark::DoNotOptimize(lines.data());
    }
    state.counters["ns/line"] = benchmark::Counter(static_cast<double>(kLogLines) * static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Reference_AppendLogLinesToVector)->Unit(benchmark::kMicrosecond);

} // namespace
