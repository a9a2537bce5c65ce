#pragma once
// The text box: the editable one-line text field that the serial-number and MAC pages, the numeric
// up-down and the combo box type into.
//
// QZ::TextEditModel holds what editing means apart from drawing: the caret, the selection and its
// anchor, the key table, the character filter, the maximum length and the caret's blink phase.
// It works on the text its host keeps and tells the host about each step (the text box is its host
// and turns the steps into layout, looks, repaints and notifications).
// QZ::LTextValidationParams is the payload of the validation handshake ("NID_TEXTBOX_VALIDATING",
// "NID_TEXTBOX_VALIDATED"): handlers read the old text, may replace the new one or reject it.
//
// Message thread only.

#include "QZFramework/Application/ClipBoard.h"
#include "QZFramework/ControlBase/Control.h"
#include "QZFramework/Controls/MenuDescriptor.h"
#include "QZFramework/Controls/ScrollView.h"
#include "QZFramework/ObjectBase/RefCountedObject.h"
#include "QZFramework/ObjectBase/Result.h"
#include "QZFramework/System/KeyUtils.h"
#include "QZFramework/Utilities/Storage/StringT.h"

#include <bitset>
#include <cstdint>
#include <string>

namespace QZ {

class LFont;
class LFontText;

namespace TextBoxTexts {
constexpr const char* kSourcePath = "QZFramework/Controls/TextBox";
constexpr int kLineBaseInitialize = 118;  // the base's Initialize failed
constexpr int kLineNoTextLook = 121;      // no look 0, or look 0 without a text part
constexpr int kLineNoHintLook = 160;      // a hint text without look 9
constexpr int kLineHitTestRange = 702;    // a hit test gave an index outside the text
constexpr int kLineCharacterIndex = 745;  // a character rectangle outside the text
constexpr int kLineEditCode = 880;        // an edit command code other than 0 to 3
constexpr int kLineMenuString = 930;      // a context-menu label missing from the string table
constexpr int kLineAutoScrollAxis = 960;  // SetAutoScroll with an axis other than 0 and 1
// The cursor over the box and the keys of the context menu's labels.
constexpr const char* kIBeamCursor = "UI_CURSOR_IBEAM";
constexpr const char* kMenuLabelKeys[] = {"EDIT_CUT", "EDIT_COPY", "EDIT_PASTE", "EDIT_DELETE"};
// The font the box measures with while the application has none (tests without a skin).
constexpr const char* kFallbackFontName = "Sans";
constexpr float kFallbackFontSize = 12.0f;
} // namespace TextBoxTexts

// Payload of both validation notifications. A handler may change mNewText (the box then shows it)
// or clear mValid to reject the text.
class LTextValidationParams : public virtual LRefCountedObject
{
public:
    LTextValidationParams(const String& newText, const String& oldText)
        : mNewText(newText)
        , mOldText(oldText)
    {
    }

    // Reads the old text as a decimal integer (leading white space and a sign allowed, reading
    // stops at the first non-digit, 0 without digits) and limits it to [minimum, maximum]. With
    // correct, the new text becomes that number ("%d") and the parameter is valid; without, it is
    // valid exactly when the number's text equals the old text.
    void LimitInteger(std::int32_t minimum, std::int32_t maximum, bool correct);

    String mNewText;
    String mOldText;
    bool mValid = true;
};

// What the edit model asks of, and tells to, the control that shows it.
class ITextEditHost
{
public:
    virtual ~ITextEditHost() = default;
    // The text being edited.
    virtual const String& GetEditText() const = 0;
    // Stores a new text; 1 (and nothing else happens) when it equals the present one.
    virtual QZRESULT StoreEditText(const String& text) = 0;
    // After a new text is stored, before the selection and caret follow it (the text's extent).
    virtual void OnEditTextStored() {}
    // After a text change is complete (caret scrolling, hint, the change notification).
    virtual void OnEditTextChanged() {}
    // After the caret moved (its rectangle, scrolling it into view, a repaint).
    virtual void OnCaretMoved() {}
    // After the selection's start or length changed (looks).
    virtual void OnSelectionChanged() {}
    // Runs the validation handshake; the valid flag.
    virtual bool ValidateEditText() { return true; }
    // The application clock in seconds, for the caret's blink.
    virtual double GetEditTime() const { return 0.0; }
};

class TextEditModel
{
public:
    // The caret shows this long after every move, then blinks off and on.
    static constexpr double kCaretShownSeconds = 0.5;
    static constexpr double kCaretHiddenSeconds = 0.3;

    explicit TextEditModel(ITextEditHost& host)
        : mHost(host)
    {
    }

    // --- text ---
    // Stores the text; on a change: modified, selection cleared, the caret to 0 (forced) with
    // moveCaret, otherwise kept inside the new text. 1 when the text did not change, else 0.
    QZRESULT SetTextAndNotify(const String& text, bool moveCaret);
    const String& GetText() const { return mHost.GetEditText(); }
    std::int32_t GetLength() const { return static_cast<std::int32_t>(GetText().GetLength()); }
    // n > 0 cuts a longer text to n characters and puts the caret at its end.
    void SetMaxLength(std::int32_t n);
    std::int32_t GetMaxLength() const { return mMaxLength; }

    // --- caret and selection ---
    // 0x80000003 outside [0, length]; 1 when the caret was there already, else 0.
    QZRESULT SetCaretPosition(std::int32_t index, bool force);
    std::int32_t GetCaret() const { return mCaret; }
    // first -1 clears, (0, -1) selects all, else both inside the text select between them.
    void SetSelection(std::int32_t first, std::int32_t last);
    void ClearSelection() { SetSelection(-1, -1); }
    void SetSelectionRange(std::int32_t start, std::int32_t count, std::int32_t anchor);
    // Selects from the anchor to index and moves the caret there.
    void ExtendSelection(std::int32_t index);
    void GetSelection(std::int32_t& first, std::int32_t& last) const;
    bool HasSelection() const { return mSelectionLength > 0; }
    std::int32_t GetSelectionStart() const { return mSelectionStart; }
    std::int32_t GetSelectionLength() const { return mSelectionLength; }
    std::int32_t GetAnchor() const { return mAnchor; }
    String GetSelectedText() const;

    // --- editing ---
    void DeleteSelection();
    // 1 when read-only or nothing changed, else 0 with the caret at index.
    QZRESULT DeleteRange(std::int32_t index, std::int32_t count);
    QZRESULT DeleteToEnd(std::int32_t index) { return DeleteRange(index, GetLength() - index); }
    // 0x80000008 without a selection or past the maximum length.
    QZRESULT ReplaceSelection(const String& text);
    // 1 when read-only or nothing changed, else 0 with the caret behind the character.
    QZRESULT InsertCharacter(char character);
    // Whether the filter and the printable test let the character be typed.
    bool AcceptsCharacter(std::uint32_t character) const;
    // The character filter: with filterOnly, only its characters may be typed, without, they may
    // not; an empty filter lets every printable character through.
    void SetFilter(const String& filter, bool filterOnly);
    const String& GetFilter() const { return mFilter; }
    bool GetFilterMode() const { return mFilterOnly; }

    // Edit commands (LClipboard's codes: delete, cut, copy, paste). The clipboard's text is passed in (null: the clipboard holds no text); copy and
    // cut hand the selected text out through copied.
    bool CanPerformEdit(std::int32_t code, const String* clipboardText) const;
    QZRESULT PerformEdit(std::int32_t code, const String* clipboardText, String& copied);

    // --- keys and pointer ---
    // The key table: 0 handled, 1 not handled (Enter: the valid flag).
    std::int32_t ProcessKey(const KeyCode& key);
    // A left press at the text index, with or without Shift.
    void PressAt(std::int32_t index, bool shift);
    // A double click (or Ctrl click): the word under the caret.
    void SelectWordAtCaret();
    std::int32_t PreviousWordStart(std::int32_t from) const;
    std::int32_t NextWordStart(std::int32_t from) const;

    // --- caret blink ---
    // Shows the caret and starts a new shown phase.
    void RestartBlink();
    void HideCaret() { mCaretShown = false; }
    // Flips the phase when its time has come; true when it flipped.
    bool StepBlink(double now);
    bool IsCaretShown() const { return mCaretShown; }
    double GetNextBlinkTime() const { return mNextBlinkTime; }

    // --- flags ---
    bool mReadOnly = false;
    bool mMultiLine = false;
    bool mModified = false;

private:
    // The text that a paste or replacement would give, when the maximum length allows it.
    bool FitsMaxLength(std::int32_t added) const;
    // Text typed through paste obeys the same filter as typed characters.
    bool AcceptsText(const String& text) const;
    // The text with count characters at index replaced by the inserted ones, built in one piece
    // (an edit per key makes one new text, not a copy and a change of it).
    String Spliced(std::int32_t index, std::int32_t count, const char* inserted, std::uint32_t insertedLength) const;

    ITextEditHost& mHost;
    String mFilter;
    // The filter's characters, looked up per typed key.
    std::bitset<256> mFilterCharacters;
    bool mFilterOnly = true;
    // Where Spliced builds the new text; kept to reuse its room.
    mutable std::string mSplice;
    std::int32_t mCaret = 0;
    std::int32_t mSelectionStart = 0;
    std::int32_t mSelectionLength = 0;
    std::int32_t mAnchor = 0;
    std::int32_t mMaxLength = 0;
    bool mCaretShown = true;
    double mNextBlinkTime = 0.0;
};

// The editable text field. Its text is the control's text, drawn by look 0's text part and moved
// with the scroll offset; the caret and the selection follow keys, the pointer and the edit
// commands. Looks: 0 normal, 1 hover, 2 empty with hint, 3 focused, 4 focused with hover, 6
// disabled, 9 the hint text, 10 and 11 the selection (plain and with hover). Every text change is
// announced with "NID_TEXTBOX_TEXT_CHANGE"; owners check and correct the text on Enter and when
// the focus moves on through "NID_TEXTBOX_VALIDATING" and "NID_TEXTBOX_VALIDATED".
class LTextBox : public LScrollView, public ITextEditHost
{
public:
    enum Look : std::int32_t
    {
        kLookNormal = 0,
        kLookHover = 1,
        kLookHint = 2,
        kLookFocused = 3,
        kLookFocusedHover = 4,
        kLookDisabled = 6,
        kLookHintText = 9,
        kLookSelection = 10,
        kLookSelectionHover = 11,
    };
    // Width of the zones at both ends of the text area that scroll while selecting by drag.
    static constexpr double kAutoScrollZone = 20.0;
    // Room kept beside the caret when it is scrolled into view.
    static constexpr double kCaretMargin = 3.0;

    LTextBox(LControl* parent, const String& name);
    ~LTextBox() override;

    // --- text ---
    QZRESULT SetText(const String& text) override;
    virtual QZRESULT SetTextWithCaret(const String& text, bool moveCaret);
    QZRESULT SetTextAndNotify(const String& text, bool moveCaret) { return mEdit.SetTextAndNotify(text, moveCaret); }
    void SetMaxLength(std::int32_t n) { mEdit.SetMaxLength(n); }
    std::int32_t GetMaxLength() const { return mEdit.GetMaxLength(); }
    // The characters typing may (filterOnly) or may not use; an empty filter lets every printable
    // character through.
    void SetFilter(const String& filter, bool filterOnly) { mEdit.SetFilter(filter, filterOnly); }
    const String& GetFilter() const { return mEdit.GetFilter(); }
    bool GetFilterMode() const { return mEdit.GetFilterMode(); }
    void SetHintText(const String& hint);
    const String& GetHintText() const { return mHintText; }

    // --- caret and selection (see TextEditModel) ---
    QZRESULT SetCaretPosition(std::int32_t index, bool force) { return mEdit.SetCaretPosition(index, force); }
    std::int32_t GetCaretPosition() const { return mEdit.GetCaret(); }
    void SetSelection(std::int32_t first, std::int32_t last) { mEdit.SetSelection(first, last); }
    void ClearSelection() { mEdit.ClearSelection(); }
    void GetSelection(std::int32_t& first, std::int32_t& last) const { mEdit.GetSelection(first, last); }
    void DeleteSelection() { mEdit.DeleteSelection(); }
    QZRESULT ReplaceSelection(const String& text) { return mEdit.ReplaceSelection(text); }
    QZRESULT InsertCharacter(char character) { return mEdit.InsertCharacter(character); }
    TextEditModel& GetEditModel() { return mEdit; }

    // --- validation ---
    // The handshake: "NID_TEXTBOX_VALIDATING", the corrected text, "NID_TEXTBOX_VALIDATED"; the
    // valid flag.
    bool Validate();
    QZRESULT ValidateInput() override { return Validate() ? 1 : 0; }

    // --- flags ---
    void SetAutoScroll(std::int32_t axis, bool on);
    bool GetAutoScroll(std::int32_t axis) const { return mAutoScroll[axis == 0 ? 0 : 1]; }
    void SetMultiLine(bool on) { mEdit.mMultiLine = on; }
    bool GetMultiLine() const { return mEdit.mMultiLine; }
    void SetReadOnly(bool on) { mEdit.mReadOnly = on; }
    bool GetReadOnly() const { return mEdit.mReadOnly; }
    void SetPasswordChar(std::uint8_t character) { mPasswordChar = character; }
    std::uint8_t GetPasswordChar() const { return mPasswordChar; }
    void SetModified(bool on) { mEdit.mModified = on; }
    bool GetModified() const { return mEdit.mModified; }
    void SetSpareValue(std::int32_t value) { mSpareValue = value; }
    std::int32_t GetSpareValue() const { return mSpareValue; }

    // --- geometry, in control coordinates ---
    // The text area of look 0 (its text box at the control's size).
    RectT<double> GetTextArea();
    // The character's rectangle in content coordinates; empty (asserted) outside [0, length].
    RectT<double> GetCharacterRect(std::int32_t index);
    const RectT<float>& GetCaretRect() const { return mCaretRect; }
    // The text index under a point of the control.
    std::int32_t HitTestText(const PointT<double>& point);
    double GetMaximumHorizontalScroll();
    // 1 when nothing was done.
    QZRESULT ScrollCaretIntoView();
    std::int32_t GetLineCount();
    std::int32_t GetLineLength(std::int32_t line);
    QZRESULT GetLineText(std::int32_t line, String& text, std::int32_t maximumLength);

    // --- control overrides ---
    QZRESULT ApplyDescriptor(const RCPtr<LControlDescriptor>& descriptor) override;
    QZRESULT Initialize() override;
    PointT<double> SetScrollOffset(const PointT<double>& offset) override;
    bool SupportsEdit() override { return true; }
    bool CanPerformEdit(std::int32_t code) override;
    QZRESULT PerformEdit(std::int32_t code) override;
    QZRESULT GetCommandState(const String& command, bool& enabled) override;
    QZRESULT SetFocus(bool forward = true) override;
    void OnConditionsChanged(const RCPtr<LConditionsParam>& conditions) override;
    void ProcessRootWindowAquired() override;
    void OnLeftButtonDown(const RCPtr<LMouseButtonParam>& param) override;
    void OnMouseMoved(const RCPtr<LPointWithModifiersParam>& param) override;
    void OnLeftClick(const RCPtr<LMouseButtonParam>& param) override;
    QZRESULT ProcessKey(const RCPtr<LKeyParam>& key) override;
    void ProcessIdle() override;
    void DrawContent(const RCPtr<LRenderer>& renderer) override;
    // A one-line box answers its whole text while it does not fit; else the tool tip text.
    String GetToolTipText() const override;

    // Chooses the looks for focus, hover, selection and hint; the selection and hint looks draw
    // only over their rectangles, the base look around them.
    void UpdateLooks();
    // The selected characters' rectangle in control coordinates, cut to the text area.
    RectT<double> GetSelectionRect();
    // The hint's first line laid out in the text area, in control coordinates.
    RectT<double> GetHintRect();

    // --- ITextEditHost ---
    const String& GetEditText() const override { return GetText(); }
    QZRESULT StoreEditText(const String& text) override { return LControl::SetText(text); }
    void OnEditTextStored() override;
    void OnEditTextChanged() override;
    void OnCaretMoved() override;
    void OnSelectionChanged() override { UpdateLooks(); }
    bool ValidateEditText() override { return Validate(); }
    double GetEditTime() const override;

private:
    RCPtr<LFont> GetTextFont();
    // Look 0's text laid out in the text area; the first line's rectangle relative to the area.
    RectT<float> GetFirstLineRect();
    // The first line of the text laid out as the box's own text is.
    RectT<float> LayOutFirstLine(const String& text);
    double MeasureWidth(const String& text);
    void UpdateCaretRect();
    bool IsLeftDragging() const { return mConditions && (mConditions->mNewConditions & kLeftDrag) != 0; }
    // The root window's pointer in this control's coordinates.
    PointT<double> GetPointerPosition();
    void ExtendSelectionToPoint(const PointT<double>& point);

    TextEditModel mEdit;
    String mHintText;
    std::int32_t mSpareValue = 0;
    std::uint8_t mPasswordChar = 42;
    bool mAutoScroll[2] = {false, false};
    RectT<float> mCaretRect;
    bool mScrollGuard = false;
    RCPtr<LFontText> mLayoutText;
};

} // namespace QZ
