#include "QZFramework/Controls/Knob.h"

#include "QZFramework/ControlBase/KeyParam.h"
#include "QZFramework/ControlBase/PointParam.h"
#include "QZFramework/ObjectBase/Holder.h"

#include "../Renderer/JUCE/ToolkitDrawingFixture.h"
#include "SkinnedWidgetFixture.h"

#include <juce_graphics/juce_graphics.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>

namespace {

using QZ::LKnob;
using QZ::RCPtr;
using QZ::String;
using QZTest::At;

// A knob whose drag state the test sets, as the pointer code does when a left drag begins and ends.
class DraggedKnob : public LKnob
{
public:
    using LKnob::LKnob;
    void Drag(bool on, double x = 0, double y = 0)
    {
        const std::int32_t bits = on ? (mConditions->mNewConditions | kLeftDrag) : (mConditions->mNewConditions & ~kLeftDrag);
        mConditions->mOldConditions = mConditions->mNewConditions;
        mConditions->mNewConditions = bits;
        mConditions->mX = x; // the pointer in the knob's own coordinates, as the control base gives it
        mConditions->mY = y;
        OnConditionsChanged(mConditions);
    }
    void Move(int x, int y) { OnMouseMoved(RCPtr<QZ::LPointWithModifiersParam>(new QZ::LPointWithModifiersParam(x, y, 0, 0))); }
    // Turns condition bits on or off as the control base does when focus or enabling change.
    void Change(std::int32_t on, std::int32_t off)
    {
        mConditions->mOldConditions = mConditions->mNewConditions;
        mConditions->mNewConditions = (mConditions->mNewConditions | on) & ~off;
        OnConditionsChanged(mConditions);
    }
    void LoseFocus()
    {
        mConditions->mOldConditions = mConditions->mNewConditions | kHasFocus;
        mConditions->mNewConditions &= ~kHasFocus;
        OnConditionsChanged(mConditions);
    }
};

// Skin looks: `frames` value frames, then a gap and `overlays` more looks.
std::string KnobResources(int frames)
{
    std::string text = "<Colorizers><Colorizer Name=\"grey\" ColorType=\"Solid\" Color=\"0xFF808080\"/></Colorizers>"
                       "<Parts><Part Name=\"fill\" Width=\"4\" Height=\"4\" ResizeType=\"Stretch\" ColorizerName=\"grey\"/></Parts>"
                       "<Looks><Look Name=\"frame\"><ClientPart Name=\"fill\" OffsetLeft=\"0\" OffsetTop=\"0\" "
                       "OffsetRight=\"0\" OffsetBottom=\"0\"/></Look></Looks><LookLists>";
    text += "<LookList Name=\"frames" + std::to_string(frames) + "\" NumLooks=\"" + std::to_string(frames) + "\">";
    for (int i = 0; i < frames; ++i)
        text += "<Look Name=\"frame\" Index=\"" + std::to_string(i) + "\"/>";
    return text + "</LookList></LookLists>";
}

class Knob : public QZTest::SkinnedWidgetTest
{
protected:
    RCPtr<DraggedKnob> MakeKnob(int frames, const std::map<std::string, std::string>& params = {})
    {
        // Each knob from a skin of its own.
        mFactory = RCPtr<QZ::LControlFactory>(new QZ::LControlFactory(String("App")));
        QZ::LControl::Factory() = mFactory.Get();
        QZTest::RegisterSkinnedWidgetCreators(*mFactory);
        mFactory->RegisterCreator(String("Test.Knob"), &QZ::CreateControlT<DraggedKnob>);
        ReadSkin(At("Test.Knob", "knob", 10, 10, 40, 40) + "<Skin Name=\"s\" LookList=\"frames" + std::to_string(frames) +
                     "\"/>" + (params.empty() ? "" : QZTest::Params(params)) + "</SubControl>",
                 KnobResources(frames));
        return Make<DraggedKnob>("knob");
    }
    static RCPtr<QZ::LKeyParam> Key(std::int32_t code)
    {
        QZ::KeyCode key(QZ::VirtualKey(0), 0);
        key.mCode = code;
        return RCPtr<QZ::LKeyParam>(new QZ::LKeyParam(key, 1));
    }
};

TEST_F(Knob, DefaultLinearRangeFromTheFrameCount)
{
    const struct
    {
        int frames;
        int range;
    } cases[] = {{128, 128}, {50, 150}, {1, 128}};
    for (const auto& c : cases)
    {
        RCPtr<DraggedKnob> knob = MakeKnob(c.frames);
        ASSERT_TRUE(knob);
        EXPECT_EQ(c.frames, knob->GetValueLookCount());
        EXPECT_EQ(c.range, knob->GetLinearGestureFullRange()) << c.frames;
    }
}

TEST_F(Knob, LinearDragOnePixelPerStepAndFinerWithCtrl)
{
    RCPtr<DraggedKnob> knob = MakeKnob(128);
    knob->Drag(true, 0, 20);
    for (int x = 1; x <= 10; ++x)
        knob->Move(x, 20);
    EXPECT_NEAR(10.0 / 127.0, knob->GetValue(), 1e-12);
    EXPECT_EQ(10, knob->GetActiveLookIndex());
    // Up counts as much as right.
    knob->Move(10, 15);
    EXPECT_NEAR(15.0 / 127.0, knob->GetValue(), 1e-12);
    // With Ctrl each pixel is a step of 1/511.
    mApp->SetKeyDown(17, true);
    const double before = knob->GetValue();
    knob->Move(11, 15);
    EXPECT_NEAR(std::round((before + 0.25 / 127.0) * 511.0) / 511.0, knob->GetValue(), 1e-12);
    mApp->SetKeyDown(17, false);
    knob->Drag(false);
    // 127 pixels cover the range and the value stops at the end.
    knob->SetValue(0.0);
    knob->Drag(true, 0, 0);
    for (int x = 1; x <= 200; ++x)
        knob->Move(x, 0);
    EXPECT_DOUBLE_EQ(1.0, knob->GetValue());
    EXPECT_EQ(127, knob->GetActiveLookIndex());
}

TEST_F(Knob, DiagonalStepsFollowTheTwoStepTrend)
{
    RCPtr<DraggedKnob> knob = MakeKnob(128);
    knob->SetValue(0.5);
    knob->Drag(true, 0, 0);
    // Right-and-down: each step alternates between mostly right and mostly down, the trend is right.
    const int path[][2] = {{3, 1}, {4, 3}, {7, 4}, {8, 6}, {11, 7}, {12, 9}};
    double last = knob->GetValue();
    for (const auto& p : path)
    {
        knob->Move(p[0], p[1]);
        EXPECT_GE(knob->GetValue(), last) << p[0] << "," << p[1];
        last = knob->GetValue();
    }
    EXPECT_GT(last, 0.5);
}

TEST_F(Knob, RadialArcThroughTwelveOClock)
{
    RCPtr<DraggedKnob> knob = MakeKnob(128, {{"RADIAL_GESTURE_START_ANGLE", "225"}, {"RADIAL_GESTURE_END_ANGLE", "135"}});
    ASSERT_TRUE(knob->IsRadial());
    const struct
    {
        int x, y; // own coordinates; the centre is (20, 20)
        double value;
    } cases[] = {
        {20, 0, 0.5},    // straight up: (360 - 225) / 270
        {40, 20, 0.5 + 90.0 / 270.0}, // 3 o'clock
        {20, 40, 1.0},   // straight down: the dead zone's middle goes to the end
        {19, 40, 0.0},   // just past it: the start
        {0, 40, 0.0},    // 225 degrees: the start itself
    };
    knob->Drag(true, 20, 0);
    for (const auto& c : cases)
    {
        knob->Move(c.x, c.y);
        EXPECT_NEAR(c.value, knob->GetValue(), 1e-9) << c.x << "," << c.y;
    }
    knob->Drag(false);
    // A press on the centre leaves the value alone.
    knob->SetValue(0.3);
    knob->Drag(true, 20, 20);
    EXPECT_DOUBLE_EQ(0.3, knob->GetValue());
    EXPECT_EQ(1, knob->SetValueFromAngle(QZ::PointT<std::int32_t>(20, 20)));
}

TEST_F(Knob, ValueSetDuringADragWaitsForItsEnd)
{
    RCPtr<DraggedKnob> knob = MakeKnob(128);
    RCPtr<QZTest::PayloadLog> log(new QZTest::PayloadLog());
    log->Listen(knob.Get(), {QZ::NID_VALUE_CHANGE_CAPTURE, QZ::NID_VALUE_CHANGE});
    knob->SetReportFinalValue(true);
    knob->Drag(true);
    EXPECT_DOUBLE_EQ(0.0, knob->SetValue(0.6));
    EXPECT_DOUBLE_EQ(0.0, knob->GetValue());
    knob->Drag(false);
    EXPECT_DOUBLE_EQ(0.6, knob->GetValue());
    // Captured true, the deferred change, captured false, the final value once more.
    ASSERT_EQ(4u, log->mEntries.size());
    const auto flag = [&](size_t i) { return *dynamic_cast<QZ::LHolder<bool>*>(log->mEntries[i].payload.Get())->mValue; };
    EXPECT_TRUE(flag(0));
    EXPECT_EQ(QZ::NID_VALUE_CHANGE, log->mEntries[1].id);
    EXPECT_FALSE(flag(2));
    EXPECT_EQ(QZ::NID_VALUE_CHANGE, log->mEntries[3].id);
    // An out-of-range value kept during a drag is dropped at its end.
    knob->Drag(true);
    knob->SetValue(1.5);
    knob->Drag(false);
    EXPECT_DOUBLE_EQ(0.6, knob->GetValue());
}

TEST_F(Knob, ArrowKeysStepOneUnitWithOneKeyDown)
{
    RCPtr<DraggedKnob> knob = MakeKnob(128);
    RCPtr<QZTest::PayloadLog> log(new QZTest::PayloadLog());
    log->Listen(knob.Get(), {QZ::NID_VALUE_CHANGE_KEY_DOWN, QZ::NID_VALUE_CHANGE_KEY_UP});
    const struct
    {
        std::int32_t code;
        QZ::QZRESULT handled;
        double mapped;
    } keys[] = {
        {0x20260000, 0, 1},   // Up
        {0x20260000, 0, 2},   // held: repeats
        {0x20270000, 0, 3},   // Right
        {0x20250000, 0, 2},   // Left
        {0x20280000, 0, 1},   // Down
        {0x21260000, 1, 1},   // Ctrl+Up: not ours
        {0x00260000, 0, 1},   // an arrow released
    };
    for (const auto& k : keys)
    {
        EXPECT_EQ(k.handled, knob->ProcessKey(Key(k.code))) << std::hex << k.code;
        EXPECT_DOUBLE_EQ(k.mapped, knob->GetMappedValue()) << std::hex << k.code;
    }
    EXPECT_EQ(1u, log->Count(QZ::NID_VALUE_CHANGE_KEY_DOWN));
    EXPECT_EQ(1u, log->Count(QZ::NID_VALUE_CHANGE_KEY_UP));
    // Holding a key and losing the focus reports the release without payload.
    knob->ProcessKey(Key(0x20260000));
    knob->LoseFocus();
    ASSERT_EQ(2u, log->Count(QZ::NID_VALUE_CHANGE_KEY_UP));
    EXPECT_FALSE(log->mEntries.back().payload);
}

TEST_F(Knob, WheelStepsOneUnit)
{
    RCPtr<DraggedKnob> knob = MakeKnob(128);
    const auto wheel = [](std::int32_t direction) {
        RCPtr<QZ::LMouseWheelParam> param(new QZ::LMouseWheelParam(0, 0, 0, direction));
        return param;
    };
    EXPECT_EQ(0, knob->OnMouseWheelVertical(wheel(1)));
    EXPECT_EQ(0, knob->OnMouseWheelVertical(wheel(1)));
    EXPECT_EQ(0, knob->OnMouseWheelVertical(wheel(2)));
    EXPECT_EQ(0, knob->OnMouseWheelHorizontalHook(wheel(3)));
    EXPECT_EQ(0, knob->OnMouseWheelHorizontalHook(wheel(4)));
    EXPECT_DOUBLE_EQ(1.0, knob->GetMappedValue());
}

TEST_F(Knob, WithoutValueLooksTheValueStillWorks)
{
    RCPtr<DraggedKnob> knob = MakeKnob(0);
    ASSERT_TRUE(knob);
    EXPECT_EQ(0, knob->GetValueLookCount());
    EXPECT_EQ(128, knob->GetLinearGestureFullRange());
    QZTest::AssertionRecorder asserts;
    knob->Drag(true, 0, 0);
    knob->Move(5, 0);
    EXPECT_NEAR(5.0 / 127.0, knob->GetValue(), 1e-12);
    EXPECT_EQ(0u, asserts.Count());
}

// Overlay images in a folder of their own: the skin reader lower-cases image paths, so the folder's
// path is lower case too.
class OverlayImages
{
public:
    OverlayImages()
        : mFolder(std::filesystem::temp_directory_path() / ("qz-knob-overlays-" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(mFolder);
        // The focus ring: the left half red, the right half clear so the frame shows through.
        Write("focus.png", juce::Colours::red, juce::Rectangle<int>(0, 0, 20, 40));
        // The disabled veil: the right half blue.
        Write("disabled.png", juce::Colours::blue, juce::Rectangle<int>(20, 0, 20, 40));
    }
    ~OverlayImages()
    {
        std::error_code ignored;
        std::filesystem::remove_all(mFolder, ignored);
    }
    std::string Path(const std::string& name) const { return (mFolder / name).string(); }

private:
    void Write(const std::string& name, juce::Colour colour, juce::Rectangle<int> area) const
    {
        juce::Image image(juce::Image::ARGB, 40, 40, true);
        image.clear(area, colour);
        juce::File file(Path(name));
        file.deleteFile();
        juce::FileOutputStream stream(file);
        juce::PNGImageFormat().writeImageToStream(image, stream);
    }
    std::filesystem::path mFolder;
};

class KnobOverlays : public QZTest::ToolkitDrawing, public QZTest::SkinnedWidgets
{
protected:
    // Three grey frames, the gap, the focus overlay and the disabled overlay.
    RCPtr<DraggedKnob> MakeKnob()
    {
        mFactory->RegisterCreator(String("Test.Knob"), &QZ::CreateControlT<DraggedKnob>);
        const std::string image = "Width=\"40\" Height=\"40\" ResizeType=\"Stretch\" ImageLocX=\"0\" ImageLocY=\"0\" ImageFile=\"";
        const std::string client = "OffsetLeft=\"0\" OffsetTop=\"0\" OffsetRight=\"0\" OffsetBottom=\"0\"/>";
        const std::string resources =
            "<Colorizers><Colorizer Name=\"grey\" ColorType=\"Solid\" Color=\"0xFF808080\"/></Colorizers>"
            "<Parts><Part Name=\"fill\" Width=\"4\" Height=\"4\" ResizeType=\"Stretch\" ColorizerName=\"grey\"/>"
            "<Part Name=\"ring\" " + image + mImages.Path("focus.png") + "\"/>"
            "<Part Name=\"veil\" " + image + mImages.Path("disabled.png") + "\"/></Parts>"
            "<Looks><Look Name=\"frame\"><ClientPart Name=\"fill\" " + client + "</Look>"
            "<Look Name=\"focus\"><ClientPart Name=\"ring\" " + client + "</Look>"
            "<Look Name=\"disabled\"><ClientPart Name=\"veil\" " + client + "</Look></Looks>"
            "<LookLists><LookList Name=\"knob\" NumLooks=\"6\"><Look Name=\"frame\" Index=\"0\"/>"
            "<Look Name=\"frame\" Index=\"1\"/><Look Name=\"frame\" Index=\"2\"/>"
            "<Look Name=\"focus\" Index=\"4\"/><Look Name=\"disabled\" Index=\"5\"/></LookList></LookLists>";
        ReadSkin(QZTest::At("Test.Knob", "knob", 0, 0, 40, 40) + "<Skin Name=\"s\" LookList=\"knob\"/></SubControl>",
                 resources);
        return Make<DraggedKnob>("knob");
    }
    // The knob drawn alone: the colours at the left and the right half.
    std::pair<std::uint32_t, std::uint32_t> Drawn(DraggedKnob& knob)
    {
        RCPtr<QZ::LRenderContextInfo> context = Context(40, 40);
        QZ::RgnLight region;
        region.AddArea(QZ::RectT<double>(0, 0, 40, 40));
        std::vector<QZ::LControl*> unclipped;
        mRenderer->RenderStart(context);
        knob.Draw(mRenderer, region, unclipped, false);
        mRenderer->RenderFinish(context);
        return {Pixel(context, 10, 20), Pixel(context, 30, 20)};
    }

    OverlayImages mImages;
};

TEST_F(KnobOverlays, FocusAndDisabledImagesLieOverEveryFrame)
{
    RCPtr<DraggedKnob> knob = MakeKnob();
    ASSERT_TRUE(knob);
    ASSERT_EQ(3, knob->GetValueLookCount());
    constexpr std::uint32_t grey = 0xFF808080u, red = 0xFFFF0000u, blue = 0xFF0000FFu;
    const std::int32_t kHasFocus = QZ::LControl::kHasFocus, kEnabled = QZ::LControl::kEnabled;
    const struct
    {
        std::int32_t on, off;
        bool overlaid;
        std::pair<std::uint32_t, std::uint32_t> pixels;
    } steps[] = {
        {0, 0, false, {grey, grey}},
        {kHasFocus, 0, true, {red, grey}},     // focus: the ring over the frame
        {0, kHasFocus, false, {grey, grey}},   // focus gone: the bare frame
        {0, kEnabled, true, {grey, blue}},     // disabled: the veil
        {kEnabled, 0, false, {grey, grey}},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(std::to_string(step.on) + "/" + std::to_string(step.off));
        if (step.on != 0 || step.off != 0)
            knob->Change(step.on, step.off);
        for (std::int32_t frame = 0; frame < 3; ++frame)
            EXPECT_EQ(step.overlaid, static_cast<bool>(knob->GetLookBitmap(frame))) << "frame " << frame;
        // Every frame carries it: the value moves to another frame and the overlay stays.
        for (double value : {0.0, 1.0})
        {
            knob->SetValue(value);
            EXPECT_EQ(step.pixels, Drawn(*knob)) << "value " << value;
        }
    }
}

} // namespace
