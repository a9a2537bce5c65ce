// The output selection panel: the outputs taken from the control tree (depth first, without the
// toggle-all button), the mask a touch and the toggle-all button leave with their one notification,
// a stored mask with extra bits, a panel without outputs and the outputs past the 32nd.
#include "Panel/UI/TestAppCommon/OutputSelectPanel.h"

#include "QZFramework/Notification/NotificationClient.h"
#include "QZFramework/Notification/NotificationIds.h"

#include "AssertionRecorder.h"
#include "GraphicsTestEnvironment.h"
#include "ViewTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using QZ::LOutputSelectPanel;
using QZ::RCPtr;
using QZ::String;

// The fills that the output looks paint. The pixel checks at the end of
// TouchesToggleAllAndAStoredMask compare against them to tell checked buttons from unchecked ones.
constexpr std::uint32_t kOutputOff = 0xFF505060u;
constexpr std::uint32_t kOutputOn = 0xFF30A040u;

// Records the panel's mask at each "NID_OUTPUT_SELECTION_CHANGED", read during the delivery.
class SelectionListener : public QZ::LNotificationClient
{
public:
    // The pointer is not owned. ShowPanel passes the panel that the fixture's mPanel holds.
    explicit SelectionListener(LOutputSelectPanel* panel)
        : mPanel(panel)
    {
    }
    QZ::NotificationHandlerResultCode ReceiveNotification(const RCPtr<QZ::LNotificationDistributor>&,
                                                          const QZ::ConstRCPtr<QZ::LNotification>&) override
    {
        // The mask is read inside the delivery. Comparing mMasks.back() with the mask afterwards
        // therefore shows that the panel had already changed its mask when it notified.
        mMasks.push_back(mPanel->GetSelectionMask());
        return 1;
    }
    LOutputSelectPanel* mPanel;
    std::vector<std::uint32_t> mMasks;
};

// A square button with the "output" looks, and its name as the LABEL text. Size defaults to 40.
QZTest::SkinControl OutputButton(const std::string& name, int x, int y, int size = 40)
{
    return QZTest::Skin("Framework.Button", name, x, y, size, size).Looks("output").Text("LABEL", name);
}

// The panel finds this button by its exact name. AMissingToggleAllButtonStopsTheCreation shows
// that creation raises an error without it.
QZTest::SkinControl ToggleAll(int x, int y)
{
    return QZTest::Skin("Framework.Button", "toggleAllOutputsButton", x, y, 60, 30).Looks("output");
}

// "panelN" with the children given, in a window of its own ("mainN").
QZTest::SkinControl OutputTree(const std::string& suffix, std::vector<QZTest::SkinControl> children)
{
    // Show and Create take the outer "mainN". ShowPanel then finds the panel being tested by the
    // inner name "panelN".
    return QZTest::Skin("Framework.Panel", "main" + suffix, 0, 0, 480, 320,
                        {QZTest::Skin("TestApp.CVOutputSelectionPanel.POM7", "panel" + suffix, 0, 0, 480, 320,
                                      std::move(children))
                             .Looks("backdrop")})
        .Looks("backdrop");
}

class OutputSelectPanelTest : public QZTest::ViewTest
{
protected:
    OutputSelectPanelTest()
    {
        // Maps the skin type used by every tree to LOutputSelectPanel, so reading the skin builds
        // the class under test.
        Register<LOutputSelectPanel>("TestApp.CVOutputSelectionPanel.POM7");
        // Output buttons: look 0 unchecked, look 7 (the checked row) green.
        std::vector<QZTest::SolidLook> output(14, QZTest::SolidLook{kOutputOff, 0, 3, 0xFFFFFFFFu});
        // Fourteen looks in total: 0 to 6 keep the off fill and 7 to 13 get the on fill.
        for (std::size_t i = 7; i < output.size(); ++i)
            output[i].fill = kOutputOn;
        // Three outputs, the second inside a group panel, the toggle-all button between them.
        std::vector<QZTest::SkinControl> many{ToggleAll(400, 280)};
        // Thirty-four outputs, two more than the mask has bits. Button i sits at x = 10 + (i % 10)
        // * 44 and y = 10 + (i / 10) * 44, so out33 lands at (142, 142).
        for (int i = 0; i < 34; ++i)
            many.push_back(OutputButton("out" + std::to_string(i), 10 + (i % 10) * 44, 10 + (i / 10) * 44));
        // Reads all five trees and both look lists at once. Every test asserts mSkinRead first and
        // prints SkinError when it is false.
        mSkinRead = ReadSkin(
            {OutputTree("Three", {OutputButton("first", 10, 10),
                                  QZTest::Skin("Framework.Panel", "group", 60, 0, 100, 60, {OutputButton("second", 10, 10)})
                                      .Looks("backdrop"),
                                  ToggleAll(200, 10), OutputButton("third", 300, 10)}),
             OutputTree("None", {ToggleAll(10, 10)}), OutputTree("Many", many),
             OutputTree("NoToggle", {OutputButton("first", 10, 10)}),
             OutputTree("ToggleNotAButton", {QZTest::Skin("Framework.Label", "toggleAllOutputsButton", 10, 10, 40, 20)})},
            QZTest::SolidLookList("output", output) + QZTest::SolidLookList("backdrop", {QZTest::SolidLook{0xFF181818u}}));
    }

    // If the panel is not found, this returns null and makes no listener. Each test asserts on the
    // result before touching mPanel or mListener.
    RCPtr<LOutputSelectPanel> ShowPanel(const std::string& suffix)
    {
        Show(("main" + suffix).c_str());
        mPanel = Find<LOutputSelectPanel>("panel" + suffix);
        if (mPanel)
        {
            // A fresh listener for each shown panel. mMasks therefore holds only the notifications
            // sent after ShowPanel.
            mListener = RCPtr<SelectionListener>(new SelectionListener(mPanel.Get()));
            mListener->RegisterForNotification(RCPtr<QZ::LNotificationDistributor>(mPanel.Get()),
                                               QZ::NID_OUTPUT_SELECTION_CHANGED);
        }
        return mPanel;
    }
    // Dereferences FindChildByName's result without a check, so the name must exist. The step loop
    // reaches "second" through "group" instead of through this helper.
    QZ::LControl& Control(const std::string& path) { return *mPanel->FindChildByName(String(path.c_str())); }
    // Index i follows the panel's own output order, which the first test shows is depth first.
    QZ::LControl& Output(std::uint32_t i) { return *mPanel->GetOutputButtons().GetAt(i); }
    // The checked state each output shows, as a bit string "101" (output 0 first).
    std::string Shown()
    {
        std::string bits;
        // One character per output. In the "Three" tree, with only the grouped output checked,
        // this gives "010".
        for (std::uint32_t i = 0; i < mPanel->GetOutputCount(); ++i)
            bits += Output(i).GetValue() != 0.0 ? '1' : '0';
        return bits;
    }

    bool mSkinRead = false;
    RCPtr<LOutputSelectPanel> mPanel;
    RCPtr<SelectionListener> mListener;
};

TEST_F(OutputSelectPanelTest, OutputsAreTheButtonsBelowThePanelDepthFirst)
{
    ASSERT_TRUE(mSkinRead) << SkinError();
    ASSERT_TRUE(ShowPanel("Three"));
    // Three outputs means the toggle-all button, though a button below the panel, is not counted.
    // "second" is found inside "group", between "first" and "third".
    ASSERT_EQ(3u, mPanel->GetOutputCount());
    const char* const names[] = {"first", "second", "third"};
    for (std::uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(names[i], std::string(Output(i).GetName().GetCString())) << i;
    // One bit per output: three outputs give 0b111.
    EXPECT_EQ(7u, mPanel->GetAllOutputsMask());
    EXPECT_EQ(0u, mPanel->GetSelectionMask());
    EXPECT_EQ("000", Shown());
    // With the mask at 0, every output is deselected.
    EXPECT_TRUE(mPanel->IsAnyOutputDeselected());
}

// Each step: a touch (or a stored mask) and the mask, the buttons and the notifications after it.
TEST_F(OutputSelectPanelTest, TouchesToggleAllAndAStoredMask)
{
    ASSERT_TRUE(mSkinRead) << SkinError();
    ASSERT_TRUE(ShowPanel("Three"));
    struct Step
    {
        const char* what; // a child path to touch, or "store"
        std::uint32_t stored;
        std::uint32_t mask;
        const char* shown;
        bool notified;
    };
    // The steps run in order, each starting from the state the previous one left. Toggle-all gives
    // 0x7 from 0x2 and from 0xF2, and 0 from 0x7. For example, after storing 0xFF, touching
    // "first" clears bit 0 together with the extra bits, giving 0x6; touching it again gives 0x7.
    const Step steps[] = {
        {"second", 0, 0x2, "010", true},
        {"toggleAllOutputsButton", 0, 0x7, "111", true},
        {"toggleAllOutputsButton", 0, 0x0, "000", true},
        {"third", 0, 0x4, "001", true},
        {"third", 0, 0x0, "000", true},
        // A stored mask keeps the bits above the outputs and tells no one.
        {"store", 0xFF, 0xFF, "111", false},
        // Deselecting clears them; selecting keeps what is there.
        {"first", 0, 0x6, "011", true},
        {"first", 0, 0x7, "111", true},
        {"store", 0xF2, 0xF2, "010", false},
        {"toggleAllOutputsButton", 0, 0x7, "111", true},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.what);
        const std::size_t before = mListener->mMasks.size();
        // SetSelectionMask sends no notification, so the "store" steps expect the listener's count
        // to stay the same.
        if (std::string(s.what) == "store")
            mPanel->SetSelectionMask(s.stored);
        else if (std::string(s.what) == "second")
            Click(*mPanel->FindChildByName(String("group"))->FindChildByName(String("second")));
        else
            Click(Control(s.what));
        EXPECT_EQ(s.mask, mPanel->GetSelectionMask());
        EXPECT_EQ(s.shown, Shown());
        // An assertion here stops the test, so mMasks.back() is never compared against an entry
        // left from an earlier step.
        ASSERT_EQ(before + (s.notified ? 1 : 0), mListener->mMasks.size()) << "one notification per touch";
        if (s.notified)
        {
            EXPECT_EQ(s.mask, mListener->mMasks.back()) << "the listener reads the new mask";
        }
    }
    // The last step left 0x7: all three outputs are selected.
    EXPECT_FALSE(mPanel->IsAnyOutputDeselected());
    const auto picture = Picture("all selected");
    // The point (3, 3) lies inside the button, where its look's fill shows.
    EXPECT_EQ(kOutputOn, PixelOf(picture, Control("third"), 3, 3));
    // A stored mask, sent with no notification, still changes what the buttons draw: "first" shows
    // the on fill and "third" the off fill.
    mPanel->SetSelectionMask(0x1);
    const auto some = Picture("first selected");
    EXPECT_EQ(kOutputOn, PixelOf(some, Control("first"), 3, 3));
    EXPECT_EQ(kOutputOff, PixelOf(some, Control("third"), 3, 3));
}

TEST_F(OutputSelectPanelTest, WithoutOutputsToggleAllLeavesNothingSelectedAndStillNotifies)
{
    ASSERT_TRUE(mSkinRead) << SkinError();
    ASSERT_TRUE(ShowPanel("None"));
    // An empty panel has an all-outputs mask of 0, so no output counts as deselected.
    EXPECT_EQ(0u, mPanel->GetOutputCount());
    EXPECT_EQ(0u, mPanel->GetAllOutputsMask());
    EXPECT_FALSE(mPanel->IsAnyOutputDeselected());
    Click(Control("toggleAllOutputsButton"));
    Click(Control("toggleAllOutputsButton"));
    // Both toggles leave the mask at 0, yet each one still sends one notification.
    EXPECT_EQ((std::vector<std::uint32_t>{0, 0}), mListener->mMasks);
}

// Only the first 32 outputs have a bit: the 33rd and 34th never show as selected and a touch on
// them changes nothing, though it still notifies; toggle-all counts only outputs with a bit.
TEST_F(OutputSelectPanelTest, OutputsPastTheThirtySecondHaveNoBit)
{
    ASSERT_TRUE(mSkinRead) << SkinError();
    ASSERT_TRUE(ShowPanel("Many"));
    ASSERT_EQ(34u, mPanel->GetOutputCount());
    // Thirty-four outputs fill only the 32 bits, so the all-outputs mask has every bit set.
    EXPECT_EQ(0xFFFFFFFFu, mPanel->GetAllOutputsMask());
    // Output 33 is the 34th. The mask stays 0, but the click still notifies once.
    Click(Output(33));
    EXPECT_EQ(0u, mPanel->GetSelectionMask());
    EXPECT_EQ(1u, mListener->mMasks.size());
    Click(Control("toggleAllOutputsButton"));
    EXPECT_EQ(0xFFFFFFFFu, mPanel->GetSelectionMask());
    // Only outputs 0 to 31 show as checked. Outputs 32 and 33 stay unchecked.
    EXPECT_EQ(std::string(32, '1') + "00", Shown());
    EXPECT_FALSE(mPanel->IsAnyOutputDeselected());
    Click(Output(32));
    EXPECT_EQ(0xFFFFFFFFu, mPanel->GetSelectionMask()) << "no bit to clear, and none above 31 spilled";
    EXPECT_EQ(std::string(32, '1') + "00", Shown());
    // Clearing bit 1 from 0xFFFFFFFF leaves 0xFFFFFFFD.
    Click(Output(1));
    EXPECT_EQ(0xFFFFFFFDu, mPanel->GetSelectionMask());
    // The first toggle, with output 1 off, selects all 32 bits. The second toggle, with all of
    // them on, clears them to 0.
    Click(Control("toggleAllOutputsButton"));
    Click(Control("toggleAllOutputsButton"));
    EXPECT_EQ(0u, mPanel->GetSelectionMask());
    // Six notifications, one for each click in this test, counting the two on outputs that have no
    // bit.
    EXPECT_EQ(6u, mListener->mMasks.size());
    Picture("34 outputs");
}

TEST_F(OutputSelectPanelTest, AMissingToggleAllButtonStopsTheCreation)
{
    ASSERT_TRUE(mSkinRead) << SkinError();
    // A label carrying the button's name raises the same error as a missing control, so the panel
    // needs that child to be a button.
    for (const char* tree : {"mainNoToggle", "mainToggleNotAButton"})
        EXPECT_EQ("Runtime Error : Null Pointer : Cannot find toggleAllOutputsButton :  : "
                  "Panel/UI/TestAppCommon/OutputSelectPanel : Line 32",
                  QZTest::RaisedText([&] { Create(tree); }))
            << tree;
}

TEST_F(OutputSelectPanelTest, AClickFromAButtonThatIsNoOutputIsAssertedAndChangesNothing)
{
    ASSERT_TRUE(mSkinRead) << SkinError();
    ASSERT_TRUE(ShowPanel("Three"));
    // A second, separately created tree, used only as the source of a toggle-all button that
    // belongs to another panel.
    const RCPtr<QZ::LControl> stranger = Create("mainNone");
    QZTest::AssertionRecorder asserts;
    // Each of the three calls gives a handler a sender that is not its own. Each one raises an
    // assertion, and together they leave the mask at 0 and send no notification.
    mPanel->OnOutputButtonClicked(RCPtr<QZ::LNotificationDistributor>(stranger->FindChildByName(String("panelNone"))
                                                                          ->FindChildByName(String("toggleAllOutputsButton"))
                                                                          .Get()),
                                  QZ::ConstRCPtr<QZ::LNotification>());
    mPanel->OnToggleAllOutputsClicked(RCPtr<QZ::LNotificationDistributor>(&Control("first")),
                                      QZ::ConstRCPtr<QZ::LNotification>());
    mPanel->OnOutputButtonClicked(RCPtr<QZ::LNotificationDistributor>(mPanel.Get()), QZ::ConstRCPtr<QZ::LNotification>());
    EXPECT_TRUE(asserts.Fired("Panel/UI/TestAppCommon/OutputSelectPanel", 85));
    EXPECT_TRUE(asserts.Fired("Panel/UI/TestAppCommon/OutputSelectPanel", 90));
    EXPECT_TRUE(asserts.Fired("Panel/UI/TestAppCommon/OutputSelectPanel", 80));
    EXPECT_EQ(0u, mPanel->GetSelectionMask());
    EXPECT_TRUE(mListener->mMasks.empty());
}

} // namespace
