#pragma once
// QZ::LComboBox: the drop-down list. Its list box part "listBox" opens below or above it (where
// the items fit) and is selected from by a press, by a drag into the list and release on an item,
// or by keys; an optional text box part "textBox" shows the selected text and can be typed into,
// a validated text selecting the first item with that text. Views fill it with AddItem and read the
// selection on "NID_SELECTION_CHANGE". Looks: 0 normal, 1 focused, 2 hover, 3 hover and focused,
// 4 open, 5 open with hover, 6 disabled. Message thread only.

#include "QZFramework/Controls/DropDownControl.h"

namespace QZ {

class LListBox;
class LTextBox;

namespace ComboBoxTexts {
constexpr const char* kSourcePath = "QZFramework/Controls/ComboBox";
constexpr const char* kHeaderPath = "QZFramework/Controls/ComboBox";
constexpr int kLineNoListBox = 26;             // Initialize: no "listBox"
constexpr int kLineNoHandler = 29;             // the handler table could not be made
constexpr int kLineRegisterVisibility = 31;    // "NID_VISIBLITY_CONDITION_CHANGE" of the list
constexpr int kLineRegisterActivated = 32;     // "NID_ITEM_ACTIVATED" of the list
constexpr int kLineTextBoxUnbound = 37;        // a "textBox" that is no text box
constexpr int kLineRegisterValidating = 39;    // the text box's four registrations: 39 to 42
constexpr int kLineRegisterValidated = 40;
constexpr int kLineRegisterTextChange = 41;
constexpr int kLineRegisterFocus = 42;
constexpr int kLineOpenWithoutList = 59;       // header: IsDropDownOpen without the list
constexpr int kLineCountWithoutList = 77;      // header: SetItemCount without the list
constexpr int kLineNotValidationParams = 176;  // "NID_TEXTBOX_VALIDATED" with another payload
constexpr int kLineSelectWithoutList = 216;    // SetSelectedIndex without the list
constexpr int kLineShowWithoutList = 365;      // ShowDropDown without the list
constexpr int kLinePlacement = 425;            // the list's placement was refused
constexpr int kLineActivatedIndex = 150;       // an activated caret index outside the items
constexpr int kLineNullItem = 240;             // InsertItem with a null tag
constexpr int kLineInsertedElsewhere = 246;    // the list inserted at another index
constexpr int kLineFocusPayload = 190;         // a focus change without its conditions
constexpr const char* kListBoxName = "listBox";
constexpr const char* kTextBoxName = "textBox";
constexpr const char* kInitialSelectedIndex = "INITIAL_SELECTED_INDEX";
} // namespace ComboBoxTexts

class LComboBox : public LDropDownControl
{
public:
    LComboBox(LControl* parent, const String& name);
    ~LComboBox() override;

    QZ_NOTIFICATION_CHAIN_LEVEL(QZ::LComboBox, QZ::LDropDownControl, mCreated)

    // The list is visible (not counting ancestors); false (asserted) without it.
    bool IsDropDownOpen() override;
    // Places the list on the side where it fits and shows it with the current text's item
    // selected, or hides it. 0x80000008 (asserted) without the list.
    QZRESULT ShowDropDown(bool show) override;

    // The list box's result; a count not above the selection clears it. 0x80000008 without list.
    virtual QZRESULT SetItemCount(std::int32_t count);
    // Selects the item (-1 none); returns the selected index.
    virtual std::int32_t SetSelectedIndex(std::int32_t index);
    virtual QZRESULT UpdateLook();

    // Items: the index, or a negative result.
    QZRESULT AddItem(const String& text);
    QZRESULT InsertItem(std::int32_t index, const RCPtr<LTaggableObject>& tag);
    std::int32_t GetItemCount();
    String GetItemText(std::int32_t index);
    QZRESULT RemoveAllItems();
    std::int32_t GetSelectedIndex() const { return mSelectedIndex; }
    const RCPtr<LListBox>& GetListBox() const { return mListBoxRCPtr; }
    void SetAddValidatedText(bool on) { mAddValidatedText = on; }
    void SetExactTextMatch(bool on) { mExactTextMatch = on; }

    QZRESULT SetText(const String& text) override;
    // The whole text while it does not fit the look, else the tool tip text.
    String GetToolTipText() const override;
    void OnConditionsChanged(const RCPtr<LConditionsParam>& conditions) override;
    QZRESULT ProcessKey(const RCPtr<LKeyParam>& key) override;
    QZRESULT OnUnhandledChildKey(const RCPtr<LKeyParam>& key) override;
    QZRESULT Initialize() override;
    QZRESULT ApplyCreateParams() override;
    QZRESULT PostInitialize() override;

protected:
    RCPtr<LTextBox> FindTextBox() const;
    NotificationHandlerResultCode OnListVisibility(const RCPtr<LNotificationDistributor>& from,
                                                   const ConstRCPtr<LNotification>& notification);
    NotificationHandlerResultCode OnItemActivated(const RCPtr<LNotificationDistributor>& from,
                                                  const ConstRCPtr<LNotification>& notification);
    NotificationHandlerResultCode OnTextBoxPassOn(const RCPtr<LNotificationDistributor>& from,
                                                  const ConstRCPtr<LNotification>& notification);
    NotificationHandlerResultCode OnTextBoxValidated(const RCPtr<LNotificationDistributor>& from,
                                                     const ConstRCPtr<LNotification>& notification);
    NotificationHandlerResultCode OnTextBoxFocus(const RCPtr<LNotificationDistributor>& from,
                                                 const ConstRCPtr<LNotification>& notification);

    RCPtr<LNotificationHandler<LComboBox>> mNotificationHandlerRCPtr;
    RCPtr<LListBox> mListBoxRCPtr;
    std::int32_t mSelectedIndex = -1;
    std::int32_t mInitialSelectedIndex = 0;
    PointT<double> mPressPoint;
    bool mAddValidatedText = false;
    bool mExactTextMatch = false;
};

} // namespace QZ
