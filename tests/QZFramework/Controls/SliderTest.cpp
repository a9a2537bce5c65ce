/*
 * Tests the slider and the centered slider built from a skin: a 120 x 120 slider with two marker
 * buttons, thumbStart at the origin and thumbEnd at a chosen point, whose segment the thumb
 * travels. The Slider fixture rebuilds that skin for each test. Its helpers feed the thumb
 * drag-condition and mouse-move notifications in the thumb's own coordinates. Value, thumb
 * position, track clicks, idle-driven repeats, keys, wheel and the centered slider's bound panels
 * are then checked against worked positions. HeldSlider sets the pointer and conditions directly,
 * so a held track can be tested.
 */
#include "QZFramework/Controls/CenteredSlider.h"
#include "QZFramework/Controls/Slider.h"

#include "QZFramework/ControlBase/KeyParam.h"
#include "QZFramework/ControlBase/PointParam.h"
#include "QZFramework/ObjectBase/Holder.h"

#include "SkinnedWidgetFixture.h"

#include <stdexcept>

namespace {

using QZ::LControl;
using QZ::LSlider;
using QZ::RCPtr;
using QZ::String;
using QZTest::At;

// A slider whose own pointer state the test sets, as the pointer code does for a held track.
class HeldSlider : public LSlider
{
public:
    using LSlider::LSlider;
    // Copies the new conditions into the old ones before writing the new, so OnConditionsChanged
    // sees a transition. On adds the left-drag bit to enabled and pointer-over; off leaves only
    // those two.
    void Hold(bool on, double x, double y)
    {
        mLastPointer = QZ::PointT<double>(x, y);
        mConditions->mOldConditions = mConditions->mNewConditions;
        mConditions->mNewConditions = on ? (kEnabled | kPointerOver | kLeftDrag) : (kEnabled | kPointerOver);
        OnConditionsChanged(mConditions);
    }
};

// The slider's skin: the markers of the segment, then `more` children.
std::string SliderSkin(const std::string& classKey, int ex, int ey, const std::string& more = "",
                       const std::string& without = "")
{
    // The slider element is left open, so the markers and `more` become its children, while each
    // marker is closed at once. `without` names one marker to leave out. With ex = 100 and ey = 0,
    // the end marker sits 100 to the right, giving a horizontal segment 100 long.
    std::string text = At(classKey, "slider", 0, 0, 120, 120);
    if (without != "thumbStart")
        text += At("Framework.Button", "thumbStart", 0, 0, 10, 20) + "</SubControl>";
    if (without != "thumbEnd")
        text += At("Framework.Button", "thumbEnd", ex, ey, 10, 20) + "</SubControl>";
    return text + more + "</SubControl>";
}

class Slider : public QZTest::SkinnedWidgetTest
{
protected:
    template <class T = LSlider>
    RCPtr<T> MakeSlider(int ex, int ey, const std::string& classKey = "Framework.Slider", const std::string& more = "",
                        const std::string& without = "")
    {
        // Test.Slider is added to the factory the fixture already filled, so a skin with that
        // class key yields a HeldSlider that MakeSlider<HeldSlider> can cast to.
        mFactory->RegisterCreator(String("Test.Slider"), &QZ::CreateControlT<HeldSlider>);
        ReadSkin(SliderSkin(classKey, ex, ey, more, without));
        return Make<T>("slider");
    }
    // X and Y are the thumb rect's top-left corner in the slider's coordinates; on the 100-long
    // horizontal segment, a value of 0.5 reads X = 50.
    static double X(const RCPtr<LSlider>& slider) { return slider->GetThumb()->GetRect().x; }
    static double Y(const RCPtr<LSlider>& slider) { return slider->GetThumb()->GetRect().y; }
    // The thumb's drag beginning or ending with the pointer at (x, y) of the slider (the
    // conditions carry it in the thumb's own coordinates, as the control base gives them).
    static void ThumbDrag(const RCPtr<LSlider>& slider, bool on, double x, double y)
    {
        // The same bit 0x80 sits only in the new bits for a drag start and only in the old bits
        // for an end. The point is shifted by the thumb's corner, so (50, 5) with the thumb at x
        // 50 arrives as (0, 5).
        const QZ::RectT<double>& thumb = slider->GetThumb()->GetRect();
        RCPtr<QZ::LConditionsParam> conditions(
            new QZ::LConditionsParam(on ? 0 : 0x80, on ? 0x80 : 0, x - thumb.x, y - thumb.y));
        slider->GetThumb()->DistributeNotification(
            QZ::LNotification::Create(QZ::NID_LEFT_DRAG_CONDITION_CHANGE, RCPtr<QZ::LRefCountedObject>(conditions.Get())));
    }
    // A pointer move over the dragged thumb to (x, y) of the slider.
    static void ThumbMove(const RCPtr<LSlider>& slider, double x, double y)
    {
        const QZ::RectT<double>& thumb = slider->GetThumb()->GetRect();
        // After the shift the point is truncated to int, because the parameter takes integers.
        RCPtr<QZ::LPointWithModifiersParam> param(new QZ::LPointWithModifiersParam(
            static_cast<int>(x - thumb.x), static_cast<int>(y - thumb.y), 0, 0));
        slider->GetThumb()->DistributeNotification(
            QZ::LNotification::Create(QZ::NID_MOUSE_MOVE, RCPtr<QZ::LRefCountedObject>(param.Get())));
    }
    static RCPtr<QZ::LKeyParam> Key(std::int32_t code)
    {
        // Starts from a zero virtual key, then overwrites mCode with the raw code, so each case
        // supplies its full code word.
        QZ::KeyCode key(QZ::VirtualKey(0), 0);
        key.mCode = code;
        return RCPtr<QZ::LKeyParam>(new QZ::LKeyParam(key, 1));
    }
};

TEST_F(Slider, CreatesItsThumbAndHidesTheMarkers)
{
    RCPtr<LSlider> slider = MakeSlider(100, 0);
    ASSERT_TRUE(slider);
    ASSERT_TRUE(slider->GetThumb());
    EXPECT_TRUE(slider->GetThumb()->IsVisible(false));
    EXPECT_FALSE(Part(slider.Get(), "thumbStart")->IsVisible(false));
    EXPECT_FALSE(Part(slider.Get(), "thumbEnd")->IsVisible(false));
    // With no range set, a normalized 1.0 maps to 127.
    EXPECT_DOUBLE_EQ(127.0, slider->MapNormalizedToValue(1.0));
    EXPECT_EQ(0, slider->GetDragThreshold());
    EXPECT_EQ(0, X(slider));
}

TEST_F(Slider, ThumbFollowsTheValueAlongAnyDirection)
{
    // Each case gives an end marker, a value and the expected thumb corner. Along (100, 50), 0.333
    // gives 33.3 and 16.65, which are checked as 33 and 17, so positions come out rounded to whole
    // pixels.
    const struct
    {
        int ex, ey;
        double value;
        double x, y;
    } cases[] = {
        {100, 0, 0.5, 50, 0},
        {100, 0, 1.0, 100, 0},
        {0, 100, 0.25, 0, 25},
        {100, 100, 0.5, 50, 50},
        {100, 50, 0.333, 33, 17},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.ex) + "," + std::to_string(c.ey) + " value " + std::to_string(c.value));
        // A fresh factory for each case is installed as the global one and refilled, so the case's
        // skin named "slider" is parsed into an empty factory; every case's slider still goes
        // under the same root.
        mFactory = RCPtr<QZ::LControlFactory>(new QZ::LControlFactory(String("App")));
        QZ::LControl::Factory() = mFactory.Get();
        QZTest::RegisterSkinnedWidgetCreators(*mFactory);
        RCPtr<LSlider> slider = MakeSlider(c.ex, c.ey);
        slider->SetValue(c.value);
        EXPECT_EQ(c.x, X(slider));
        EXPECT_EQ(c.y, Y(slider));
    }
}

TEST_F(Slider, DraggingTheThumbSetsTheValue)
{
    RCPtr<LSlider> slider = MakeSlider(100, 0);
    RCPtr<QZTest::PayloadLog> log(new QZTest::PayloadLog());
    // Only the capture notification is logged. Its payload, a held bool, is true when the drag
    // begins and false when it ends.
    log->Listen(slider.Get(), {QZ::NID_VALUE_CHANGE_CAPTURE});
    slider->SetValue(0.5);
    ThumbDrag(slider, true, 50, 5); // grabbed at its corner's x
    EXPECT_TRUE(slider->IsThumbDragging());
    ThumbMove(slider, 75, 40);     // y is ignored on a horizontal segment
    EXPECT_EQ(75, X(slider));
    EXPECT_EQ(0, Y(slider));
    // The corner moves with the pointer's travel from the grab: grabbed at offset 0 and moved to
    // 75, the corner is at 75, which is 0.75 of the 100-long segment.
    EXPECT_DOUBLE_EQ(0.75, slider->GetValue());
    ThumbMove(slider, 300, 5);     // stops at the end marker
    EXPECT_DOUBLE_EQ(1.0, slider->GetValue());
    // A value set during the drag takes effect at its end.
    slider->SetValue(0.2);
    // While the drag lasts, reading still gives the dragged 1.0; the drag's end applies 0.2 and
    // moves the corner to 20.
    EXPECT_DOUBLE_EQ(1.0, slider->GetValue());
    ThumbDrag(slider, false, 100, 5);
    EXPECT_DOUBLE_EQ(0.2, slider->GetValue());
    EXPECT_EQ(20, X(slider));
    // Exactly two capture notifications arrive, one at the drag's start and one at its end; the
    // moves and the held-back SetValue add none.
    ASSERT_EQ(2u, log->mEntries.size());
    EXPECT_TRUE(*dynamic_cast<QZ::LHolder<bool>*>(log->mEntries[0].payload.Get())->mValue);
    EXPECT_FALSE(*dynamic_cast<QZ::LHolder<bool>*>(log->mEntries[1].payload.Get())->mValue);
}

TEST_F(Slider, DiagonalDragFollowsThePerpendicularFoot)
{
    RCPtr<LSlider> slider = MakeSlider(100, 100);
    ThumbDrag(slider, true, 0, 0);
    // The segment runs to (100, 100). The foot of the perpendicular from (100, 0) is (50, 50),
    // half the segment, so the value is 0.5 within rounding.
    ThumbMove(slider, 100, 0);
    EXPECT_EQ(50, X(slider));
    EXPECT_EQ(50, Y(slider));
    EXPECT_NEAR(0.5, slider->GetValue(), 1e-12);
    ThumbDrag(slider, false, 100, 0);
}

TEST_F(Slider, TrackClickStepsAtMostOneTenthAndNeverPastThePoint)
{
    RCPtr<LSlider> slider = MakeSlider(100, 0);
    slider->SetValue(0.2);
    // At 0.2 the thumb's corner is at 20 and its centre at 25. A click steps toward the point by
    // at most 0.1, clipped at the point's own value, which is the click x minus the anchor 5. From
    // 0.2, x 95 steps to 0.3. Then x 30 gives (30 - 5) / 100 = 0.25, x 31 gives 0.26, and x 0
    // steps back to 0.16.
    const struct
    {
        int x; // click point; the thumb's anchor is its centre (5, 10)
        double value;
    } clicks[] = {
        {95, 0.3},  // far beyond: one step
        {30, 0.25}, // just before the thumb: back to the point, not a full step
        {31, 0.26}, // just beyond: up to the point
        {0, 0.16},  // far before: one step back
    };
    for (const auto& c : clicks)
    {
        // Called directly, with the point in the slider's coordinates at the thumb centre's
        // height.
        slider->OnLeftClick(RCPtr<QZ::LMouseButtonParam>(new QZ::LMouseButtonParam(c.x, 10, 0, 0, 1, 0, 1)));
        EXPECT_NEAR(c.value, slider->GetValue(), 1e-12) << c.x;
    }
}

TEST_F(Slider, HoldingTheTrackRepeatsAfterTheFirstDelay)
{
    RCPtr<HeldSlider> slider = MakeSlider<HeldSlider>(100, 0, "Test.Slider");
    SetClock(100000);
    // Holding at x 105 makes the point's value (105 - 5) / 100 = 1.0. Each repeat therefore steps
    // a full 0.1 toward the end, with no clipping below 1.0.
    slider->Hold(true, 105, 10);
    // Idle ticks every 10 ms: one step once 0.3 s have passed, then one every 0.1 s.
    const struct
    {
        std::uint32_t held; // ms since the press
        double value;
    } checks[] = {{290, 0.0}, {320, 0.1}, {390, 0.1}, {430, 0.2}, {540, 0.3}}; // clear of the tick boundaries
    std::uint32_t held = 0;
    for (const auto& c : checks)
    {
        // Each Advance moves both clocks by 10 ms and runs one idle tick, so `held` counts the
        // milliseconds since the press.
        for (; held < c.held; held += 10)
            Advance(10);
        EXPECT_NEAR(c.value, slider->GetValue(), 1e-12) << c.held;
    }
    slider->Hold(false, 105, 10);
    // After the release, 500 more milliseconds leave the value at 0.3, and no idle requests
    // remain.
    Advance(500);
    EXPECT_NEAR(0.3, slider->GetValue(), 1e-12);
    EXPECT_EQ(0, slider->GetIdleRequests());
}

TEST_F(Slider, ArrowKeysStepOneUnitAndAnnounceOnce)
{
    RCPtr<LSlider> slider = MakeSlider(100, 0);
    RCPtr<QZTest::PayloadLog> log(new QZTest::PayloadLog());
    log->Listen(slider.Get(), {QZ::NID_VALUE_CHANGE_KEY_DOWN, QZ::NID_VALUE_CHANGE_KEY_UP});
    const struct
    {
        std::int32_t code;
        QZ::QZRESULT handled;
        double mapped;
    } keys[] = {
        {0x20270000, 0, 1}, {0x20260000, 0, 2}, {0x20250000, 0, 1}, {0x20280000, 0, 0},
        {0x22270000, 1, 0}, // Shift+Right goes to the panel
        {0x00270000, 0, 0}, // released
    };
    for (const auto& k : keys)
    {
        // Four codes move the mapped value one unit, between 0 and 2, and return 0. The modified
        // code returns 1 and leaves the value, and the released code leaves it too.
        EXPECT_EQ(k.handled, slider->OnUnhandledChildKey(Key(k.code))) << std::hex << k.code;
        EXPECT_NEAR(k.mapped, slider->GetMappedValue(), 1e-9) << std::hex << k.code;
    }
    // However many keys moved the value, one key-down and one key-up notification are sent for the
    // whole run.
    EXPECT_EQ(1u, log->Count(QZ::NID_VALUE_CHANGE_KEY_DOWN));
    EXPECT_EQ(1u, log->Count(QZ::NID_VALUE_CHANGE_KEY_UP));
    // The wheel steps one unit as well.
    slider->OnMouseWheelVertical(RCPtr<QZ::LMouseWheelParam>(new QZ::LMouseWheelParam(0, 0, 0, 1)));
    slider->OnMouseWheelHorizontalHook(RCPtr<QZ::LMouseWheelParam>(new QZ::LMouseWheelParam(0, 0, 0, 3)));
    // From 0, the vertical wheel with delta 1 and the horizontal hook with delta 3 each add one
    // unit, giving 2.
    EXPECT_NEAR(2.0, slider->GetMappedValue(), 1e-9);
}

TEST_F(Slider, QuadraticMappingSquaresTheDistance)
{
    RCPtr<LSlider> slider = MakeSlider(100, 0);
    slider->SetQuadraticMapping(true);
    slider->SetValue(0.25);
    // The position follows the square root of the value: 0.25 puts the corner at sqrt(0.25) * 100
    // = 50, and a drag to 50 gives back 0.5 squared = 0.25.
    EXPECT_EQ(50, X(slider));
    slider->SetValue(0.0);
    ThumbDrag(slider, true, 0, 0);
    ThumbMove(slider, 50, 0);
    EXPECT_DOUBLE_EQ(0.25, slider->GetValue());
    ThumbDrag(slider, false, 50, 0);
}

TEST_F(Slider, MissingMarkersLeaveTheSliderInert)
{
    QZTest::AssertionRecorder asserts;
    RCPtr<LSlider> slider = MakeSlider(100, 0, "Framework.Slider", "", "thumbStart");
    ASSERT_TRUE(slider);
    // Without the start marker, the slider reports it through an assertion, found by source path
    // and line. The slider is still created but has no thumb.
    EXPECT_TRUE(asserts.Fired(QZ::SliderTexts::kSourcePath, QZ::SliderTexts::kLineStartMarker));
    EXPECT_FALSE(slider->GetThumb());
    slider->SetValue(0.5); // no thumb to move
    EXPECT_DOUBLE_EQ(0.5, slider->GetValue());
}

// ---------------------------------------------------------------- centered slider

std::string BoundsPanels(const std::string& without = "")
{
    // Each bounds panel, 30 x 20, holds a Panel named fill; `without` leaves one bounds panel out.
    std::string text;
    for (const char* name : {"lowRangeBounds", "highRangeBounds"})
        if (without != name)
            text += At("Framework.CenteredSliderBounds", name, 0, 0, 30, 20) + At("Framework.Panel", "fill", 0, 0, 30, 20) +
                    "</SubControl></SubControl>";
    return text;
}

TEST_F(Slider, CenteredBoundsFollowTheThumbCentre)
{
    RCPtr<QZ::LCenteredSlider> slider =
        MakeSlider<QZ::LCenteredSlider>(100, 0, "Framework.CenteredSlider", BoundsPanels());
    ASSERT_TRUE(slider);
    // Both panels' x follows the thumb's centre, which is the corner plus half the 10-wide thumb:
    // 0.5 gives 50 + 5 = 55, and a drag to 80 gives 85.
    RCPtr<LControl> low = Part(slider.Get(), "lowRangeBounds");
    RCPtr<LControl> high = Part(slider.Get(), "highRangeBounds");
    EXPECT_EQ(5, low->GetRect().x); // thumb at 0, 10 wide
    // Set from code: no pointer event needed.
    slider->SetValue(0.5);
    EXPECT_EQ(55, low->GetRect().x);
    EXPECT_EQ(55, high->GetRect().x);
    EXPECT_EQ(30, low->GetRect().width); // sizes are the skin's
    // Dragged.
    ThumbDrag(slider, true, 50, 0);
    ThumbMove(slider, 80, 0);
    EXPECT_EQ(85, low->GetRect().x);
    EXPECT_EQ(85, high->GetRect().x);
    ThumbDrag(slider, false, 80, 0);
    // The panels and fills let pointer input through.
    QZ::PointT<double> at;
    std::int32_t z = 0;
    // After the drag the low panel spans x 85 to 115, so (90, 10) lies inside it, yet the hit test
    // returns some other control.
    EXPECT_NE(low.Get(), slider->HitTest(QZ::PointT<double>(90, 10), false, at, z));
}

TEST_F(Slider, CenteredWithoutHighBoundsMovesOnlyTheLow)
{
    QZTest::AssertionRecorder asserts;
    RCPtr<QZ::LCenteredSlider> slider =
        MakeSlider<QZ::LCenteredSlider>(100, 0, "Framework.CenteredSlider", BoundsPanels("highRangeBounds"));
    ASSERT_TRUE(slider);
    // Exactly one assertion fires, the one about the missing high panel; Describe lists the
    // recorded ones if the count differs.
    EXPECT_EQ(1u, asserts.Count()) << QZTest::Describe(asserts.Records());
    EXPECT_TRUE(asserts.Fired(QZ::CenteredSliderTexts::kSourcePath, QZ::CenteredSliderTexts::kLineNoHighBounds));
    slider->SetValue(1.0);
    // At 1.0 the thumb's corner is at 100, so the low panel's x is 105.
    EXPECT_EQ(105, Part(slider.Get(), "lowRangeBounds")->GetRect().x);
}

TEST_F(Slider, CenteredWithoutThumbThrowsAtCreation)
{
    QZTest::AssertionRecorder asserts;
    try
    {
        // Unlike the plain slider, which only asserts, the centered slider throws a runtime_error
        // carrying the kNoThumb text while the skin is built.
        MakeSlider<QZ::LCenteredSlider>(100, 0, "Framework.CenteredSlider", BoundsPanels(), "thumbStart");
        FAIL() << "no exception";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_STREQ(QZ::CenteredSliderTexts::kNoThumb, error.what());
    }
}

} // namespace
