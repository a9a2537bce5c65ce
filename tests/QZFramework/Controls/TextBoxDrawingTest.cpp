// The text box drawn: the selection's look covers only the selected characters (cut at the text
// area's edges when the text is scrolled), the hint's look only the hint, and the base look the
// rest; without a selection or hint the base look covers everything again.
#include "QZFramework/Controls/TextBox.h"

#include "QZFramework/Utilities/Graphics/RgnLight.h"

#include "../ControlBase/ControlFixture.h"
#include "../Renderer/JUCE/ToolkitDrawingFixture.h"
#include "TextLookFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using QZ::LTextBox;
using QZ::RCPtr;
using QZ::RectT;
using QZ::String;

constexpr std::uint32_t kFocused = 0xFF0000C0u;   // look 3
constexpr std::uint32_t kSelection = 0xFFC00000u; // look 10
constexpr std::uint32_t kHintBase = 0xFF00C000u;  // look 2
constexpr std::uint32_t kHint = 0xFFC0C000u;      // look 9
constexpr std::uint32_t kOther = 0xFF404040u;     // every other look

// Twelve solid looks whose text box is inset 5 pixels left and right. Their text is laid out but
// not drawn (no foreground), so every pixel shows which look covers it.
std::vector<RCPtr<QZ::LLookDescriptor>> ColouredTextLooks()
{
    std::vector<RCPtr<QZ::LLookDescriptor>> looks;
    for (int i = 0; i < 12; ++i)
    {
        const std::uint32_t argb = i == LTextBox::kLookFocused     ? kFocused
                                   : i == LTextBox::kLookSelection ? kSelection
                                   : i == LTextBox::kLookHint      ? kHintBase
                                   : i == LTextBox::kLookHintText  ? kHint
                                                                   : kOther;
        RCPtr<QZ::LLookDescriptor> look(new QZ::LLookDescriptor(String(std::to_string(i).c_str())));
        look->mClientPart = RCPtr<QZ::LDockedPart>(
            new QZ::LDockedPart(QZTest::SolidPart(QZ::Color::FromARGB(argb)), 0, 0, 0, 0, 0, false, 0, false, 0));
        QZTest::GiveTextBox(*look);
        looks.push_back(look);
    }
    return looks;
}

class TextBoxDrawing : public QZTest::ToolkitDrawing
{
protected:
    RCPtr<LTextBox> Make(double width, const char* hint = nullptr)
    {
        RCPtr<QZ::LControlDescriptor> descriptor = QZTest::SizedDescriptor("text", width, 20, ColouredTextLooks());
        if (hint != nullptr)
            descriptor->mCreateParams = QZ::LStringTable::Create({{String("LABEL"), String(hint)}});
        RCPtr<QZ::IControl> made;
        QZ::CreateControlT<LTextBox>(made, nullptr, descriptor);
        RCPtr<LTextBox> box(dynamic_cast<LTextBox*>(made.Get()));
        box->SetNotFocusable(false);
        mHost.Adopt(RCPtr<QZ::LControl>(box.Get()));
        return box;
    }

    RCPtr<QZ::LRenderContextInfo> DrawBox(LTextBox& box)
    {
        const int width = static_cast<int>(box.GetRect().width);
        RCPtr<QZ::LRenderContextInfo> context = Context(width, 20);
        QZ::RgnLight region;
        region.AddArea(RectT<double>(0, 0, width, 20));
        std::vector<QZ::LControl*> unclipped;
        mRenderer->RenderStart(context);
        box.Draw(mRenderer, region, unclipped, false);
        mRenderer->RenderFinish(context);
        return context;
    }

    // The middle row of a rectangle's pixel column at x.
    static int MiddleRow(const RectT<double>& r) { return static_cast<int>(r.y + r.height / 2); }

    QZTest::ControlTestHost mHost{400, 50};
};

TEST_F(TextBoxDrawing, TheSelectionLookCoversOnlyTheSelectedCharacters)
{
    const RCPtr<LTextBox> box = Make(150);
    box->SetFocus();
    box->SetText(String("WWWWWW"));
    box->SetSelection(1, 2);
    const RectT<double> first = box->GetCharacterRect(1);
    const RectT<double> last = box->GetCharacterRect(2);
    const RectT<double> after = box->GetCharacterRect(4);
    ASSERT_GT(first.width, 4.0);
    const int y = MiddleRow(first);
    RCPtr<QZ::LRenderContextInfo> context = DrawBox(*box);
    EXPECT_EQ(kSelection, Pixel(context, static_cast<int>(first.x) + 1, y));
    EXPECT_EQ(kSelection, Pixel(context, static_cast<int>(last.x + last.width) - 1, y));
    EXPECT_EQ(kFocused, Pixel(context, static_cast<int>(first.x) - 2, y)) << "before the selection";
    EXPECT_EQ(kFocused, Pixel(context, static_cast<int>(after.x) + 2, y)) << "after the selection";
    EXPECT_EQ(kFocused, Pixel(context, 145, y)) << "the empty rest of the box";

    // Without a selection the focused look covers everything again.
    box->ClearSelection();
    context = DrawBox(*box);
    EXPECT_EQ(kFocused, Pixel(context, static_cast<int>(first.x) + 1, y));
}

// A scrolled text's selection reaching out of view shows only inside the text area: not in the
// 5-pixel margins of the box.
TEST_F(TextBoxDrawing, AScrolledSelectionIsCutAtTheTextArea)
{
    const RCPtr<LTextBox> box = Make(60);
    box->SetAutoScroll(0, true);
    box->SetFocus();
    box->SetText(String("WWWWWWWWWWWW"));
    box->GetEditModel().SetCaretPosition(12, false);
    ASSERT_GT(box->GetScrollOffset().x, 0.0);
    box->SetSelection(0, 11);
    const RectT<double> last = box->GetCharacterRect(11);
    const int y = MiddleRow(last);
    // The first character is scrolled out on the left, the last ends inside the text area.
    const int lastRight = static_cast<int>(last.x + last.width - box->GetScrollOffset().x);
    ASSERT_LT(lastRight, 55);
    RCPtr<QZ::LRenderContextInfo> context = DrawBox(*box);
    EXPECT_EQ(kSelection, Pixel(context, 5, y));
    EXPECT_EQ(kSelection, Pixel(context, lastRight - 2, y));
    EXPECT_EQ(kFocused, Pixel(context, 2, y)) << "left margin";
    EXPECT_EQ(kFocused, Pixel(context, 57, y)) << "right margin";
}

TEST_F(TextBoxDrawing, TheHintLookCoversOnlyTheHintWhileEmptyAndUnfocused)
{
    const RCPtr<LTextBox> box = Make(150, "Serial");
    box->UpdateLooks();
    const RectT<double> hint = box->GetHintRect();
    ASSERT_GT(hint.width, 10.0);
    ASSERT_LT(hint.x + hint.width, 140.0);
    const int y = MiddleRow(hint);
    RCPtr<QZ::LRenderContextInfo> context = DrawBox(*box);
    EXPECT_EQ(kHint, Pixel(context, static_cast<int>(hint.x) + 2, y));
    EXPECT_EQ(kHintBase, Pixel(context, static_cast<int>(hint.x + hint.width) + 2, y)) << "right of the hint";
    EXPECT_EQ(kHintBase, Pixel(context, 145, y));

    // Typed text hides the hint and its look.
    box->SetText(String("1"));
    box->UpdateLooks();
    context = DrawBox(*box);
    EXPECT_EQ(kOther, Pixel(context, static_cast<int>(hint.x) + 2, y));
}

} // namespace
