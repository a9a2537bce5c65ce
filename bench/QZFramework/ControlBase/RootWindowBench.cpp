// Pointer moves and keys through a root window over a tree of 500 controls, eight levels deep
// (each control a solid look; every control splits its area between two children):
// 10,000 pointer moves without and with a capture, beside a plain recursive hit test over the
// same rectangles in the same run; and keys posted from another thread until their delivery by
// the pump, beside a plain mutex-and-deque hand-off of the same keys.

#include "QZFramework/ControlBase/Control.h"
#include "QZFramework/ControlBase/RootWindow.h"
#include "QZFramework/Renderer/Renderer.h"

#include "../../../tests/support/FakeWindowOSServices.h"
#include "../../../tests/support/RootWindowTestApplication.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
// Build spends one unit of this budget per control and adds children only while depth is below
// kDepth, so depths run from 0 to 8. A full tree of that shape would need 511 controls, so the
// last ones in depth-first order are never built.
constexpr int kControls = 500;
constexpr int kDepth = 8;
// Each timed iteration replays all kMoves points, or posts all kKeys keys.
constexpr int kMoves = 10000;
constexpr int kKeys = 1000;

// Scene calls this once, and Build hands the same look to every control. It is a solid colouriser
// with one colour at both ends, used by a single visual part that is docked as the look's client
// part.
QZ::RCPtr<QZ::LLookDescriptor> FilledLook()
{
    const QZ::Color colour = QZ::Color::FromARGB(0xFF406080u);
    QZ::RCPtr<QZ::LColorizer> colorizer(new QZ::LColorizer(QZ::String("c"), QZ::IColorizer::kSolid, colour, colour,
                                                            QZ::PointT<float>(), QZ::PointT<float>()));
    QZ::RCPtr<QZ::LVisualPartDescriptor> part(new QZ::LVisualPartDescriptor(
        QZ::String("p"), QZ::String(), QZ::RectT<int>(), QZ::PointT<int>(4, 4), 0, colorizer, 1.0f, QZ::String(),
        QZ::RectT<int>()));
    QZ::RCPtr<QZ::LLookDescriptor> look(new QZ::LLookDescriptor(QZ::String("fill")));
    look->mClientPart = QZ::RCPtr<QZ::LDockedPart>(new QZ::LDockedPart(part, 0, 0, 0, 0, 0, false, 0, false, 0));
    return look;
}

// The plain reference: the same rectangles in window coordinates, children in drawing order.
struct PlainNode
{
    // The rectangle is held in window coordinates, so PlainHit compares points directly at every
    // level and never adds parent offsets.
    QZ::RectT<int> rect;
    // Children appear in the order Build appends them: "a" first, then "b".
    std::vector<PlainNode> children;
};

// Returns the deepest node containing (x, y), excluding the right and bottom edges, or null when
// the point lies outside. A point inside the node but in no child hits the node itself. For
// example, at (500, 10) the top node passes, and child "b" (400, 0, 400, 600) is tried before "a"
// and contains the point.
const PlainNode* PlainHit(const PlainNode& node, int x, int y)
{
    const QZ::RectT<int>& r = node.rect;
    if (x < r.x || y < r.y || x >= r.x + r.width || y >= r.y + r.height)
        return nullptr;
    // Children are tested last to first because the last one drawn lies on top.
    for (auto child = node.children.rbegin(); child != node.children.rend(); ++child)
        if (const PlainNode* hit = PlainHit(*child, x, y))
            return hit;
    return &node;
}

// Builds a control at rect (parent coordinates) and its subtree, and the plain twin alongside.
QZ::RCPtr<QZ::LControl> Build(QZ::LControl* parent, const char* name, const QZ::RectT<int>& rect, int ox, int oy,
                              int depth, int& budget, const QZ::RCPtr<QZ::LLookDescriptor>& look, PlainNode& plain)
{
    QZ::RCPtr<QZ::LControlDescriptor> d(new QZ::LControlDescriptor(QZ::String("Panel"), QZ::String(name), nullptr));
    d->mLayoutDescriptor = QZ::RCPtr<QZ::LLayoutDescriptor>(new QZ::LLayoutDescriptor());
    // The control's position and size are absolute pixels relative to its parent. The twin instead
    // adds the parent's window origin (ox, oy) below.
    d->mLayoutDescriptor->mPosition[0].mAbs = rect.x;
    d->mLayoutDescriptor->mPosition[1].mAbs = rect.y;
    d->mLayoutDescriptor->mSize[0].mAbs = rect.width;
    d->mLayoutDescriptor->mSize[1].mAbs = rect.height;
    d->mSkinDescriptor = QZ::RCPtr<QZ::LSkinDescriptor>(new QZ::LSkinDescriptor());
    d->mSkinDescriptor->mLookList = QZ::RCPtr<QZ::LookList>(new QZ::LookList());
    d->mSkinDescriptor->mLookList->Append(look);
    QZ::RCPtr<QZ::IControl> made;
    QZ::CreateControlT<QZ::LControl>(made, parent, d);
    QZ::RCPtr<QZ::LControl> control(dynamic_cast<QZ::LControl*>(made.Get()));
    control->SetDragThreshold(1 << 20); // moves under a capture stay moves
    // For example, child "b" of the top control has local x 400 and gets window x 0 + 400 = 400.
    plain.rect = QZ::RectT<int>(ox + rect.x, oy + rect.y, rect.width, rect.height);
    --budget;
    for (int i = 0; i < 2 && depth < kDepth && budget > 0; ++i)
    {
        // Even depths split the width and odd depths split the height. So 800 x 600 gives two 400
        // x 600 cells, each of those gives two 400 x 300 cells, then 200 x 300, and so on.
        const bool vertical = depth % 2 == 1;
        // Integer halving drops an odd pixel. At depth 7 a cell 75 high gives two children 37
        // high, and its row 74 belongs to no child, so a hit there lands on the parent in both
        // trees.
        const int half = (vertical ? rect.height : rect.width) / 2;
        const QZ::RectT<int> childRect = vertical ? QZ::RectT<int>(0, i * half, rect.width, half)
                                                  : QZ::RectT<int>(i * half, 0, half, rect.height);
        // The twin child is created before the recursion, which fills it through back(). This
        // vector is not grown again until that call returns, so the reference stays valid.
        plain.children.emplace_back();
        Build(control.Get(), i == 0 ? "a" : "b", childRect, plain.rect.x, plain.rect.y, depth + 1, budget, look, plain.children.back());
    }
    return control;
}

// Each benchmark builds its own Scene before timing starts. The members are constructed in
// declaration order, so window exists before root is given its address.
struct Scene
{
    Scene()
        : window(kWidth, kHeight)
        , root(new QZ::LRootWindow(QZ::RCPtr<QZ::LRenderer>(), &window))
    {
        root->AttachDistributor(QZ::RCPtr<QZ::LNotificationDistributor>(root.Get()));
        root->AdjustContainedRefCount(1);
        // The destructor removes this entry again before root is released.
        app.mRootWindows.push_back(root.Get());
        int budget = kControls;
        QZ::RCPtr<QZ::LControl> top =
            Build(nullptr, "root", QZ::RectT<int>(0, 0, kWidth, kHeight), 0, 0, 0, budget, FilledLook(), plain);
        root->SetRootControl(top);
        // Points step by 37 and 53 pixels modulo the window size, so consecutive moves land in
        // different cells. For example, i = 30 gives (1110 mod 800, 1590 mod 600) = (310, 390).
        for (int i = 0; i < kMoves; ++i)
            points.push_back(QZ::PointT<int>((i * 37) % kWidth, (i * 53) % kHeight));
    }
    // The body runs before any member is destroyed, so the root window is unregistered and
    // released while app and window still exist.
    ~Scene()
    {
        app.mRootWindows.clear();
        root = QZ::RCPtr<QZ::LRootWindow>();
    }

    QZTest::RootWindowTestApplication app;
    QZTest::FakeWindowOSServices window;
    QZ::RCPtr<QZ::LRootWindow> root;
    PlainNode plain;
    std::vector<QZ::PointT<int>> points;
};

void BM_PointerMovesWithoutCapture(benchmark::State& state)
{
    Scene scene;
    for (auto _ : state)
        for (const QZ::PointT<int>& p : scene.points)
            scene.root->ProcessMouseMove(p, 0, 0);
    // Items count moves, so the reported rate is moves per second.
    state.SetItemsProcessed(state.iterations() * kMoves);
}
BENCHMARK(BM_PointerMovesWithoutCapture)->Unit(benchmark::kMillisecond);

void BM_PointerMovesWithCapture(benchmark::State& state)
{
    Scene scene;
    // The fake window reports a held button before the press at (5, 5), which lies in the top-left
    // cell of the tree.
    scene.window.mButtons = 1;
    scene.root->ProcessMouseEvent(QZ::LRootWindow::kPress, 1, 0, QZ::PointT<int>(5, 5), 0);
    for (auto _ : state)
        for (const QZ::PointT<int>& p : scene.points)
            scene.root->ProcessMouseMove(p, 0, 0);
    state.SetItemsProcessed(state.iterations() * kMoves);
    // Reads 1 only if the root window still reports a capture control after timing; 0 means the
    // moves were not measured under a capture.
    state.counters["captured"] = scene.root->GetCaptureControl() ? 1 : 0;
}
BENCHMARK(BM_PointerMovesWithCapture)->Unit(benchmark::kMillisecond);

void BM_PlainRecursiveHitTest(benchmark::State& state)
{
    Scene scene;
    for (auto _ : state)
        for (const QZ::PointT<int>& p : scene.points)
            benchmark::DoNotOptimize(PlainHit(scene.plain, p.x, p.y));
    state.SetItemsProcessed(state.iterations() * kMoves);
}
BENCHMARK(BM_PlainRecursiveHitTest)->Unit(benchmark::kMillisecond);

void BM_KeysPostedFromAnotherThread(benchmark::State& state)
{
    Scene scene;
    std::vector<QZ::RCPtr<QZ::LKeyParam>> keys;
    for (int i = 0; i < kKeys; ++i)
        keys.emplace_back(new QZ::LKeyParam(QZ::KeyCode(static_cast<std::uint16_t>('a' + i % 26), 0), 1));
    for (auto _ : state)
    {
        // Clearing the count each iteration makes the pump loop wait for this iteration's kKeys
        // keys, not for keys left from earlier ones.
        scene.app.mGlobalKeys.clear();
        std::thread poster([&] {
            for (const QZ::RCPtr<QZ::LKeyParam>& key : keys)
                scene.root->PostKeyParam(key);
        });
        // Unused keys travel up the tree to the application's global hot keys, which count them.
        while (scene.app.mGlobalKeys.size() < static_cast<std::size_t>(kKeys))
            scene.root->ProcessNotifications(false);
        // The join comes only after every key has been delivered. Thread start and join both fall
        // inside the timed region, as they do in the plain hand-off.
        poster.join();
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_KeysPostedFromAnotherThread)->Unit(benchmark::kMillisecond);

// The same producer thread and pumping consumer, but with ints under one mutex. The consumer takes
// the lock repeatedly and drains everything queued on each acquisition.
void BM_KeysPlainHandOff(benchmark::State& state)
{
    // Every value is zero; only the count of kKeys matters.
    std::vector<int> keys(kKeys);
    for (auto _ : state)
    {
        std::mutex lock;
        std::deque<int> queue;
        std::thread poster([&] {
            for (int key : keys)
            {
                std::lock_guard<std::mutex> guard(lock);
                queue.push_back(key);
            }
        });
        int delivered = 0;
        while (delivered < kKeys)
        {
            std::lock_guard<std::mutex> guard(lock);
            while (!queue.empty())
            {
                benchmark::DoNotOptimize(queue.front());
                queue.pop_front();
                ++delivered;
            }
        }
        poster.join();
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_KeysPlainHandOff)->Unit(benchmark::kMillisecond);

} // namespace
