// What the constructors of the further framework controls establish before the creation steps
// run: the orientation of the splitters, the step and decimals of the numeric up-down, and parts
// that stay unbound until Initialize.

#include "QZFramework/Controls/NumericUpDown.h"
#include "QZFramework/Controls/Splitter.h"
#include "QZFramework/Controls/StatusBar.h"

#include <gtest/gtest.h>

namespace {

using QZ::RCPtr;
using QZ::String;

TEST(ConstructionDefaults, SplittersFixTheirOrientation)
{
    RCPtr<QZ::LSplitterV> vertical(new QZ::LSplitterV(nullptr, String("v")));
    RCPtr<QZ::LSplitterH> horizontal(new QZ::LSplitterH(nullptr, String("h")));
    RCPtr<QZ::LSplitterBase> base(new QZ::LSplitterBase(nullptr, String("b"), 1));
    EXPECT_EQ(1, vertical->GetOrientation());
    EXPECT_EQ(0, horizontal->GetOrientation());
    EXPECT_EQ(1, base->GetOrientation());
    for (QZ::LSplitterBase* splitter : {static_cast<QZ::LSplitterBase*>(vertical.Get()),
                                        static_cast<QZ::LSplitterBase*>(horizontal.Get()), base.Get()})
    {
        EXPECT_FALSE(splitter->GetAttachedControl());
        EXPECT_STREQ(splitter == base.Get() ? "b" : splitter == vertical.Get() ? "v" : "h",
                     splitter->GetName().GetCString());
    }
}

TEST(ConstructionDefaults, NumericUpDownStepsByOneWithoutDecimals)
{
    RCPtr<QZ::LNumericUpDown> upDown(new QZ::LNumericUpDown(nullptr, String("n")));
    EXPECT_DOUBLE_EQ(1.0, upDown->GetIncrement());
    EXPECT_EQ(0, upDown->GetDecimalPlaces());
    // No part bound yet: showing a number touches nothing.
    upDown->SetValueRange(0, 0, 10);
    EXPECT_STREQ("0", upDown->FormatValue().GetCString());
}

TEST(ConstructionDefaults, StatusBarIsNoQueueBeforeInitialize)
{
    RCPtr<QZ::LStatusBar> bar(new QZ::LStatusBar(nullptr, String("s")));
    EXPECT_TRUE(bar->GetDefaultText().IsEmpty());
    // Its queue has no distributor until Initialize attaches the bar's own.
    EXPECT_EQ(QZ::kResultFailed, bar->PostStatusText(String("early")));
    EXPECT_EQ(0, bar->GetQueuedCount());
}

} // namespace
