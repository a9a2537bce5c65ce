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

#include "QZFramework/ObjectBase/RefCountedObject.h"
#include "QZFramework/ObjectBase/Result.h"
#include "QZFramework/System/KeyUtils.h"
#include "QZFramework/Utilities/Storage/StringT.h"

#include <cstdint>

namespace QZ {

namespace TextBoxTexts {
constexpr const char* kSourcePath = "QZFramework/Controls/TextBox";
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

    // Edit command codes (delete, cut, copy, paste).
    enum EditCode : std::int32_t
    {
        kEditDelete = 0,
        kEditCut = 1,
        kEditCopy = 2,
        kEditPaste = 3,
    };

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
    void SetFilter(const String& filter, bool filterOnly)
    {
        mFilter = filter;
        mFilterOnly = filterOnly;
    }
    const String& GetFilter() const { return mFilter; }
    bool GetFilterMode() const { return mFilterOnly; }

    // Edit commands. The clipboard's text is passed in (null: the clipboard holds no text); copy and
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

    ITextEditHost& mHost;
    String mFilter;
    bool mFilterOnly = true;
    std::int32_t mCaret = 0;
    std::int32_t mSelectionStart = 0;
    std::int32_t mSelectionLength = 0;
    std::int32_t mAnchor = 0;
    std::int32_t mMaxLength = 0;
    bool mCaretShown = true;
    double mNextBlinkTime = 0.0;
};

} // namespace QZ
