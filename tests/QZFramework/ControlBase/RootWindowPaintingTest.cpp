// Invalidation and painting of a root window: clipping to the window, the region handed to the
// paint, deferred controls in Z order, the render state left as found, and invalidations from a
// worker while the message thread waits for it.

#include "RootWindowFixture.h"

#include "QZFramework/Renderer/JUCE/JUCERenderer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <thread>

namespace {

using QZ::PointT;
using QZ::RCPtr;
using QZ::RectT;
using QZTest::Log;
using QZTest::Probe;

std::vector<RectT<int>> Rects(const QZ::RgnLight& region)
{
    std::vector<RectT<int>> out;
    for (const QZ::RgnLight::RectNode* n = region.GetHead(); n != nullptr; n = n->next)
        out.push_back(RectT<int>(n->left, n->top, n->right - n->left, n->bottom - n->top));
    return out;
}

class RootWindowPainting : public QZTest::RootWindowTest
{
public:
    RootWindowPainting()
        : QZTest::RootWindowTest(RCPtr<QZ::LRenderer>(new QZ::LJUCERenderer()))
    {
    }

    // Paints what waits into an offscreen context of the window's size.
    void PaintPending()
    {
        QZ::RgnLight region;
        mRoot->TakeInvalidRegion(region);
        const RCPtr<QZ::LRenderer>& renderer = mRoot->GetRenderer();
        renderer->RenderStart(mContext);
        mRoot->Paint(region);
        renderer->RenderFinish(mContext);
    }

    RCPtr<QZ::LRenderContextInfo> MakeContext()
    {
        RCPtr<QZ::LRenderContextInfo> context;
        mRoot->GetRenderer()->CreateRenderContext(RectT<int>(0, 0, kWidth, kHeight), 0, true, context);
        return context;
    }

    RCPtr<QZ::LRenderContextInfo> mContext = MakeContext();
};

TEST_F(RootWindowPainting, InvalidationsAreClippedToTheWindow)
{
    struct Case
    {
        int x, y, w, h;
        std::vector<RectT<int>> added;
    };
    const Case cases[] = {
        {-10, -10, 30, 30, {RectT<int>(0, 0, 20, 20)}},
        {190, 90, 30, 30, {RectT<int>(190, 90, 10, 10)}},
        {300, 10, 5, 5, {}},     // wholly outside: nothing, and no call into the OS window
        {10, 10, 0, 5, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        QZ::RgnLight drained;
        mRoot->TakeInvalidRegion(drained);
        mWindow.ClearInvalidations();
        mRoot->InvalidateRect(c.x, c.y, c.w, c.h);
        QZ::RgnLight region;
        mRoot->TakeInvalidRegion(region);
        EXPECT_EQ(c.added, Rects(region));
        EXPECT_EQ(c.added, mWindow.Invalidations());
    }
}

TEST_F(RootWindowPainting, ControlInvalidationsReachTheWindowAndThePaintDrawsTheTree)
{
    RCPtr<Probe> top = MakeTop();
    RCPtr<Probe> child = Make("child", top.Get(), 20, 20, 30, 30);
    PaintPending();
    mWindow.ClearInvalidations();
    child->InvalidateAll();
    EXPECT_EQ(std::vector<RectT<int>>{RectT<int>(20, 20, 30, 30)}, mWindow.Invalidations());
    top->mLogDrawing = child->mLogDrawing = true;
    PaintPending();
    const Log expected = {"top:draw", "child:draw"};
    EXPECT_EQ(expected, mLog);
    // The render state is as before the paint.
    EXPECT_TRUE(mContext->mRenderStateStack.empty());
}

TEST_F(RootWindowPainting, DeferredControlsDrawLastInZOrderWithTheirOwnOpacity)
{
    RCPtr<Probe> top = MakeTop();
    RCPtr<Probe> dim = Make("dim", top.Get(), 0, 0, 150, 90);
    dim->SetOpacity(0.25f);
    float seen[3] = {0, 0, 0};
    const char* names[] = {"three", "one", "two"};
    const std::int32_t z[] = {3, 1, 2};
    std::vector<RCPtr<Probe>> floating;
    for (int i = 0; i < 3; ++i)
    {
        floating.push_back(Make(names[i], dim.Get(), 10 + 20 * i, 10, 15, 15));
        floating.back()->SetClipToParent(false);
        floating.back()->SetZOrder(z[i]);
        floating.back()->SetOpacity(0.5f + 0.1f * static_cast<float>(i));
        floating.back()->mOpacitySeen = &seen[i];
        floating.back()->mLogDrawing = true;
    }
    // Two of equal Z order keep the order the tree reported them in.
    RCPtr<Probe> twin = Make("twin", dim.Get(), 80, 10, 15, 15);
    twin->SetClipToParent(false);
    twin->SetZOrder(2);
    twin->mLogDrawing = true;
    mRoot->InvalidateWindow();
    PaintPending();
    const Log expected = {"one:draw deferred", "two:draw deferred", "twin:draw deferred", "three:draw deferred"};
    EXPECT_EQ(expected, mLog);
    // Each deferred control drew with its own opacity, not with its parent's.
    EXPECT_FLOAT_EQ(0.5f, seen[0]);
    EXPECT_FLOAT_EQ(0.6f, seen[1]);
    EXPECT_FLOAT_EQ(0.7f, seen[2]);
    EXPECT_TRUE(mContext->mRenderStateStack.empty());
}

TEST_F(RootWindowPainting, APaintDuringAPaintDrawsNothingAndRepaintsTheWindow)
{
    RCPtr<Probe> top = MakeTop();
    top->mLogDrawing = true;
    mWindow.ClearInvalidations();
    QZ::RgnLight region;
    region.AddRect(QZ::RgnEdges{0, 0, 10, 10});
    const RCPtr<QZ::LRenderer>& renderer = mRoot->GetRenderer();
    renderer->RenderStart(mContext);
    renderer->PushState(); // a paint is under way
    mRoot->Paint(region);
    renderer->PopClip();
    renderer->RenderFinish(mContext);
    EXPECT_TRUE(mLog.empty());
    EXPECT_EQ(1, mWindow.RefreshCount());
}

// The real window's repaint takes the toolkit's message-manager lock, which the message thread
// holds while it waits for a worker. A worker that invalidates then must not call into the
// window: the rectangle is only marked, and the next pump on the message thread forwards it.
class LockingWindow : public QZTest::FakeWindowOSServices
{
public:
    using QZTest::FakeWindowOSServices::FakeWindowOSServices;
    QZ::QZRESULT InvalidateRect(const RectT<int>& rect) override
    {
        std::lock_guard<std::recursive_mutex> lock(mMessageManagerLock);
        return QZTest::FakeWindowOSServices::InvalidateRect(rect);
    }
    std::recursive_mutex mMessageManagerLock;
};

TEST(RootWindowWorkers, AWorkerInvalidatingDuringAJoinDoesNotWaitForTheMessageThread)
{
    QZTest::RootWindowTestApplication app;
    LockingWindow window(200, 100);
    RCPtr<QZ::LRootWindow> root(new QZ::LRootWindow(RCPtr<QZ::LRenderer>(), &window));
    root->AttachDistributor(RCPtr<QZ::LNotificationDistributor>(root.Get()));
    root->AdjustContainedRefCount(1);
    {
        // The message thread holds the lock while it joins the worker.
        std::lock_guard<std::recursive_mutex> messageThread(window.mMessageManagerLock);
        std::packaged_task<void()> work([&root] {
            for (int i = 0; i < 50; ++i)
                root->InvalidateRect(i, i, 10, 10);
        });
        std::future<void> done = work.get_future();
        std::thread worker(std::move(work));
        const bool finished = done.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        EXPECT_TRUE(finished) << "the worker blocked on the window";
        if (!finished)
            window.mMessageManagerLock.unlock(); // let it go so the test can end
        worker.join();
    }
    EXPECT_TRUE(window.Invalidations().empty());
    // The message thread's pump forwards what the worker marked, and the paint gets it all.
    root->ProcessNotifications(false);
    EXPECT_FALSE(window.Invalidations().empty());
    QZ::RgnLight region;
    root->TakeInvalidRegion(region);
    QZ::RgnEdges bounds{0, 0, 0, 0};
    ASSERT_TRUE(region.GetBounds(bounds));
    EXPECT_EQ(0, bounds.left);
    EXPECT_EQ(59, bounds.right);
}

TEST(RootWindowWorkers, WorkersInvalidateWhileTheMessageThreadPaints)
{
    QZTest::RootWindowTestApplication app;
    QZTest::FakeWindowOSServices window(200, 100);
    RCPtr<QZ::LRootWindow> root(new QZ::LRootWindow(RCPtr<QZ::LRenderer>(new QZ::LJUCERenderer()), &window));
    root->AttachDistributor(RCPtr<QZ::LNotificationDistributor>(root.Get()));
    root->AdjustContainedRefCount(1);
    RCPtr<QZ::LRenderContextInfo> context;
    root->GetRenderer()->CreateRenderContext(RectT<int>(0, 0, 200, 100), 0, true, context);
    std::atomic<bool> stop{false};
    std::vector<std::thread> workers;
    for (int w = 0; w < 3; ++w)
        workers.emplace_back([&root, &stop, w] {
            for (int i = 0; !stop.load(); ++i)
                root->InvalidateRect((i * 7 + w * 50) % 190, (i * 3) % 90, 10, 10);
        });
    for (int pass = 0; pass < 200; ++pass)
    {
        root->ProcessNotifications(false);
        QZ::RgnLight region;
        root->TakeInvalidRegion(region);
        root->GetRenderer()->RenderStart(context);
        root->Paint(region);
        root->GetRenderer()->RenderFinish(context);
    }
    stop = true;
    for (std::thread& t : workers)
        t.join();
    root->ProcessNotifications(false);
    for (const RectT<int>& r : window.Invalidations())
    {
        EXPECT_GE(r.x, 0);
        EXPECT_LE(r.x + r.width, 200);
    }
}

} // namespace
