#pragma once
// QZ::LListBoxItem: one row of a list box. The list box stamps a few of them from its template
// item and binds each to whichever item currently stands at its place; the row only shows what it
// is given (a text, a value of 1 for a selected item, a highlight, a blank state, its enabled
// state) and picks one of fourteen looks from that and from its pointer conditions:
//   0 normal, 1 hover, 2 pressed, 3 to 5 the same highlighted, 6 disabled,
//   7 to 12 the selected forms of 0 to 5, 13 blank, or disabled and selected.
// The checked-list-box, menu and tree-view rows derive from it. Message thread only.

#include "QZFramework/ControlBase/Control.h"
#include "QZFramework/ObjectBase/TaggableObject.h"

#include <cstdint>

namespace QZ {

namespace ListBoxItemTexts {
constexpr const char* kSourcePath = "QZFramework/Controls/ListBoxItem";
constexpr int kLineCaptureWithoutParent = 48;        // forward capture set, no parent to capture
constexpr int kLineForwardCaptureWithoutParent = 66; // SetForwardCapture on a row without parent
} // namespace ListBoxItemTexts

class LListBoxItem : public LControl
{
public:
    // The state of one list item, kept by value in the list box's vector; all zero by default.
    struct ListItemState
    {
        RCPtr<LTaggableObject> mData; // its ToString is the item text; null gives the empty text
        double mValue = 0.0;          // selected when at least 0.5
        bool mAlternate = false;      // the row shows its highlighted look set
        bool mSeparator = false;      // the row shows no text and the blank look
        bool mHidden = false;         // the item takes no row

        bool IsSelected() const { return mValue >= 0.5; }
        // The item text; empty without data.
        String GetText() const;
    };

    // Look indices a skin gives a row, in this order.
    enum Look : std::int32_t
    {
        kLookNormal = 0,
        kLookHover = 1,
        kLookPressed = 2,
        kLookHighlightOffset = 3,
        kLookDisabled = 6,
        kLookSelectedOffset = 7,
        kLookBlank = 13,
    };

    LListBoxItem(LControl* parent, const String& name);
    ~LListBoxItem() override;

    // The look for the present state (see LookIndexFor).
    virtual std::int32_t ComputeLookIndex();
    // The look table itself: `conditions` are the row's condition bits, `over` whether the pointer
    // is directly over the row or its hover is forced from outside.
    static std::int32_t LookIndexFor(std::int32_t conditions, bool over, bool on, bool highlighted, bool blank);

    // Selects the computed look exclusively and repaints the row.
    void UpdateLook();
    // Nothing when unchanged; setting it clears the text (binding a new item brings a new text).
    void SetBlank(bool blank);
    bool IsBlank() const { return mBlank; }
    // Nothing when unchanged; moves every look three places up.
    void SetHighlighted(bool highlighted);
    bool IsHighlighted() const { return mHighlighted; }
    // A press on the row then makes the parent list box capture the pointer (drop-down lists and
    // menus). A row without parent asserts; the flag is stored all the same.
    void SetForwardCapture(bool forward);
    bool GetForwardCapture() const { return mForwardCapture; }
    // The list box carried the press being handled over to the row that now shows the pressed
    // item: the capture this row would begin once the press's notification returns is not taken.
    void DeclinePressCapture() { mDeclinePressCapture = true; }

    // With forward capture the parent list box captures the pointer (the point moved into its
    // coordinates) and its answer is returned; otherwise the row captures it itself.
    QZRESULT BeginMouseCapture(std::int32_t button, const PointT<double>& point) override;
    void OnValueChanged() override;
    void OnConditionsChanged(const RCPtr<LConditionsParam>& conditions) override;
    // Rows never take the keyboard focus: it stays on the list box.
    QZRESULT PostInitialize() override;
    // A row whose text is cut off offers the whole text as its tool tip; otherwise its own tool
    // tip text (empty for stamped rows, which then show their list box's).
    String GetToolTipText() const override;

private:
    bool mHighlighted = false;
    bool mForwardCapture = false;
    bool mBlank = false;
    bool mDeclinePressCapture = false;
};

} // namespace QZ
