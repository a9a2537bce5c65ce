/*
 * Tests for control and layout descriptors. They check that a copy takes a new name and layout but
 * shares its create parameters and sub-control records with the original. They check that sorting
 * sub-controls by layout order keeps document order among equal orders. They also check that axis
 * placement reads out one axis of position and size and refuses any axis past 1.
 */
#include "QZFramework/ControlBase/ControlDescriptor.h"

#include "AssertionRecorder.h"

#include <gtest/gtest.h>

namespace {

using QZ::LControlDescriptor;
using QZ::LLayoutDescriptor;
using QZ::RCPtr;
using QZ::String;

// Builds a class "A" child with its own layout descriptor holding the given order, and appends it
// to the parent. The returned pointer is a second holder beside the parent's list.
RCPtr<LControlDescriptor> Child(const RCPtr<LControlDescriptor>& parent, const char* name, int layoutOrder)
{
    RCPtr<LControlDescriptor> child(new LControlDescriptor(String("A"), String(name), parent.Get()));
    child->mLayoutDescriptor = new LLayoutDescriptor();
    child->mLayoutDescriptor->mLayoutOrder = layoutOrder;
    parent->mSubControls.Append(child);
    return child;
}

TEST(ControlDescriptor, CopiesShareTheirSubControlRecords)
{
    RCPtr<LControlDescriptor> row(new LControlDescriptor(String("Framework.ListBoxItem"), String("row"), nullptr));
    row->mLayoutDescriptor = new LLayoutDescriptor();
    row->mCreateParams = new QZ::LStringTable();
    RCPtr<LControlDescriptor> check = Child(row, "check", 0);
    // The copy gets a cloned layout, so moving the copy to y 20 leaves the row's own layout at 0,
    // as checked below.
    RCPtr<LLayoutDescriptor> layout = row->mLayoutDescriptor->Clone();
    layout->mPosition[1].mAbs = 20.0;
    RCPtr<LControlDescriptor> copy = LControlDescriptor::CreateCopy(row, layout, String("row1"));
    EXPECT_STREQ("row1", copy->mName.GetCString());
    EXPECT_STREQ("Framework.ListBoxItem", copy->mClassKey.GetCString());
    EXPECT_EQ(layout, copy->mLayoutDescriptor);
    EXPECT_DOUBLE_EQ(0.0, row->mLayoutDescriptor->mPosition[1].mAbs);
    EXPECT_EQ(row->mCreateParams, copy->mCreateParams);
    ASSERT_EQ(1u, copy->mSubControls.GetCount());
    // Renaming the original child shows through the copy, so the copy holds the same sub-control
    // record and not a duplicate of it.
    check->mName = "changed";
    EXPECT_STREQ("changed", copy->mSubControls[0]->mName.GetCString());
}

TEST(ControlDescriptor, SortKeepsDocumentOrderForEqualLayoutOrders)
{
    RCPtr<LControlDescriptor> parent(new LControlDescriptor(String("P"), String("p"), nullptr));
    // Worked example: the orders 3,1,2,1,3,0,1 for a to g sort to f (0), then b,d,g (1), then c
    // (2), then a,e (3), which gives "fbdgcae".
    const int orders[] = {3, 1, 2, 1, 3, 0, 1};
    const char* names[] = {"a", "b", "c", "d", "e", "f", "g"};
    for (int i = 0; i < 7; ++i)
        Child(parent, names[i], orders[i]);
    parent->SortSubControls();
    std::string order;
    for (std::uint32_t i = 0; i < parent->mSubControls.GetCount(); ++i)
        order += parent->mSubControls[i]->mName.GetCString();
    EXPECT_EQ("fbdgcae", order);
    // Child's returned pointers were dropped, so after the sort the parent's list must be the only
    // holder.
    EXPECT_EQ(1, parent->mSubControls[0]->RefCount.Get());
}

TEST(LayoutDescriptor, AxisPlacement)
{
    LLayoutDescriptor layout;
    layout.mPosition[1].mReference = LLayoutDescriptor::kPositionControl;
    layout.mPosition[1].mReferenceName = "title";
    layout.mSize[0].mAbs = 33.0;
    LLayoutDescriptor::PositionSpec position;
    LLayoutDescriptor::SizeSpec size;
    EXPECT_EQ(0, layout.GetAxisPlacement(1, position, size));
    EXPECT_STREQ("title", position.mReferenceName.GetCString());
    // Axis 1 was given no size, and the test expects it to read back as 40.
    EXPECT_DOUBLE_EQ(40.0, size.mAbs);
    EXPECT_EQ(0, layout.GetAxisPlacement(0, position, size));
    EXPECT_DOUBLE_EQ(33.0, size.mAbs);
    QZTest::AssertionRecorder asserts;
    // For axis 2 the call answers invalid argument, fires the bad-axis assertion, and leaves the
    // outputs as the previous call filled them (33).
    EXPECT_EQ(QZ::kResultInvalidArgument, layout.GetAxisPlacement(2, position, size));
    EXPECT_TRUE(asserts.Fired(QZ::ControlDescriptorTexts::kSourcePath, QZ::ControlDescriptorTexts::kLineBadAxis));
    EXPECT_DOUBLE_EQ(33.0, size.mAbs);
}

} // namespace
