// The panel: sibling keys, unhandled keys climbing the tree, the swallowed Tab.
#include "QZFramework/ControlBase/KeyParam.h"
#include "QZFramework/Notification/NotificationIds.h"

#include "StderrCapture.h"
#include "WidgetFixture.h"

#include <gtest/gtest.h>

namespace {

using QZ::KeyCode;
using QZ::LControl;
using QZ::LPanel;
using QZ::RCPtr;
using QZTest::N;

// Builds a key param from a virtual key and the framework's modifier flags, with a count of 1.
RCPtr<QZ::LKeyParam> Key(std::uint32_t virtualKey, std::int32_t modifiers = 0)
{
    return RCPtr<QZ::LKeyParam>(new QZ::LKeyParam(KeyCode(QZ::VirtualKey(virtualKey), modifiers), 1));
}

class PanelTest : public QZTest::WidgetTest
{
};

TEST_F(PanelTest, OnlyAPanelWithAParentListensToItsSiblings)
{
    RCPtr<LPanel> root = Make<LPanel>(N("Framework.Panel", "root", 0, 0, 200, 200,
                                         {N("Framework.Panel", "inner", 0, 0, 100, 100)}));
    RCPtr<LPanel> inner = Find<LPanel>(RCPtr<LControl>(root.Get()), "inner");
    // Inner has a parent, root, and so is registered as one of root's clients.
    EXPECT_EQ(1, root->IsClientRegistered(inner.Get())) << "the inner panel hears its parent's sibling keys";
    // The panel offers the key to its own sibling-key listeners and stores their answer.
    RCPtr<QZ::LSiblingKeyParam> offered(new QZ::LSiblingKeyParam(Key(40)->mKey, RCPtr<QZ::IControl>()));
    // Sent as a sibling-key notification on the root itself, which hands it to its listeners, here
    // the inner panel.
    root->DistributeNotification(QZ::LNotification::Create(QZ::NID_SIBLING_KEY, RCPtr<QZ::LRefCountedObject>(offered.Get())));
    EXPECT_EQ(1, offered->mResult) << "nobody below took it";
}

TEST_F(PanelTest, UnhandledKeyClimbsThroughEveryPanelOnItsPath)
{
    RCPtr<LPanel> root = Make<LPanel>(N("Framework.Panel", "root", 0, 0, 200, 200,
                                         {N("Framework.Panel", "middle", 0, 0, 100, 100,
                                            {N("Framework.Panel", "inner", 0, 0, 50, 50)})}));
    RCPtr<LPanel> inner = Find<LPanel>(RCPtr<LControl>(root.Get()), "middle/inner");
    RCPtr<QZ::LKeyParam> key = Key('K');
    // Returns 1 for an unhandled key while filling mPath on the way up.
    EXPECT_EQ(1, inner->OnUnhandledChildKey(key)) << "no global hot key is bound to it";
    // Each panel with a parent adds itself on the way up; the top one hands the key on directly.
    ASSERT_EQ(2u, key->mPath.GetCount());
    EXPECT_EQ(QZ::String("inner"), key->mPath[0]->GetName());
    EXPECT_EQ(QZ::String("middle"), key->mPath[1]->GetName());
}

TEST_F(PanelTest, KeepTabInsideSwallowsTabWithoutCtrl)
{
    RCPtr<LPanel> panel = Make<LPanel>(N("Framework.Panel", "p", 0, 0, 100, 100));
    // Left alone by default, so the Tab returns 1.
    EXPECT_EQ(1, panel->ProcessKey(Key(9))) << "off by default";
    panel->SetKeepTabInside(true);
    struct Case
    {
        std::int32_t modifiers; // the framework's modifier flags
        QZ::QZRESULT result;
    };
    // Plain and Shift Tab are swallowed with 0; Ctrl Tab passes on with 1.
    const Case cases[] = {{0, 0}, {0x8 /* Shift */, 0}, {0x1 /* Ctrl */, 1}};
    for (const Case& c : cases)
    {
        QZTest::StderrCapture capture;
        EXPECT_EQ(c.result, panel->ProcessKey(Key(9, c.modifiers))) << c.modifiers;
        // A line on stderr appears exactly when the Tab is swallowed.
        EXPECT_EQ(c.result == 0, capture.Text().find("LPanel::ProcessKey swallowed a Tab Key.") != std::string::npos);
    }
    // Keys other than Tab pass on even with the option on.
    EXPECT_EQ(1, panel->ProcessKey(Key('A')));
}

TEST_F(PanelTest, ModifierFlagsFromKeyBitsAndSides)
{
    struct Case
    {
        std::int32_t code;
        std::uint32_t side;
        std::uint32_t flags;
    };
    // kShift alone gives 0x8, and sides add bits: side 0x1 adds 0x10 and side 0x3 adds 0x30. kCtrl
    // gives 0x1 plus 0x2 with side 0x4, or plus 0x4 with side 0x8. Sides without a key bit give 0,
    // and kCtrl | kShift gives 0x9, the two flags together.
    const Case cases[] = {
        {KeyCode::kShift, 0, 0x8},          {KeyCode::kShift, 0x1, 0x18},        {KeyCode::kShift, 0x3, 0x38},
        {KeyCode::kCtrl, 0x4, 0x3},         {KeyCode::kCtrl, 0x8, 0x5},          {KeyCode::kAlt, 0x30, 0x1C0},
        {KeyCode::kCmd, 0x40, 0x600},       {KeyCode::kFifth, 0, 0x1000},        {0, 0xFF, 0},
        {KeyCode::kCtrl | KeyCode::kShift, 0, 0x9},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.flags, LPanel::ModifierFlags(c.code, c.side)) << std::hex << c.code << " " << c.side;
}

} // namespace
