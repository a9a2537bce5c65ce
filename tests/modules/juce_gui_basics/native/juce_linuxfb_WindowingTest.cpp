// Screens, page flipping and painting of the board's display backend, against the DRM stand-in.
#include <gtest/gtest.h>

#include "tests/modules/BoardEnvironment.h"
#include "StderrCapture.h"

using QZ::Simulation::FakeDrmIo;
using QZTest::BoardEnvironment;

namespace
{

/** A window that fills itself with one colour and counts its paints. */
class SolidWindow : public juce::Component
{
public:
    explicit SolidWindow (juce::Colour c, juce::Rectangle<int> area = { 0, 0, 1280, 800 }) : colour (c)
    {
        setOpaque (true);
        setBounds (area);
        addToDesktop (0);
        setVisible (true);
    }

    void paint (juce::Graphics& g) override
    {
        ++paints;
        g.fillAll (colour);
    }

    juce::Colour colour;
    int paints = 0;
};

juce::Colour pixelShown (FakeDrmIo& drm, juce::uint32 crtc, int x, int y)
{
    auto image = drm.scannedOut (crtc);
    return image.isValid() ? image.getPixelAt (x, y) : juce::Colour();
}

} // namespace

TEST (BoardScreenTest, PaintedWindowAppearsInTheScannedOutBuffer)
{
    BoardEnvironment env;
    SolidWindow window (juce::Colours::red);

    ASSERT_TRUE (env.pumpUntil ([&] { return pixelShown (*env.drm, 40, 640, 400) == juce::Colours::red; }));

    // The colour changes: drawn into the other buffer and shown by an asynchronous page flip.
    env.settle();
    const auto flipsBefore = env.drm->pageFlipCalls;
    window.colour = juce::Colours::blue;
    window.repaint();

    ASSERT_TRUE (env.pumpUntil ([&] { return pixelShown (*env.drm, 40, 10, 10) == juce::Colours::blue; }));
    EXPECT_GT (env.drm->pageFlipCalls, flipsBefore);
    EXPECT_EQ (env.drm->setCrtcCalls, 1);   // only the first frame is a mode set
}

TEST (BoardScreenTest, FirstFrameIsAModeSetThenFlipsAlternateBuffers)
{
    BoardEnvironment env;
    auto* screen = env.device().getScreen (0);
    ASSERT_NE (screen, nullptr);
    auto& flipper = screen->getFlipper();

    EXPECT_FALSE (flipper.isModeSet());
    EXPECT_EQ (flipper.getNextBufferIndex(), 1);

    // The scan repaints the whole screen: the first frame goes into buffer 1 by a mode set (no
    // completion follows), so the second buffer waits for the next repaint.
    env.settle();
    EXPECT_TRUE (flipper.isModeSet());
    EXPECT_EQ (env.drm->setCrtcCalls, 1);
    EXPECT_EQ (env.drm->pageFlipCalls, 0);
    EXPECT_EQ (flipper.getCurrentBufferIndex(), 1);

    // One repaint is drawn into both buffers over two consecutive page flips.
    SolidWindow window (juce::Colours::green);
    env.settle();
    const int flips = env.drm->pageFlipCalls;
    const int index = flipper.getCurrentBufferIndex();

    window.colour = juce::Colours::orange;
    window.repaint();
    env.settle();
    EXPECT_EQ (env.drm->pageFlipCalls, flips + 2);
    EXPECT_EQ (flipper.getCurrentBufferIndex(), index);
    EXPECT_EQ (screen->getRenderImage (0).getPixelAt (5, 5), juce::Colours::orange);
    EXPECT_EQ (screen->getRenderImage (1).getPixelAt (5, 5), juce::Colours::orange);
    EXPECT_EQ (pixelShown (*env.drm, 40, 1279, 799), juce::Colours::orange);
    EXPECT_EQ (env.drm->setCrtcCalls, 1);
}

TEST (BoardScreenTest, RepaintsAreCoalescedAndWaitForTheFlipInFlight)
{
    BoardEnvironment env;
    SolidWindow window (juce::Colours::red);
    env.settle();
    auto* screen = env.device().getScreen (0);

    // Several repaints before the timer fires make one frame per buffer.
    const int paintsBefore = window.paints;
    const int flipsBefore = env.drm->pageFlipCalls;
    screen->repaint ({ 0, 0, 10, 10 });
    screen->repaint ({ 20, 20, 10, 10 });
    screen->repaint ({ 40, 40, 10, 10 });
    env.settle();
    EXPECT_EQ (env.drm->pageFlipCalls, flipsBefore + 2);
    EXPECT_EQ (window.paints, paintsBefore + 2);

    // A repaint while a flip is in flight arms no timer; it is drawn when the flip completes.
    window.colour = juce::Colours::white;
    screen->repaint ({ 0, 0, 10, 10 });
    ASSERT_TRUE (env.pumpUntil ([&] { return screen->isFlipPending(); }));
    screen->repaint ({ 100, 100, 10, 10 });
    EXPECT_FALSE (screen->isTimerArmed());
    env.settle();
    // first area: one frame; then both areas into the other buffer; then the late area into the first
    EXPECT_EQ (env.drm->pageFlipCalls, flipsBefore + 5);
    EXPECT_EQ (pixelShown (*env.drm, 40, 105, 105), juce::Colours::white);

    // An area outside the screen leaves it idle.
    screen->repaint ({ 2000, 0, 10, 10 });
    EXPECT_FALSE (screen->isTimerArmed());
}

TEST (BoardScreenTest, HiddenWindowIsNotPaintedAndWindowsInFrontCoverThoseBehind)
{
    BoardEnvironment env;
    SolidWindow back (juce::Colours::red);
    SolidWindow front (juce::Colours::blue, { 100, 100, 200, 200 });
    env.settle();

    EXPECT_EQ (pixelShown (*env.drm, 40, 150, 150), juce::Colours::blue);
    EXPECT_EQ (pixelShown (*env.drm, 40, 50, 50), juce::Colours::red);

    front.setVisible (false);
    const int frontPaints = front.paints;
    env.settle();
    EXPECT_EQ (pixelShown (*env.drm, 40, 150, 150), juce::Colours::red);
    EXPECT_EQ (front.paints, frontPaints);
}

TEST (BoardScreenTest, FailedPageFlipIsReportedAndTheNextRepaintStartsAgain)
{
    BoardEnvironment env;
    SolidWindow window (juce::Colours::red);
    env.settle();

    auto& flipper = env.device().getScreen (0)->getFlipper();
    const auto shownIndex = flipper.getCurrentBufferIndex();
    const auto shownFb = env.drm->scanout.at (40);

    QZTest::StderrCapture capture;
    env.drm->pageFlipResult = -16;
    window.repaint();
    env.settle();
    EXPECT_NE (capture.Text().find ("drmModePageFlip failed: -16"), std::string::npos);
    EXPECT_FALSE (env.device().getScreen (0)->isFlipPending());

    // The buffer on screen stays the current one, so the next frame goes into the other.
    EXPECT_EQ (env.drm->scanout.at (40), shownFb);
    EXPECT_EQ (flipper.getCurrentBufferIndex(), shownIndex);
    EXPECT_NE (flipper.getRenderBuffer (flipper.getNextBufferIndex()).fbId, shownFb);

    env.drm->pageFlipResult = 0;
    window.colour = juce::Colours::yellow;
    window.repaint();
    ASSERT_TRUE (env.pumpUntil ([&] { return pixelShown (*env.drm, 40, 1, 1) == juce::Colours::yellow; }));
}

TEST (BoardBufferTest, CreationIsRetriedOnceAfterDroppingCaches)
{
    BoardEnvironment env;
    const int fd = env.device().getDrmFd();

    struct Case { int failures; bool dropOk; bool created; int attempts; int drops; };
    const Case cases[] = {
        { 1, true,  true,  2, 1 },   // first attempt fails, caches dropped, second succeeds
        { 2, true,  false, 2, 1 },   // both fail: no third attempt
        { 1, false, false, 1, 1 },   // caches cannot be dropped: no retry
        { 0, true,  true,  1, 0 },
    };

    for (auto& c : cases)
    {
        env.drm->createDumbFailures = c.failures;
        env.drm->dropCachesResult = c.dropOk;
        const int callsBefore = env.drm->createDumbCalls, dropsBefore = env.drm->dropCachesCalls;

        juce::DrmBuffer buffer (fd);
        EXPECT_EQ (buffer.create (64, 32), c.created) << c.failures << c.dropOk;
        EXPECT_EQ (env.drm->createDumbCalls - callsBefore, c.attempts);
        EXPECT_EQ (env.drm->dropCachesCalls - dropsBefore, c.drops);
        env.drm->createDumbFailures = 0;
    }
}

TEST (BoardBufferTest, DestroyReleasesFramebufferAndMemory)
{
    BoardEnvironment env;
    const int live = env.drm->liveBuffers();

    {
        juce::DrmBuffer buffer (env.device().getDrmFd());
        ASSERT_TRUE (buffer.create (100, 50) && buffer.addFramebuffer() && buffer.mapToMemory());
        EXPECT_EQ (buffer.map[0], 0);                           // cleared when mapped
        EXPECT_GE (buffer.pitch, 400u);
        EXPECT_EQ (env.drm->framebufferSize (buffer.fbId), juce::Rectangle<int> (100, 50));
        EXPECT_EQ (env.drm->liveBuffers(), live + 1);
    }

    EXPECT_EQ (env.drm->liveBuffers(), live);
}
