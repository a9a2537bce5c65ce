/*
 * Checks how menu descriptors are built from key/value pairs and then edited, cloned, refreshed
 * and released. A key "n.id" adds top-level item n with command id, and "n.Name." adds an item
 * that opens the list Name. A key "Name.n.id" adds item n to that list. An id of "-" makes a
 * separator, and a value "label|status" splits into a label and a status text. Outline flattens a
 * menu into one string so each test compares a whole tree at once, and AssertionRecorder checks
 * which MenuDescriptorTexts location asserted.
 */
#include "QZFramework/Controls/MenuDescriptor.h"

#include "AssertionRecorder.h"
#include "MenuPairs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using QZ::LMenuDescriptor;
using QZ::LMenuItemDescriptor;
using QZ::MenuItemState;
using QZ::RCPtr;
using QZ::String;
using QZTest::AssertionRecorder;

using QZTest::Pairs;

// The menu as "label[id]{status}" items, sub-menus in brackets, separators as "-".
std::string Outline(const LMenuDescriptor& menu)
{
    std::string text;
    for (std::uint32_t i = 0; i < menu.GetItemCount(); ++i)
    {
        const RCPtr<LMenuItemDescriptor> item = menu.GetItem(i);
        if (i != 0)
            text += ", ";
        // A separator prints only "-", with no label, id or status.
        if (item->mSeparator)
        {
            text += "-";
            continue;
        }
        text += std::string(item->mLabel.GetCString()) + "[" + item->mCommandId.GetCString() + "]";
        if (!item->mStatusText.IsEmpty())
            text += std::string("{") + item->mStatusText.GetCString() + "}";
        // An item with children is handed back to Outline, so sub-menus nest in parentheses to any
        // depth.
        if (item->HasItems())
            text += " (" + Outline(*item) + ")";
    }
    return text;
}

TEST(MenuDescriptorTest, PairsBuildItemsSeparatorsAndSubMenus)
{
    AssertionRecorder asserts;
    const RCPtr<LMenuDescriptor> menu = LMenuDescriptor::BuildFromPairs(Pairs({
        {"0.open", "Open|Opens a file"},
        {"1.-", ""},
        {"2.Recent.", "Recent files"},
        {"Recent.0.a", "First"},
        {"Recent.1.b", "Second"},
    }));
    ASSERT_TRUE(menu);
    // "2.Recent." gives an item with an empty command id whose children come from the Recent.*
    // keys.
    EXPECT_EQ("Open[open]{Opens a file}, -, Recent files[] (First[a], Second[b])", Outline(*menu));
    // A sub-item's parent is the Recent item, and that item's parent is the menu itself.
    EXPECT_EQ(menu.Get(), menu->GetItem(2)->GetItem(0)->GetParent()->GetParent());
    // Describe lists the recorded assertions in the failure message.
    EXPECT_EQ(0u, asserts.Count()) << QZTest::Describe(asserts.Records());
}

TEST(MenuDescriptorTest, PairsOutOfSequenceOrBadKeysAreSkipped)
{
    struct Case
    {
        const char* name;
        std::vector<LMenuDescriptor::Pair> pairs;
        std::string outline;
        // The assertion location that must fire for the case.
        int line;
    };
    // Each case keeps what it can: a key out of sequence is skipped and the rest still build. In
    // the first case "1.x" comes before "0.y" and is dropped, while "1.z" after it is kept. A list
    // that opens itself drops that item, so S shows no children.
    const std::vector<Case> cases = {
        {"top level out of order, later ones accepted", Pairs({{"1.x", "X"}, {"0.y", "Y"}, {"1.z", "Z"}}),
         "Y[y], Z[z]", QZ::MenuDescriptorTexts::kLineTopLevelOrder},
        {"sub-menu out of order", Pairs({{"0.S.", "S"}, {"S.1.b", "B"}, {"S.0.a", "A"}}), "S[] (A[a])",
         QZ::MenuDescriptorTexts::kLineSubMenuOrder},
        {"sub-menu list without pairs", Pairs({{"0.a", "A"}, {"1.Missing.", "M"}}), "A[a]",
         QZ::MenuDescriptorTexts::kLineMissingSubMenu},
        {"key without a point", Pairs({{"0", "A"}, {"0.a", "A"}}), "A[a]", QZ::MenuDescriptorTexts::kLineShortKey},
        {"empty list name", Pairs({{".0.x", "X"}, {"0.a", "A"}}), "A[a]", QZ::MenuDescriptorTexts::kLineEmptyListName},
        {"sub-menu key without id", Pairs({{"0.S.", "S"}, {"S.0", "A"}}), "S[] (A[])", QZ::MenuDescriptorTexts::kLineNoSubMenuId},
        {"a list that opens itself", Pairs({{"0.S.", "S"}, {"S.0.S.", "Again"}}), "S[]",
         QZ::MenuDescriptorTexts::kLineMissingSubMenu},
    };
    for (const Case& c : cases)
    {
        // A fresh recorder for each case, so each case sees only its own assertions.
        AssertionRecorder asserts;
        const RCPtr<LMenuDescriptor> menu = LMenuDescriptor::BuildFromPairs(c.pairs);
        ASSERT_TRUE(menu) << c.name;
        EXPECT_EQ(c.outline, Outline(*menu)) << c.name;
        EXPECT_TRUE(asserts.Fired(QZ::MenuDescriptorTexts::kSourcePath, c.line)) << c.name << ": " << QZTest::Describe(asserts.Records());
    }
}

TEST(MenuDescriptorTest, PairsThatBuildNothingGiveNoDescriptor)
{
    AssertionRecorder asserts;
    // Without an item 0, "1.x" is skipped, nothing is built and the answer is null.
    EXPECT_FALSE(LMenuDescriptor::BuildFromPairs(Pairs({{"1.x", "X"}})));
    EXPECT_TRUE(asserts.Fired(QZ::MenuDescriptorTexts::kSourcePath, QZ::MenuDescriptorTexts::kLineNothingBuilt));
}

TEST(MenuDescriptorTest, SetItemStateKeepsFlagsThatDoNotApply)
{
    RCPtr<LMenuDescriptor> menu(new LMenuDescriptor());
    menu->AddTextItem(String("Cut"), String("NID_EDIT_CUT_REQ"), true, false);
    // The separator goes in at index 1, between Cut and More.
    menu->InsertSeparator(1);
    menu->AddTextItem(String("More"), String(), true, false);
    // Adding a child turns More into a sub-menu item.
    menu->GetItem(2)->AddTextItem(String("Sub"), String("sub"), true, false);

    struct Case
    {
        const char* name;
        std::uint32_t index;
        MenuItemState state;
        QZ::QZRESULT result;
        bool enabled;
        bool checked;
        const char* label;
        int line; // 0: no assertion
    };
    // The cases run in order on the same menu, so "plain item takes all" starts from the state the
    // first case left. Matching values answer 1 and a real change answers 0. A separator stays
    // enabled and a sub-menu item stays unchecked, each with an assertion, while the rest of the
    // state is taken.
    const std::vector<Case> cases = {
        {"same values", 0, {true, false, String("Cut")}, 1, true, false, "Cut", 0},
        {"plain item takes all", 0, {false, true, String("Cut!")}, 0, false, true, "Cut!", 0},
        {"separator stays enabled, label replaced", 1, {false, false, String()}, 0, true, false, "",
         QZ::MenuDescriptorTexts::kLineSeparatorEnabled},
        {"sub-menu item stays unchecked", 2, {true, true, String("More")}, 0, true, false, "More",
         QZ::MenuDescriptorTexts::kLineCheckedRefused},
        {"bad index", 3, {true, true, String("x")}, QZ::kResultInvalidArgument, false, false, "", 0},
    };
    for (const Case& c : cases)
    {
        AssertionRecorder asserts;
        EXPECT_EQ(c.result, menu->SetItemState(c.index, c.state)) << c.name;
        MenuItemState read;
        // The state is read back after every set, whatever the set answered.
        menu->GetItemState(c.index, read);
        EXPECT_EQ(c.enabled, read.mEnabled) << c.name;
        EXPECT_EQ(c.checked, read.mChecked) << c.name;
        EXPECT_STREQ(c.label, read.mLabel.GetCString()) << c.name;
        // A case with no expected assertion must raise none at all.
        if (c.line != 0)
            EXPECT_TRUE(asserts.Fired(QZ::MenuDescriptorTexts::kSourcePath, c.line)) << c.name;
        else
            EXPECT_EQ(0u, asserts.Count()) << c.name;
    }
}

TEST(MenuDescriptorTest, CloneIsDeepAndIndependent)
{
    const RCPtr<LMenuDescriptor> source = LMenuDescriptor::BuildFromPairs(
        Pairs({{"0.a", "A|status"}, {"1.S.", "S"}, {"S.0.b", "B"}}));
    // The hot key text is set after building, so the check below shows that Clone copies fields
    // the pairs never set.
    source->GetItem(0)->mHotKeyText = String("Ctrl+A");
    const RCPtr<LMenuDescriptor> copy = source->Clone();
    EXPECT_EQ(Outline(*source), Outline(*copy));
    EXPECT_STREQ("Ctrl+A", copy->GetItem(0)->mHotKeyText.GetCString());
    // The copy's sub-items are new objects, not shared with the source.
    EXPECT_NE(source->GetItem(1)->GetItem(0).Get(), copy->GetItem(1)->GetItem(0).Get());
    // The copy's parent links point into the copy, and its top level has no parent.
    EXPECT_EQ(copy->GetItem(1).Get(), copy->GetItem(1)->GetItem(0)->GetParent());
    EXPECT_EQ(nullptr, copy->GetParent());

    // Editing the copy at both levels leaves the source's outline unchanged.
    copy->GetItem(1)->GetItem(0)->mLabel = String("changed");
    copy->GetItem(0)->mLabel = String("changed too");
    EXPECT_EQ("A[a]{status}, S[] (B[b])", Outline(*source));
}

TEST(MenuDescriptorTest, UpdateItemStatesAsksAboutPlainItemsFromTheLast)
{
    const RCPtr<LMenuDescriptor> menu = LMenuDescriptor::BuildFromPairs(
        Pairs({{"0.copy", "Copy"}, {"1.-", ""}, {"2.S.", "S"}, {"3.paste", "Paste"}, {"S.0.x", "X"}}));
    // An empty query is refused.
    EXPECT_EQ(QZ::kResultInvalidArgument, menu->UpdateItemStates(LMenuDescriptor::CommandStateQuery()));

    std::vector<std::string> asked;
    // The query receives the asking menu, the item index, its command and the state to update.
    // Answering 0 applies the changed state.
    menu->UpdateItemStates([&](const RCPtr<LMenuDescriptor>& asking, std::int32_t index, const String& command,
                               MenuItemState& state) -> QZ::QZRESULT {
        EXPECT_EQ(menu.Get(), asking.Get());
        asked.push_back(std::to_string(index) + command.GetCString());
        if (command == "paste")
            return 1; // unknown command: the state stays
        state.mEnabled = false;
        state.mChecked = true;
        return 0;
    });
    // Plain items are asked from the last to the first, and the separator and the sub-menu item
    // are skipped.
    EXPECT_EQ((std::vector<std::string>{"3paste", "0copy"}), asked);
    MenuItemState state;
    menu->GetItemState(0, state);
    EXPECT_FALSE(state.mEnabled);
    EXPECT_TRUE(state.mChecked);
    menu->GetItemState(3, state);
    // paste answered 1, so its state stayed enabled.
    EXPECT_TRUE(state.mEnabled);
}

TEST(MenuDescriptorTest, ParentLinksNeitherLeakNorKeepParentsAlive)
{
    // A parent held only by its children's links is freed with them.
    RCPtr<LMenuItemDescriptor> keptChild;
    {
        // menu is the only strong reference to this tree, and it goes out of scope at the closing
        // brace.
        const RCPtr<LMenuDescriptor> menu = LMenuDescriptor::BuildFromPairs(Pairs({{"0.S.", "S"}, {"S.0.a", "A"}}));
        keptChild = menu->GetItem(0)->GetItem(0);
        // The one contained reference comes from item S, the menu's only child.
        EXPECT_EQ(1, menu->ContainedRefCount.Get());
    }
    // The menu went, and emptied itself on the way, so the kept item has no parent left.
    EXPECT_EQ(nullptr, keptChild->GetParent());
    // Only keptChild holds the child now.
    EXPECT_EQ(1, keptChild->RefCount.Get());

    RCPtr<LMenuDescriptor> menu(new LMenuDescriptor());
    menu->AddTextItem(String("a"), String("a"), true, false);
    const RCPtr<LMenuItemDescriptor> item = menu->GetItem(0);
    AssertionRecorder asserts;
    // Index 1 is past the single item, so it is refused with an assertion.
    EXPECT_EQ(QZ::kResultInvalidArgument, menu->RemoveItem(1));
    EXPECT_TRUE(asserts.Fired(QZ::MenuDescriptorTexts::kSourcePath, QZ::MenuDescriptorTexts::kLineRemoveIndex));
    EXPECT_EQ(QZ::kResultOk, menu->RemoveItem(0));
    // Removal clears the item's parent link, and the menu's contained count drops to 0.
    EXPECT_EQ(nullptr, item->GetParent());
    EXPECT_EQ(0, menu->ContainedRefCount.Get());
}

} // namespace
