// Screen discovery, hot-plug, the rotating flipper over the rotation engine, and hardware cursors.
#include <gtest/gtest.h>

#include "tests/modules/BoardEnvironment.h"
#include "StderrCapture.h"

#include <linux/kd.h>

using QZ::Simulation::FakeDrmIo;
using QZTest::BoardEnvironment;

namespace
{

// A desktop window covering 1280 x 800 whose left half paints red and right half blue, so the
// colour of any pixel in a scanned-out frame shows which upright half it came from.
class HalvesWindow : public juce::Component
{
public:
    HalvesWindow()
    {
        setOpaque (true);
        // The size matches the upright screen used by the default environment and by the rotated
        // 800 x 1280 panel, so the window covers the whole display in both.
        setBounds (0, 0, 1280, 800);
        addToDesktop (0);
        setVisible (true);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colours::red);
        g.setColour (juce::Colours::blue);
        // Columns 640 to 1279 are blue and the left 640 columns stay red, which gives each later
        // pixel check a clear expected colour.
        g.fillRect (640, 0, 640, 800);
    }
};

// Builds one 24-byte completion record and queues it for the next engine read. The layout is a
// 4-byte type of 0, a 4-byte record length, 8 bytes of user data and a 4-byte status. The fields
// are copied in host byte order, and bytes 20 to 23 keep the zeros from the initialiser.
void putCompletion (FakeDrmIo& drm, juce::uint32 length, juce::uint64 userData, juce::uint32 status)
{
    juce::uint8 record[24] = {};
    const juce::uint32 type = 0;
    std::memcpy (record, &type, 4);
    std::memcpy (record + 4, &length, 4);
    std::memcpy (record + 8, &userData, 8);
    std::memcpy (record + 16, &status, 4);
    drm.queueRgaBytes (record, sizeof (record));
}

} // namespace

// With false as the first argument the environment has no rotation engine. The 90-degree
// panel-rotation property is then not applied: the 800 x 1280 mode is used as is, touch stays
// unrotated and the direct flipper is chosen.
TEST (BoardDiscoveryTest, WithoutTheRotationEngineScreensAreDirectAndUnrotated)
{
    QZTest::StderrCapture capture;
    BoardEnvironment env (false, [] (FakeDrmIo& drm)
    {
        drm.addPanel (1, 800, 1280);
        drm.setRotationProperty ("panel-rotation", 90);
    });

    auto* screen = env.device().getScreen (0);
    ASSERT_NE (screen, nullptr);
    EXPECT_EQ (screen->getBounds(), juce::Rectangle<int> (800, 1280));
    EXPECT_EQ (screen->getTouchRotation(), 0);
    EXPECT_NE (dynamic_cast<juce::DrmDirectPageFlipper*> (&screen->getFlipper()), nullptr);
    EXPECT_EQ (env.device().getPointerPosition(), juce::Point<int> (400, 640));   // centre of the first screen
    // Discovery must leave the console in graphics mode and hold DRM master.
    EXPECT_EQ (env.drm->kdMode, KD_GRAPHICS);
    EXPECT_TRUE (env.drm->master);

    // The missing-engine notice must appear exactly once. The second search starts just past the
    // first match and must find nothing.
    const auto text = capture.Text();
    const auto first = text.find ("Raster graphics accelerator is not available.");
    EXPECT_NE (first, std::string::npos);
    EXPECT_EQ (text.find ("Raster graphics accelerator", first + 1), std::string::npos);
}

TEST (BoardDiscoveryTest, RotationComesFromTheDevicetreeOrTheBoardModel)
{
    // A property value of -1 means the property is not set, and an empty compatible string means
    // no compatible entry. panel and touchIndex are the values readRotation is expected to return.
    struct Case { const char* what; int panelProperty; int touchProperty; std::string compatible; int panel; int touchIndex; };
    // The entries with embedded NUL separators use the length-taking std::string constructor, so
    // the string is not cut at the NUL. A board model counts only as the first compatible entry:
    // pel3 listed second gives 0.
    const Case cases[] = {
        { "panel property, no touch property", 90,  -1,  "",                                  90,  1 },
        { "both properties",                   270, 0,   "",                                  270, 0 },
        { "model pel3",                        -1,  -1,  std::string ("velmora,pel3\0velmora,base", 24), 90, 0 },
        { "model xq36",                        -1,  -1,  "velmora,xq36",                      90,  1 },
        { "model wy70",                        -1,  -1,  "velmora,wy70",                      270, 3 },
        { "pel3 only as a later entry",        -1,  -1,  std::string ("other,board\0velmora,pel3", 24), 0, 0 },
        { "nothing at all",                    -1,  -1,  "",                                  0,   0 },
    };

    BoardEnvironment env;

    for (auto& c : cases)
    {
        // The fake's files are cleared before each case, so one case's properties cannot leak into
        // the next.
        env.drm->files.clear();

        if (c.panelProperty >= 0)  env.drm->setRotationProperty ("panel-rotation", (juce::uint32) c.panelProperty);
        if (c.touchProperty >= 0)  env.drm->setRotationProperty ("touch-rotation", (juce::uint32) c.touchProperty);
        if (! c.compatible.empty()) env.drm->setCompatible (c.compatible);

        // readRotation is called again directly in each case, so every case reads the files fresh.
        const auto r = env.device().readRotation();
        EXPECT_EQ (r.panelDegrees, c.panel) << c.what;
        EXPECT_EQ (r.touchIndex, c.touchIndex) << c.what;
    }

    // A property shorter than one cell reads as 0.
    env.drm->files.clear();
    env.drm->files["/sys/firmware/devicetree/base/velmora,panel-rotation"] = juce::MemoryBlock (2, true);
    EXPECT_EQ (env.device().readRotation().panelDegrees, 0);
}

// The HDMI connector is added before the DSI one, yet the DSI screen becomes screen 0 at the
// origin. The HDMI screen is placed to its right at x = 1280, which is the DSI width.
TEST (BoardDiscoveryTest, DsiScreenComesFirstAndHotplugRelaysTheScreensOut)
{
    BoardEnvironment env (false, [] (FakeDrmIo& drm)
    {
        drm.addPanel (2, 1920, 1080, DRM_MODE_CONNECTOR_HDMIA);
        drm.addPanel (5, 1280, 800, DRM_MODE_CONNECTOR_DSI);
    });

    ASSERT_EQ (env.device().getNumScreens(), 2);
    auto* dsi = env.device().getScreen (0);
    EXPECT_EQ (dsi->getConnectorId(), 5u);
    EXPECT_EQ (dsi->getBounds(), juce::Rectangle<int> (0, 0, 1280, 800));
    EXPECT_EQ (env.device().getScreen (1)->getBounds(), juce::Rectangle<int> (1280, 0, 1920, 1080));
    // Each screen must get its own CRTC.
    EXPECT_NE (dsi->getCrtcId(), env.device().getScreen (1)->getCrtcId());
    env.settle();

    // An unchanged display keeps its screen object.
    env.events->hotplug();
    // A second getResources call shows that the hotplug event caused a rescan.
    env.pumpUntil ([&] { return env.drm->getResourcesCalls >= 2; });
    env.settle();
    // The pointer is the same, so the unchanged screen object survived the rescan.
    EXPECT_EQ (env.device().getScreen (0), dsi);

    // A changed mode size replaces the screen; unplugging moves the others left.
    env.drm->connectors[0].modes = { { 1280, 720, true } };
    // Connectors keep the order they were added: index 0 is the HDMI and index 1 the DSI. After
    // the HDMI mode change and the DSI unplug, one 1280 x 720 screen remains, moved from x = 1280
    // to x = 0.
    env.drm->connectors[1].connected = false;
    env.events->hotplug();
    env.pumpUntil ([&] { return env.device().getNumScreens() == 1; });
    env.settle();
    ASSERT_EQ (env.device().getNumScreens(), 1);
    EXPECT_EQ (env.device().getScreen (0)->getBounds(), juce::Rectangle<int> (0, 0, 1280, 720));
    // The desktop's display list must follow the rescan as well.
    EXPECT_EQ (juce::Desktop::getInstance().getDisplays().displays.size(), 1);
}

TEST (BoardDiscoveryTest, AConnectorWithoutAFreeCrtcIsSkipped)
{
    BoardEnvironment env (false, [] (FakeDrmIo& drm)
    {
        drm.addPanel (1, 1280, 800);
        drm.addPanel (2, 1024, 768, DRM_MODE_CONNECTOR_HDMIA);
        drm.encoders[1].possibleCrtcs = 1;   // both can only use the first CRTC
    });

    // The first connector takes the only usable CRTC. The second finds none free, so it gets no
    // screen while discovery still succeeds.
    ASSERT_EQ (env.device().getNumScreens(), 1);
    EXPECT_EQ (env.device().getScreen (0)->getConnectorId(), 1u);
}

// The rescan deletes the screen while its page flip is still pending in the fake. The completion
// event that arrives later names the deleted flipper and must be dropped.
TEST (BoardDiscoveryTest, FlipCompletingAfterItsScreenWasDeletedIsIgnored)
{
    BoardEnvironment env;
    HalvesWindow window;
    env.settle();

    window.repaint();
    // Wait until the repaint has queued a page flip, so the flip is in flight when the screen goes
    // away.
    ASSERT_TRUE (env.pumpUntil ([&] { return ! env.drm->pendingFlips.empty(); }));

    env.drm->connectors[0].connected = false;
    // rescanScreens is called directly, so the screen is removed at once and not through a hotplug
    // event.
    env.device().rescanScreens();
    ASSERT_EQ (env.device().getNumScreens(), 0);

    // The DRM event still arrives and names the deleted flipper.
    ASSERT_TRUE (env.pumpUntil ([&] { return env.drm->pendingFlips.empty(); }));
    env.settle();
}

//==============================================================================
TEST (BoardRotationTest, FramesArePaintedUprightAndRotatedOntoThePanel)
{
    // With the engine, the 800 x 1280 panel at 90 degrees becomes a 1280 x 800 upright screen.
    // Painting goes into a 1280 x 800 render buffer, and the engine rotates each frame into one of
    // two 800 x 1280 scan-out buffers.
    BoardEnvironment env (true, [] (FakeDrmIo& drm)
    {
        drm.addPanel (1, 800, 1280);
        drm.setRotationProperty ("panel-rotation", 90);
    });

    auto* screen = env.device().getScreen (0);
    ASSERT_NE (screen, nullptr);
    EXPECT_EQ (screen->getBounds(), juce::Rectangle<int> (1280, 800));
    auto& flipper = dynamic_cast<juce::DrmRgaPageFlipper&> (screen->getFlipper());
    EXPECT_EQ (flipper.getRenderBuffer (0).width, 1280);
    EXPECT_EQ (flipper.getRenderBuffer (0).height, 800);
    EXPECT_EQ (flipper.getScanoutBuffer (0).width, 800);
    EXPECT_EQ (flipper.getScanoutBuffer (1).height, 1280);

    HalvesWindow window;
    // Pump until a blue pixel appears on the panel. Upright (1270, 10) maps by (799 - y, x) to
    // panel (789, 1270).
    ASSERT_TRUE (env.pumpUntil ([&]
    {
        auto shown = env.drm->scannedOut (40);
        return shown.isValid() && shown.getPixelAt (789, 1270) == juce::Colours::blue;
    }));
    env.settle();

    // Upright (x, y) is at (799 - y, x) on the 90-degree panel.
    const auto shown = env.drm->scannedOut (40);
    EXPECT_EQ (shown.getWidth(), 800);
    // Panel (789, 10) is upright (10, 10), and panel (10, 10) is upright (10, 789); both lie in
    // the red left half.
    EXPECT_EQ (shown.getPixelAt (789, 10), juce::Colours::red);
    EXPECT_EQ (shown.getPixelAt (789, 1270), juce::Colours::blue);
    EXPECT_EQ (shown.getPixelAt (10, 10), juce::Colours::red);

    // The first frame is a mode set after its job; later frames are page flips between the two
    // scan-out buffers.
    EXPECT_EQ (env.drm->setCrtcCalls, 1);
    // The flip count and the shown framebuffer are recorded, so the next repaint can be checked to
    // add exactly one flip to the other buffer.
    const int flips = env.drm->pageFlipCalls;
    const auto fbBefore = env.drm->scanout.at (40);
    window.repaint();
    env.settle();
    EXPECT_EQ (env.drm->pageFlipCalls, flips + 1);   // one render buffer: one frame per repaint
    EXPECT_NE (env.drm->scanout.at (40), fbBefore);
}

// Each case injects one failure: a flip result of -16, a submit result of -22, or a job status of
// 3. Each must be logged, leave no flip pending, keep the shown framebuffer on screen and leave
// the back index and its fbId as they were.
TEST (BoardRotationTest, FailedFlipOrJobKeepsTheBufferOnScreenOutOfTheNextFrame)
{
    struct Case { const char* name; int flipResult; int submitResult; juce::uint32 jobStatus; const char* message; };
    const Case cases[] = {
        { "page flip fails", -16, 0, 0, "drmModePageFlip failed: -16" },
        { "job submission fails", 0, -22, 0, "Failed to submit RGA2 job" },
        { "job completes with a bad status", 0, 0, 3, "Bad status from RGA2: 3" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A fresh environment for each case keeps an injected failure from carrying into the next
        // case.
        BoardEnvironment env (true, [] (FakeDrmIo& drm) { drm.addPanel (1, 1280, 800); });
        HalvesWindow window;
        env.settle();
        auto& flipper = dynamic_cast<juce::DrmRgaPageFlipper&> (env.device().getScreen (0)->getFlipper());
        // These are read after settle, so the first frame is already on screen.
        const auto shownFb = env.drm->scanout.at (40);
        const auto backIndex = flipper.getBackIndex();

        QZTest::StderrCapture capture;
        env.drm->pageFlipResult = c.flipResult;
        env.drm->rgaSubmitResult = c.submitResult;
        env.drm->rgaJobStatus = c.jobStatus;
        window.repaint();
        env.settle();
        EXPECT_NE (capture.Text().find (c.message), std::string::npos);
        EXPECT_FALSE (env.device().getScreen (0)->isFlipPending());
        EXPECT_EQ (env.drm->scanout.at (40), shownFb);
        EXPECT_EQ (flipper.getBackIndex(), backIndex);
        EXPECT_EQ (flipper.getScanoutBuffer (backIndex).fbId, shownFb);

        // The next frame is rotated into the buffer off screen and flipped.
        env.drm->pageFlipResult = 0;
        // The fake keeps injected results until they are reset, so all three are cleared before
        // the next repaint must show a new buffer.
        env.drm->rgaSubmitResult = 0;
        env.drm->rgaJobStatus = 0;
        window.repaint();
        env.settle();
        EXPECT_NE (env.drm->scanout.at (40), shownFb);
    }
}

TEST (BoardRotationTest, CursorPositionAndImageFollowThePanelRotation)
{
    // moveCursor takes upright coordinates. On this 90-degree panel, upright (0, 0) is passed to
    // DRM as (800, 0).
    BoardEnvironment env (true, [] (FakeDrmIo& drm)
    {
        drm.addPanel (1, 800, 1280);
        drm.setRotationProperty ("panel-rotation", 90);
    });
    env.settle();
    auto& flipper = env.device().getScreen (0)->getFlipper();

    ASSERT_TRUE (flipper.moveCursor (40, 0, 0));
    EXPECT_EQ (env.drm->cursors[40].x, 800);
    EXPECT_EQ (env.drm->cursors[40].y, 0);

    // A cursor whose top-left pixel is set: drawn rotated into the flipper's own cursor buffer.
    juce::Image image (juce::Image::ARGB, 16, 16, true);
    image.setPixelAt (0, 0, juce::Colours::white);
    auto cursor = juce::DrmCursor::createFromImage (image, { 2, 3 });
    ASSERT_NE (cursor, nullptr);

    ASSERT_TRUE (flipper.setCursor (40, cursor.get()));
    const auto& shownCursor = env.drm->cursors[40];
    // The flipper uploads its own rotated copy of the image, so the handle shown differs from the
    // cursor's own handle.
    EXPECT_NE (shownCursor.handle, (juce::uint32) cursor->getHandle());   // the rotated copy
    EXPECT_EQ (shownCursor.width, 64u);
    // Worked for the 64-pixel buffer: x' = 64 - 3 = 61 and y' = 2.
    EXPECT_EQ (shownCursor.hotspotX, 61);   // (2, 3) turned about the centre (32, 32)
    EXPECT_EQ (shownCursor.hotspotY, 2);
}

// The two records name flippers that do not exist, yet both bad statuses are still logged.
// readRgaCompletions returns true after each read here and false once nothing is queued.
TEST (BoardRotationTest, CompletionRecordsAreWalkedSafely)
{
    BoardEnvironment env (true, [] (FakeDrmIo& drm) { drm.addPanel (1, 1280, 800); });
    env.settle();
    QZTest::StderrCapture capture;

    // Two records in one read, for a flipper that no longer exists, both with a bad status.
    putCompletion (*env.drm, 24, 999999, 5);
    putCompletion (*env.drm, 24, 999998, 6);
    EXPECT_TRUE (juce::readRgaCompletions());
    EXPECT_NE (capture.Text().find ("Bad status from RGA2: 5"), std::string::npos);
    EXPECT_NE (capture.Text().find ("Bad status from RGA2: 6"), std::string::npos);

    // A record of length 0 (or longer than the read) ends the walk instead of looping.
    putCompletion (*env.drm, 0, 999999, 7);
    EXPECT_TRUE (juce::readRgaCompletions());
    putCompletion (*env.drm, 4000, 999999, 8);
    EXPECT_TRUE (juce::readRgaCompletions());
    EXPECT_EQ (capture.Text().find ("Bad status from RGA2: 7"), std::string::npos);

    // Nothing to read.
    EXPECT_FALSE (juce::readRgaCompletions());
}

//==============================================================================
TEST (BoardCursorTest, ScreenUnderThePointerShowsTheWindowsCursorOrTheDefaultArrow)
{
    BoardEnvironment env;
    env.settle();
    auto* screen = env.device().getScreen (0);

    // Hidden until a pointer device exists.
    EXPECT_FALSE (screen->isCursorShown());
    // A handle of 0 means no cursor image is set.
    EXPECT_EQ (env.drm->cursors[40].handle, 0u);

    // An opaque placeholder pointer is enough to register a pointer device.
    env.device().addPointerDevice (reinterpret_cast<void*> (1));
    env.device().setPointerPosition (100, 100);
    EXPECT_TRUE (screen->isCursorShown());
    const auto arrow = env.drm->cursors[40];
    EXPECT_NE (arrow.handle, 0u);
    EXPECT_EQ (arrow.width, 64u);
    // The arrow's hotspot is (1, 3), so pointer (100, 100) places the image at (99, 97).
    EXPECT_EQ (arrow.hotspotX, 1);
    EXPECT_EQ (arrow.hotspotY, 3);
    EXPECT_EQ (arrow.x, 99);   // the hotspot is subtracted
    EXPECT_EQ (arrow.y, 97);

    // The copy cursor over one window, nothing particular over another.
    juce::Component left, right;
    // The two windows split the 1280-wide screen at x = 640, so the pointer at (100, 100) is over
    // the left window.
    left.setBounds (0, 0, 640, 800);
    right.setBounds (640, 0, 640, 800);

    for (auto* c : { &left, &right })
    {
        c->addToDesktop (0);
        c->setVisible (true);
    }

    auto* leftPeer = dynamic_cast<juce::LinuxFbComponentPeer*> (left.getPeer());
    auto* rightPeer = dynamic_cast<juce::LinuxFbComponentPeer*> (right.getPeer());
    // A cursor shown by the window under the pointer replaces the arrow.
    leftPeer->showCursor (juce::DrmCursor::createStandard (juce::MouseCursor::CopyingCursor).get());
    EXPECT_NE (env.drm->cursors[40].handle, arrow.handle);

    // Pointer (900, 100) is over the right window. IBeam has no standard cursor here, so it yields
    // null, and showing null brings the arrow back.
    env.device().setPointerPosition (900, 100);
    EXPECT_EQ (juce::DrmCursor::createStandard (juce::MouseCursor::IBeamCursor), nullptr);
    rightPeer->showCursor (nullptr);
    EXPECT_EQ (env.drm->cursors[40].handle, arrow.handle);

    // Releasing the pointer devices hides the cursor again, which the handle of 0 shows.
    env.device().releasePointerDevices();
    EXPECT_EQ (env.drm->cursors[40].handle, 0u);
}

// createFromImage returns the cached cursor for the same image and a new one for a copy.
TEST (BoardCursorTest, CursorImageIsDrawnUnscaledIntoTheTopLeftOfTheBuffer)
{
    BoardEnvironment env;
    juce::Image image (juce::Image::ARGB, 16, 16, true);
    image.clear (image.getBounds(), juce::Colours::green);

    auto a = juce::DrmCursor::createFromImage (image, { 0, 0 });
    ASSERT_NE (a, nullptr);
    EXPECT_EQ (juce::DrmCursor::createFromImage (image, { 0, 0 }), a);   // the same image: the same cursor
    EXPECT_NE (juce::DrmCursor::createFromImage (image.createCopy(), { 0, 0 }), a);

    // The mapped buffer is 64 x 64. The 16 x 16 image fills its top-left corner and every other
    // pixel is transparent.
    auto pixels = a->mapImage();
    EXPECT_EQ (pixels.getWidth(), 64);
    EXPECT_EQ (pixels.getPixelAt (15, 15), juce::Colours::green);
    EXPECT_EQ (pixels.getPixelAt (16, 15).getAlpha(), 0);
    EXPECT_EQ (pixels.getPixelAt (63, 63).getAlpha(), 0);
}

TEST (BoardPeerTest, PlatformFunctionsAndWindowGeometry)
{
    BoardEnvironment env;
    EXPECT_TRUE (juce::SystemClipboard::getTextFromClipboard().isEmpty());
    juce::SystemClipboard::copyTextToClipboard ("Serial 1234");
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), "Serial 1234");

    juce::Component back, front;
    back.setBounds (0, 0, 400, 400);
    front.setBounds (100, 100, 100, 100);
    back.addToDesktop (0);
    front.addToDesktop (0);
    back.setVisible (true);
    front.setVisible (true);

    auto* backPeer = back.getPeer();
    EXPECT_TRUE (backPeer->contains ({ 50, 50 }, true));
    // Front was added later and sits above back. Point (150, 150) falls inside front's 100 to 199
    // range, so back does not contain it.
    EXPECT_FALSE (backPeer->contains ({ 150, 150 }, true));   // covered by the window in front
    // x = 450 lies past back's width of 400.
    EXPECT_FALSE (backPeer->contains ({ 450, 50 }, true));
    // contains takes local coordinates, so (50, 50) is inside front's 100 x 100 area.
    EXPECT_TRUE (front.getPeer()->contains ({ 50, 50 }, true));
    EXPECT_TRUE (backPeer->isFocused());
    EXPECT_EQ (backPeer->getAvailableRenderingEngines(), juce::StringArray ("Software Renderer"));

    env.settle();
    // Page flips stand in for repaints here. Calling setVisible with the state unchanged must add
    // none.
    const int timersBefore = env.drm->pageFlipCalls;
    backPeer->setVisible (true);   // unchanged: no repaint
    env.settle();
    EXPECT_EQ (env.drm->pageFlipCalls, timersBefore);

    // Full screen takes the 1280 x 800 screen bounds, and the component's bounds follow the peer.
    backPeer->setFullScreen (true);
    EXPECT_EQ (backPeer->getBounds(), juce::Rectangle<int> (0, 0, 1280, 800));
    EXPECT_EQ (back.getBounds(), juce::Rectangle<int> (0, 0, 1280, 800));
    EXPECT_TRUE (backPeer->isFullScreen());
}

TEST (BoardPeerTest, ComponentListenersKnowWhereTheyAreRegistered)
{
    BoardEnvironment env;
    juce::Component a, b;
    QZTest::StderrCapture capture;

    {
        auto listener = std::make_unique<juce::ComponentListener>();
        a.addComponentListener (listener.get());
        b.addComponentListener (listener.get());
        // The listener keeps a set of components, so adding it to the same component twice leaves
        // one entry.
        a.addComponentListener (listener.get());   // already registered: no second entry
        EXPECT_EQ (listener->getRegisteredComponents().size(), 2u);

        b.removeComponentListener (listener.get());
        EXPECT_EQ (listener->getRegisteredComponents(), std::set<juce::Component*> { &a });

        a.removeComponentListener (listener.get());
        listener.reset();
        // Removing the listener from every component before deleting it triggers no assertion.
        EXPECT_EQ (capture.Text().find ("JUCE Assertion failure in juce_linuxfb_Windowing"), std::string::npos);
    }

    // A deleted component stays in the set: the listener's destruction is then caught.
    auto listener = std::make_unique<juce::ComponentListener>();
    {
        // The component is deleted while the listener is still registered. The set keeps its
        // pointer, so the count stays 1 and destroying the listener reports the assertion.
        auto temporary = std::make_unique<juce::Component>();
        temporary->addComponentListener (listener.get());
    }
    EXPECT_EQ (listener->getRegisteredComponents().size(), 1u);
    listener.reset();
    EXPECT_NE (capture.Text().find ("JUCE Assertion failure in juce_linuxfb_Windowing"), std::string::npos);
}
