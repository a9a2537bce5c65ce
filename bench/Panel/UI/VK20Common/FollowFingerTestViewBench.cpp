// The follow-finger pointer path: five fingers down, each moving at 120 Hz, so a frame of 1/120 s
// carries one move of each; every move rewrites its marker's layout, and the frame ends with the
// repaint of what the moves invalidated. Beside it, in the same run, the root window dispatches the
// same events to a control that does nothing, with the same repaint step. Reported per frame
// (the time) and per event (items: five per frame).
#include "Panel/UI/TestAppCommon/MultiLookLabel.h"
#include "Panel/UI/VK20Common/FollowFingerTestView.h"

#include "ViewHarness.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 480;
constexpr int kFingers = 5;

QZTest::SkinControl FollowFingerSkin()
{
    using QZTest::Skin;
    QZTest::SkinControl view = Skin("TestApp.FollowFingerTest", "followFingerTest", 0, 0, kWidth, kHeight,
                                    {Skin("Framework.Label", "instructionsLabel", 0, 0, kWidth, 24)
                                         .Looks("instructions")
                                         .Text("LABEL_PRESS_FINGERS", "Press all fingers")
                                         .Text("LABEL_RELEASE_FINGERS", "Release all fingers")
                                         .Text("LABEL_ASK_IF_PASSED", "Did the markers follow?")})
                                   .Looks("back");
    for (int i = 0; i < kFingers; ++i)
        view.Add(Skin("TestApp.Multitouch.FollowFinger", "marker" + std::to_string(i), 0, 0, 60, 60)
                     .Looks("marker")
                     .Place("XPlacementAnchor", "0.5")
                     .Place("YPlacementAnchor", "0.5"));
    return view;
}

std::string Resources()
{
    return QZTest::SolidLookList("back", {QZTest::SolidLook{0xFF101010u}}) +
           QZTest::SolidLookList("instructions", {QZTest::SolidLook{0xFF202020u, 0, 3, 0xFFFFFFFFu}}) +
           QZTest::SolidLookList("marker", {QZTest::SolidLook{0xFF606060u}, QZTest::SolidLook{0xFF20C0F0u}});
}

// Finger i at frame f: circles of their own around the screen.
QZ::PointT<int> FingerAt(int finger, std::int64_t frame)
{
    const double angle = static_cast<double>(frame % 360) * 3.14159265358979 / 180.0 + finger;
    return QZ::PointT<int>(120 + 140 * finger + static_cast<int>(50.0 * std::cos(angle)),
                           240 + static_cast<int>(120.0 * std::sin(angle)));
}

// The window with the tree the benchmark drives, the fingers down, and the repaint of a frame.
struct Window
{
    explicit Window(bool followFinger)
        : harness(kWidth, kHeight)
    {
        harness.Register<QZ::LFollowFingerTestView>("TestApp.FollowFingerTest");
        harness.Register<QZ::LMultiLookLabel>("TestApp.Multitouch.FollowFinger");
        harness.Register<QZ::LControl>("Test.Nothing");
        const bool read = followFinger
                              ? harness.ReadSkin({FollowFingerSkin()}, Resources())
                              : harness.ReadSkin({QZTest::Skin("Test.Nothing", "nothing", 0, 0, kWidth, kHeight)}, Resources());
        if (!read)
            return;
        root = harness.Show(followFinger ? "followFingerTest" : "nothing");
        harness.mRenderer->CreateRenderContext(QZ::RectT<int>(0, 0, kWidth, kHeight), 0, true, context);
        harness.mWindow.mButtons = 1;
        for (int finger = 0; finger < kFingers; ++finger)
        {
            const QZ::PointT<int> p = FingerAt(finger, 0);
            harness.mWindow.mPointer = p;
            harness.mRoot->ProcessMouseEvent(QZ::LRootWindow::kPress, 1, 0, p, static_cast<std::uint32_t>(finger));
        }
        // One frame before the measured ones: the fingers' first moves start the control's drag,
        // which replays the press point once.
        Frame(0);
    }

    void Frame(std::int64_t frame)
    {
        for (int finger = 0; finger < kFingers; ++finger)
        {
            const QZ::PointT<int> p = FingerAt(finger, frame);
            harness.mWindow.mPointer = p;
            harness.mRoot->ProcessMouseMove(p, 0, static_cast<std::uint32_t>(finger));
        }
        Repaint();
    }
    // What the OS window does when it paints: takes the invalid region and paints it.
    void Repaint()
    {
        QZ::RgnLight pending;
        harness.mRoot->TakeInvalidRegion(pending);
        harness.mRenderer->RenderStart(context);
        harness.mRoot->Paint(pending);
        harness.mRenderer->RenderFinish(context);
        harness.mWindow.ClearInvalidations();
    }

    QZTest::ViewHarness harness;
    QZ::RCPtr<QZ::LControl> root;
    QZ::RCPtr<QZ::LRenderContextInfo> context;
};

void RunFrames(benchmark::State& state, bool followFinger)
{
    Window window(followFinger);
    if (!window.root || !window.context)
    {
        state.SkipWithError("the window was not built");
        return;
    }
    auto* view = dynamic_cast<QZ::LFollowFingerTestView*>(window.root.Get());
    if (followFinger && (view == nullptr || view->GetActiveTouchCount() != kFingers ||
                         window.harness.mRoot->GetCaptureControl().Get() != view))
    {
        state.SkipWithError("the fingers are not down");
        return;
    }
    std::int64_t frame = 1;
    for (auto _ : state)
        window.Frame(frame++);
    state.SetItemsProcessed(state.iterations() * kFingers);
    if (followFinger)
    {
        const QZ::PointT<int> last = FingerAt(0, frame - 1);
        const QZ::RectT<double> r = view->GetMarkers()[0].mMultiLookLabelRCPtr->GetAbsoluteRect();
        if (static_cast<int>(r.x + r.width / 2) != last.x || static_cast<int>(r.y + r.height / 2) != last.y)
        {
            static std::string error;
            error = "the marker did not follow its finger: " + std::to_string(r.x) + "," + std::to_string(r.y) +
                    " for " + std::to_string(last.x) + "," + std::to_string(last.y);
            state.SkipWithError(error.c_str());
        }
    }
}

void BM_FollowFingerFrame(benchmark::State& state)
{
    RunFrames(state, true);
}
BENCHMARK(BM_FollowFingerFrame);

void BM_DispatchToAControlThatDoesNothing(benchmark::State& state)
{
    RunFrames(state, false);
}
BENCHMARK(BM_DispatchToAControlThatDoesNothing);

} // namespace
