// Keyboard (through xkbcommon's "pc105" key map), power key, pointer, wheel and touch input of the
// board's display backend, fed as plain input records through the message loop.
#include <gtest/gtest.h>

#include "tests/modules/BoardEnvironment.h"
#include "StderrCapture.h"

#include <linux/input-event-codes.h>

using juce::LinuxFbInputEvent;
using QZTest::BoardEnvironment;

namespace
{

// Records every key, key-state, mouse, wheel and power-key callback it receives, so tests can
// check exactly what the input path delivered.
class InputWindow : public juce::Component, public juce::SystemKeyHandler
{
public:
    InputWindow()
    {
        setBounds (0, 0, 1280, 800);
        setWantsKeyboardFocus (true);
        addToDesktop (0);
        setVisible (true);
        // Taking focus when it is built lets key records reach the window without a click.
        grabKeyboardFocus();
    }

    bool keyPressed (const juce::KeyPress& key) override
    {
        keys.push_back (key);
        // Returning true marks the key as handled.
        return true;
    }

    bool keyStateChanged (bool isDown) override
    {
        (isDown ? keyDowns : keyUps)++;
        return true;
    }

    // The source index tells which touch source, that is which finger slot, produced the event.
    void mouseDown (const juce::MouseEvent& e) override    { downs.push_back ({ e.position, e.source.getIndex() }); }
    void mouseDrag (const juce::MouseEvent& e) override    { drags.push_back ({ e.position, e.source.getIndex() }); }
    void mouseUp (const juce::MouseEvent& e) override      { ups.push_back ({ e.position, e.source.getIndex() }); }
    void mouseMove (const juce::MouseEvent& e) override    { moves.push_back (e.position); }
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& w) override
    {
        wheels.push_back ({ w.deltaX, w.deltaY });
        wheelAt = e.position;
    }

    void systemPowerKeyPressed() override   { ++powerPresses; }
    void systemPowerKeyReleased() override  { ++powerReleases; }

    struct Touch { juce::Point<float> position; int index; };
    std::vector<juce::KeyPress> keys;
    int keyDowns = 0, keyUps = 0, powerPresses = 0, powerReleases = 0;
    std::vector<Touch> downs, drags, ups;
    std::vector<juce::Point<float>> moves, wheels;
    juce::Point<float> wheelAt;
};

// Builds a keyboard record from an evdev key code and its pressed state.
LinuxFbInputEvent key (juce::uint32 code, bool pressed)
{
    LinuxFbInputEvent e;
    e.type = LinuxFbInputEvent::keyboardKey;
    e.key = code;
    e.pressed = pressed;
    return e;
}

// x and y are fractions of the sensor; 0.5 across the 1280-wide screen gives 640 below. They
// default to 0, which the up records use.
LinuxFbInputEvent touch (int type, int slot, double x = 0, double y = 0)
{
    LinuxFbInputEvent e;
    e.type = type;
    e.slot = slot;
    e.x = x;
    e.y = y;
    return e;
}

/** Feeds events and runs the loop until the message thread has taken them all. */
void feed (BoardEnvironment& env, std::initializer_list<LinuxFbInputEvent> events)
{
    // onInputTaken fires once for each record the message thread takes. Pumping until every pushed
    // record is counted makes the assertions deterministic.
    int taken = 0;
    env.events->onInputTaken = [&] { ++taken; };

    for (auto& e : events)
        env.events->push (e);

    ASSERT_TRUE (env.pumpUntil ([&] { return taken == (int) events.size(); }));
    // The callback holds a reference to the local taken, so it is cleared before that variable
    // goes out of scope.
    env.events->onInputTaken = nullptr;
    env.settle();
}

} // namespace

TEST (BoardInputTest, KeysAreTranslatedThroughTheKeyMap)
{
    BoardEnvironment env;
    InputWindow window;
    env.settle();

    // Shift+a gives "A" with text "A"; the key counts as down while held.
    feed (env, { key (KEY_LEFTSHIFT, true), key (KEY_A, true) });
    // Only the A press produces a keyPressed; shift on its own adds none.
    ASSERT_EQ (window.keys.size(), 1u);
    EXPECT_EQ (window.keys[0].getKeyCode(), 'A');
    EXPECT_EQ (window.keys[0].getTextCharacter(), (juce::juce_wchar) 'A');
    EXPECT_TRUE (window.keys[0].getModifiers().isShiftDown());
    EXPECT_TRUE (juce::KeyPress::isKeyCurrentlyDown ('A'));
    feed (env, { key (KEY_A, false), key (KEY_LEFTSHIFT, false) });
    EXPECT_FALSE (juce::KeyPress::isKeyCurrentlyDown ('A'));
    EXPECT_FALSE (juce::ModifierKeys::getCurrentModifiersRealtime().isShiftDown());

    // Keypad 4 with num lock off maps to leftKey. The num lock case turns it on for KP7 and then
    // off again, so the cases after it start with num lock off.
    struct Case { const char* what; std::vector<LinuxFbInputEvent> events; int keyCode; };
    const Case cases[] = {
        { "F5",                { key (KEY_F5, true), key (KEY_F5, false) },               juce::KeyPress::F5Key },
        { "keypad left",       { key (KEY_KP4, true), key (KEY_KP4, false) },             juce::KeyPress::leftKey },
        { "return",            { key (KEY_ENTER, true), key (KEY_ENTER, false) },         juce::KeyPress::returnKey },
        { "escape",            { key (KEY_ESC, true), key (KEY_ESC, false) },             juce::KeyPress::escapeKey },
        { "delete",            { key (KEY_DELETE, true), key (KEY_DELETE, false) },       juce::KeyPress::deleteKey },
        { "keypad 7, num lock", { key (KEY_NUMLOCK, true), key (KEY_NUMLOCK, false),
                                  key (KEY_KP7, true), key (KEY_KP7, false),
                                  key (KEY_NUMLOCK, true), key (KEY_NUMLOCK, false) },    '7' },
        { "keypad +",          { key (KEY_KPPLUS, true), key (KEY_KPPLUS, false) },       '+' },
    };

    // The cases share one window, so keys is cleared each time. The loop pumps like feed but does
    // not settle.
    for (auto& c : cases)
    {
        window.keys.clear();
        int taken = 0;
        env.events->onInputTaken = [&] { ++taken; };

        for (auto& e : c.events)
            env.events->push (e);

        ASSERT_TRUE (env.pumpUntil ([&] { return taken == (int) c.events.size(); })) << c.what;
        env.events->onInputTaken = nullptr;
        ASSERT_EQ (window.keys.size(), 1u) << c.what;
        EXPECT_EQ (window.keys[0].getKeyCode(), c.keyCode) << c.what;
    }
}

// Main-block left and home give one key-down and one key-up each, two of each in total, but no
// keyPressed. The keypad left above does give leftKey.
TEST (BoardInputTest, ArrowKeysOfTheMainBlockGiveUpDownButNoKeyPress)
{
    BoardEnvironment env;
    InputWindow window;
    env.settle();

    feed (env, { key (KEY_LEFT, true) });
    EXPECT_TRUE (juce::KeyPress::isKeyCurrentlyDown (juce::KeyPress::leftKey));
    feed (env, { key (KEY_LEFT, false), key (KEY_HOME, true), key (KEY_HOME, false) });

    EXPECT_TRUE (window.keys.empty());
    EXPECT_EQ (window.keyDowns, 2);
    EXPECT_EQ (window.keyUps, 2);
    EXPECT_FALSE (juce::KeyPress::isKeyCurrentlyDown (juce::KeyPress::leftKey));
}

// The press goes to systemPowerKeyPressed and not to keyStateChanged. systemPowerKeyReleased is
// never called.
TEST (BoardInputTest, PowerKeyReachesTheTopLevelSystemKeyHandler)
{
    BoardEnvironment env;
    InputWindow window;
    env.settle();

    feed (env, { key (KEY_POWER, true) });
    EXPECT_EQ (window.powerPresses, 1);
    EXPECT_EQ (window.keyDowns, 0);

    // The release takes the ordinary path: a key-up only.
    feed (env, { key (KEY_POWER, false) });
    EXPECT_EQ (window.powerPresses, 1);
    EXPECT_EQ (window.powerReleases, 0);
    EXPECT_EQ (window.keyUps, 1);
    EXPECT_TRUE (window.keys.empty());
}

// A top-level component that is not a SystemKeyHandler leaves the power key unhandled, which is
// logged.
TEST (BoardInputTest, PowerKeyWithoutHandlerIsReported)
{
    BoardEnvironment env;
    juce::Component plain;
    plain.setBounds (0, 0, 1280, 800);
    plain.addToDesktop (0);
    plain.setVisible (true);
    env.settle();

    QZTest::StderrCapture capture;
    feed (env, { key (KEY_POWER, true) });
    EXPECT_NE (capture.Text().find ("**** Component failed to handle system key"), std::string::npos);
}

// Absolute motion (0.5, 0.25) on the 1280 x 800 screen gives (640, 200). A vertical axis value of
// 15 arrives as wheel deltaY of -15 with deltaX 0.
TEST (BoardInputTest, PointerMotionAndWheelReachTheWindowUnderThePointer)
{
    BoardEnvironment env;
    InputWindow window;
    env.settle();

    LinuxFbInputEvent motion;
    motion.type = LinuxFbInputEvent::pointerMotionAbsolute;
    motion.x = 0.5;
    motion.y = 0.25;

    LinuxFbInputEvent wheel;
    wheel.type = LinuxFbInputEvent::pointerAxis;
    wheel.hasVerticalAxis = true;
    wheel.verticalAxis = 15.0;

    feed (env, { motion, wheel });
    EXPECT_EQ (env.device().getPointerPosition(), juce::Point<int> (640, 200));
    ASSERT_FALSE (window.moves.empty());
    EXPECT_EQ (window.moves.back(), juce::Point<float> (640.0f, 200.0f));
    ASSERT_FALSE (window.wheels.empty());
    EXPECT_EQ (window.wheels.back(), juce::Point<float> (0.0f, -15.0f));
    EXPECT_EQ (window.wheelAt, juce::Point<float> (640.0f, 200.0f));
}

// Before settle the mode is not set, so the touch is dropped and the modifier flags stay 0. After
// settle the same touch is delivered.
TEST (BoardInputTest, TouchesBeforeTheFirstFrameAreIgnored)
{
    // Through the rotation engine the first frame is on the display only once its job completes.
    BoardEnvironment env (true, [] (QZ::Simulation::FakeDrmIo& drm) { drm.addPanel (1, 1280, 800); });
    InputWindow window;

    ASSERT_FALSE (env.device().getScreen (0)->getFlipper().isModeSet());
    juce::LinuxFbInput::handleInputEvent (touch (LinuxFbInputEvent::touchDown, 0, 0.5, 0.5));
    EXPECT_TRUE (window.downs.empty());
    EXPECT_EQ (juce::LinuxFbInput::getCurrentModifierFlags(), 0);

    env.settle();
    juce::LinuxFbInput::handleInputEvent (touch (LinuxFbInputEvent::touchDown, 0, 0.5, 0.5));
    EXPECT_EQ (window.downs.size(), 1u);
}

// Finger 1 at (0.75, 0.75) lands at (960, 600). The pointer follows slot 0 only, so it stays at
// (320, 200) while finger 1 moves.
TEST (BoardInputTest, TwoFingersAreTwoTouchSourcesAndOnlyTheFirstMovesThePointer)
{
    BoardEnvironment env;
    InputWindow window;
    env.settle();

    feed (env, { touch (LinuxFbInputEvent::touchDown, 0, 0.25, 0.25),
                 touch (LinuxFbInputEvent::touchDown, 1, 0.75, 0.75) });
    ASSERT_EQ (window.downs.size(), 2u);
    EXPECT_EQ (window.downs[0].index, 0);
    EXPECT_EQ (window.downs[1].index, 1);
    EXPECT_EQ (window.downs[1].position, juce::Point<float> (960.0f, 600.0f));
    EXPECT_EQ (env.device().getPointerPosition(), juce::Point<int> (320, 200));

    feed (env, { touch (LinuxFbInputEvent::touchMotion, 1, 0.5, 0.5) });
    ASSERT_FALSE (window.drags.empty());
    EXPECT_EQ (window.drags.back().position, juce::Point<float> (640.0f, 400.0f));
    EXPECT_EQ (env.device().getPointerPosition(), juce::Point<int> (320, 200));

    // Lifting finger 0 while finger 1 is down keeps the left button held.
    feed (env, { touch (LinuxFbInputEvent::touchUp, 0) });
    EXPECT_TRUE ((juce::LinuxFbInput::getCurrentModifierFlags() & juce::ModifierKeys::leftButtonModifier) != 0);
    feed (env, { touch (LinuxFbInputEvent::touchUp, 1) });
    EXPECT_EQ (juce::LinuxFbInput::getCurrentModifierFlags() & juce::ModifierKeys::leftButtonModifier, 0);
    ASSERT_EQ (window.ups.size(), 2u);
    // Up records carry no coordinates, yet the delivered position is the finger's last one.
    EXPECT_EQ (window.ups[1].position, juce::Point<float> (640.0f, 400.0f));   // its last position
}

// The touch rotation turns the sensor point before it is scaled to 1280 x 800. At 90 degrees,
// (0.25, 0.5) gives x = 0.5 * 1280 = 640 and y = 0.75 * 800 = 600. Corners clamp to 1279 and 799.
TEST (BoardInputTest, TouchAtASensorPointReachesTheWindowRotatedToThePanel)
{
    struct Case { juce::uint32 touchDegrees; double sensorX, sensorY; juce::Point<float> expected; };
    const Case cases[] = {
        {   0, 0.25, 0.5, { 320.0f, 400.0f } },
        {  90, 0.25, 0.5, { 640.0f, 600.0f } },
        { 180, 0.25, 0.5, { 960.0f, 400.0f } },
        { 270, 0.25, 0.5, { 640.0f, 200.0f } },
        {  90, 0.0,  0.0, { 0.0f, 799.0f } },      // the sensor's corner, kept on the panel
        { 180, 0.0,  0.0, { 1279.0f, 799.0f } },
    };

    for (auto& c : cases)
    {
        // A panel mounted at 90 degrees: an 800 x 1280 mode shown as a 1280 x 800 screen.
        BoardEnvironment env (true, [&] (QZ::Simulation::FakeDrmIo& drm)
        {
            drm.addPanel (1, 800, 1280);
            drm.setRotationProperty ("panel-rotation", 90);
            drm.setRotationProperty ("touch-rotation", c.touchDegrees);
        });

        InputWindow window;
        env.settle();
        ASSERT_EQ (env.device().getScreen (0)->getBounds(), juce::Rectangle<int> (1280, 800));

        feed (env, { touch (LinuxFbInputEvent::touchDown, 0, c.sensorX, c.sensorY),
                     touch (LinuxFbInputEvent::touchUp, 0) });
        ASSERT_EQ (window.downs.size(), 1u) << c.touchDegrees;
        EXPECT_EQ (window.downs[0].position, c.expected) << c.touchDegrees << " " << c.sensorX;
    }
}

// The touch lands on the window and the window is then deleted. The later motion and up records
// must not reach its peer.
TEST (BoardInputTest, TouchStaysWithTheWindowItLandedOnAndIsDroppedWhenThatWindowGoes)
{
    BoardEnvironment env;
    auto window = std::make_unique<InputWindow>();
    env.settle();

    feed (env, { touch (LinuxFbInputEvent::touchDown, 0, 0.5, 0.5) });
    ASSERT_EQ (window->downs.size(), 1u);

    // The window is deleted between the down record and the records that follow it.
    window.reset();
    env.settle();
    feed (env, { touch (LinuxFbInputEvent::touchMotion, 0, 0.6, 0.6), touch (LinuxFbInputEvent::touchUp, 0) });
    SUCCEED();   // no delivery to the deleted window's peer (the sanitizer checks the memory)
}
