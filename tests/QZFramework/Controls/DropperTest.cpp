// The droppers: a press starts a drag of the token itself, the end of the drag removes it.
#include "AssertionRecorder.h"
#include "WidgetFixture.h"

#include <gtest/gtest.h>

namespace {

using QZ::LControl;
using QZ::RCPtr;
using QZTest::N;

class DropperTest : public QZTest::WidgetTest
{
};

TEST_F(DropperTest, PressStartsAMoveOverDropTargetsAndTheDropRemovesTheToken)
{
    for (const char* key : {"Framework.Dropper", "Framework.FileDropper"})
    {
        RCPtr<LControl> root = Make(N("Framework.Panel", "root", 0, 0, 200, 200,
                                      {N(key, "token", 10, 10, 20, 20).Param("NOT_FOCUSABLE", "false")}));
        RCPtr<LControl> token = Find(root, "token");
        ASSERT_TRUE(token) << key;
        EXPECT_TRUE(token->IsNotFocusable()) << key;
        EXPECT_TRUE(token->IsVisible(false)) << key;

        // A press with these condition values; the drag mode, flags and threshold are then
        // compared as plain numbers.
        RCPtr<QZ::LConditionsParam> press(new QZ::LConditionsParam(0x400 | 0x800, 0x400 | 0x800 | 0x8 | 0x10, 3, 3));
        token->OnConditionsChanged(press);
        EXPECT_EQ(1, token->GetDragMode()) << key;
        EXPECT_EQ(3, token->GetDragFlags()) << key;
        EXPECT_EQ(0, token->GetDragThreshold()) << key;

        // Ending the drag hides the token and queues it for removal from root.
        token->OnDragEnd();
        EXPECT_FALSE(token->IsVisible(false)) << key;
        EXPECT_TRUE(root->IsPendingRemoval(token.Get())) << key << ": detached at the next idle tick";
    }
}

TEST_F(DropperTest, TokenStaysUnfocusableAfterASkinChange)
{
    RCPtr<LControl> token = Make(N("Framework.Dropper", "token", 0, 0, 20, 20));
    token->SetNotFocusable(false);
    // PostInitialize must set the token back to not focusable.
    token->PostInitialize();
    EXPECT_TRUE(token->IsNotFocusable());
}

} // namespace
