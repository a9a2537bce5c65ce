/*
 * Tests the combo slider: a field showing a value, with a drop-down panel holding a slider part,
 * both found by fixed names. Made repeats the creator's steps on a control built by hand so
 * children can be added before Initialize; Make builds the root, the combo slider and, optionally,
 * the panel and slider, then hands the root to mHost. The tests check shared values, placing and
 * closing the panel, and assertions for a wrong slider class or a missing panel.
 */
#include "QZFramework/Controls/ComboSlider.h"

#include "QZFramework/ControlBase/ValueParam.h"
#include "QZFramework/Controls/Panel.h"
#include "QZFramework/Notification/Notification.h"
#include "QZFramework/Notification/NotificationIds.h"

#include "../ControlBase/ControlFixture.h"
#include "AssertionRecorder.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using QZ::LComboSlider;
using QZ::LControl;
using QZ::RCPtr;
using QZ::String;

// Runs the creator's steps on a control made by hand, after its children were added.
template <class T>
RCPtr<T> Made(T* control, const RCPtr<QZ::LControlDescriptor>& descriptor,
              const std::function<void(T*)>& addChildren = nullptr)
{
    // held owns the control from the start, and children go in after ApplyDescriptor but before
    // Initialize, PostInitialize and SetCreated.
    RCPtr<T> held(control);
    held->ApplyDescriptor(descriptor);
    if (addChildren)
        addChildren(control);
    held->Initialize();
    held->PostInitialize();
    held->SetCreated();
    return held;
}

// A window 400 wide holding a combo slider 100 wide at x (its panel 200 wide, a plain control as
// its slider), or one without the panel.
struct ComboSliderTest : ::testing::Test
{
    RCPtr<LComboSlider> Make(double x, bool withPanel = true)
    {
        // Each Make replaces mRoot and mCombo; mPanel and mSlider are set only when withPanel is
        // true.
        mRoot = QZTest::Create(QZTest::SizedDescriptor("root", 400, 300), nullptr);
        RCPtr<QZ::LControlDescriptor> descriptor = QZTest::SizedDescriptor("combo", 100, 20);
        descriptor->mLayoutDescriptor->mPosition[0].mAbs = x;
        mCombo = Made<LComboSlider>(new LComboSlider(mRoot.Get(), String("combo")), descriptor, [&](LComboSlider* combo) {
            if (!withPanel)
                return;
            RCPtr<QZ::LControlDescriptor> panelDescriptor = QZTest::SizedDescriptor(QZ::ComboSliderTexts::kPanelName, 200, 60);
            // The panel is not clipped to the combo, so it can show beyond the combo's 20-pixel
            // height.
            panelDescriptor->mLayoutDescriptor->mPosition[1].mRel = 1.0f;
            mPanel = Made<QZ::LPanel>(new QZ::LPanel(combo, String(QZ::ComboSliderTexts::kPanelName)), panelDescriptor);
            mPanel->SetClipToParent(false);
            // QZTest::Create makes a plain control, not a slider, so every combo with a panel
            // asserts kLineNotASlider.
            mSlider = QZTest::Create(QZTest::SizedDescriptor(QZ::ComboSliderTexts::kSliderName, 180, 20), mPanel.Get());
        });
        mCombo->SetNotFocusable(false);
        mHost.Adopt(mRoot);
        return mCombo;
    }

    void Press()
    {
        mCombo->SetFocus();
        mCombo->DistributeNotification(QZ::LNotification::Create(QZ::NID_MOUSE_DOWN));
        // Unlike the combo box's Press, only one conditions change is sent here.
        mCombo->OnConditionsChanged(RCPtr<QZ::LConditionsParam>(new QZ::LConditionsParam(0x400, 0x410, 5, 5)));
    }

    QZTest::ControlTestHost mHost{400, 300};
    RCPtr<LControl> mRoot;
    RCPtr<LComboSlider> mCombo;
    RCPtr<QZ::LPanel> mPanel;
    RCPtr<LControl> mSlider;
};

TEST_F(ComboSliderTest, FieldAndSliderKeepOneValue)
{
    Make(10);
    // With no decimal places, 0.506 shows as "51" while the slider keeps 0.506; with two places,
    // 0.5061 shows as "50.61".
    mCombo->SetValueRange(0, 0, 100);
    RCPtr<QZTest::NotificationLog> log(new QZTest::NotificationLog());
    log->Listen(mCombo.Get(), {QZ::NID_VALUE_CHANGE});

    mCombo->SetValue(0.506);
    EXPECT_STREQ("51", mCombo->GetText().GetCString());
    EXPECT_DOUBLE_EQ(0.506, mSlider->GetValue());
    EXPECT_EQ(1u, log->mIds.size());

    // A drag step of the slider reaches the field and its clients; the slider's last report at
    // the end of the drag (the same value again) is passed on once more.
    mSlider->SetValue(0.25);
    EXPECT_DOUBLE_EQ(0.25, mCombo->GetValue());
    EXPECT_STREQ("25", mCombo->GetText().GetCString());
    EXPECT_EQ(2u, log->mIds.size());
    mSlider->DistributeNotification(QZ::LNotification::Create(QZ::NID_VALUE_CHANGE));
    EXPECT_EQ(3u, log->mIds.size());

    mCombo->SetDecimalPlaces(2);
    mCombo->SetValue(0.5061);
    EXPECT_STREQ("50.61", mCombo->GetText().GetCString());
    log->UnregisterForNotification(RCPtr<QZ::LNotificationDistributor>(mCombo.Get()), QZ::NID_VALUE_CHANGE);
}

TEST_F(ComboSliderTest, PressOpensThePanelInsideTheWindow)
{
    Make(300);
    EXPECT_FALSE(mCombo->IsDropDownOpen());
    Press();
    EXPECT_TRUE(mCombo->IsDropDownOpen());
    // The panel (200 wide) would end at 500: moved left to end at the window's edge.
    EXPECT_DOUBLE_EQ(200, mPanel->GetAbsoluteRect().x);
    // Losing focus closes the open panel.
    mCombo->OnFocusLost();
    EXPECT_FALSE(mCombo->IsDropDownOpen());
}

TEST_F(ComboSliderTest, ASliderPartOfAnotherClassIsReported)
{
    QZTest::AssertionRecorder asserts;
    Make(10);
    EXPECT_TRUE(asserts.Fired(QZ::ComboSliderTexts::kSourcePath, QZ::ComboSliderTexts::kLineNotASlider));
    EXPECT_FALSE(asserts.Fired(QZ::ComboSliderTexts::kSourcePath, QZ::ComboSliderTexts::kLineNoSlider));
}

TEST_F(ComboSliderTest, AMissingPanelIsReportedAndNeverUsed)
{
    QZTest::AssertionRecorder asserts;
    Make(10, false);
    EXPECT_TRUE(asserts.Fired(QZ::ComboSliderTexts::kSourcePath, QZ::ComboSliderTexts::kLineNoPanel));
    EXPECT_FALSE(mCombo->IsDropDownOpen());
    EXPECT_TRUE(asserts.Fired(QZ::ComboSliderTexts::kSourcePath, QZ::ComboSliderTexts::kLineOpenWithoutPanel));
    EXPECT_EQ(QZ::kResultFailed, mCombo->ShowDropDown(true));
    EXPECT_TRUE(asserts.Fired(QZ::ComboSliderTexts::kSourcePath, QZ::ComboSliderTexts::kLineShowWithoutPanel));
    Press();
    // The field works without a panel: 0.5 over the range up to 10 shows "5".
    mCombo->SetValueRange(0, 0, 10);
    mCombo->SetValue(0.5);
    EXPECT_STREQ("5", mCombo->GetText().GetCString());
}

} // namespace
