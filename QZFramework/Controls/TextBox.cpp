// The text box: its edit model (caret, selection, key table, filter, maximum length, blink) and
// the validation parameter.
#include "QZFramework/Controls/TextBox.h"

#include "QZFramework/Application/ClipBoard.h"
#include "QZFramework/Application/FrameworkApp.h"
#include "QZFramework/ControlBase/RootWindow.h"
#include "QZFramework/Controls/Label.h"
#include "QZFramework/Notification/NotificationIds.h"
#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/WrapperStringable.h"
#include "QZFramework/Renderer/Renderer.h"
#include "QZFramework/Utilities/Graphics/Font.h"
#include "QZFramework/Utilities/Graphics/FontText.h"
#include "QZFramework/Utilities/Graphics/GraphicsEnvironment.h"
#include "QZFramework/Utilities/Graphics/RgnLight.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace QZ {

namespace {

// Key words as the key table compares them: the virtual key with its marker and the modifiers.
constexpr std::int32_t Vk(std::uint32_t virtualKey, std::int32_t modifiers = 0)
{
    // The virtual key goes above KeyCode::kVirtualKeyShift, the marker bit tells it from a typed
    // character and the modifier bits are or-ed in, so each case label below matches one exact key
    // and modifier combination; Left with Shift and Left with Ctrl+Shift are different words.
    return static_cast<std::int32_t>(virtualKey << KeyCode::kVirtualKeyShift) | KeyCode::kFromVirtualKey | modifiers;
}
// Virtual-key numbers, compared only after Vk packs them.
constexpr std::uint32_t kVkBack = 8;
constexpr std::uint32_t kVkReturn = 13;
constexpr std::uint32_t kVkSpace = 32;
constexpr std::uint32_t kVkEnd = 35;
constexpr std::uint32_t kVkHome = 36;
constexpr std::uint32_t kVkLeft = 37;
constexpr std::uint32_t kVkUp = 38;
constexpr std::uint32_t kVkRight = 39;
constexpr std::uint32_t kVkDown = 40;
constexpr std::uint32_t kVkDelete = 46;
constexpr std::int32_t kShift = KeyCode::kShift;
constexpr std::int32_t kCtrl = KeyCode::kCtrl;
// Character codes, compared with KeyCode::GetCharacter rather than packed by Vk.
constexpr std::uint32_t kTabCharacter = 9;
constexpr std::uint32_t kBackspaceCharacter = 8;

bool IsSpace(char c)
{
    // The cast to unsigned char keeps bytes above 127 from reaching std::isspace as negative
    // values, which the standard library does not accept.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Validation parameter

void LTextValidationParams::LimitInteger(std::int32_t minimum, std::int32_t maximum, bool correct)
{
    // strtoll reads exactly the form wanted (white space, sign, digits up to the first other
    // character, 0 without digits); its saturation keeps huge texts inside the limits.
    long long number = std::strtoll(mOldText.GetCString(), nullptr, 10);
    // Clamping happens in long long before the narrowing cast, so the int never overflows. For old
    // text "  42abc" with limits 0 and 100 the number is 42 and the text "42": with correct the
    // new text becomes "42" and is valid, without it the check fails because "42" differs from "
    // 42abc".
    number = std::max<long long>(number, minimum);
    number = std::min<long long>(number, maximum);
    const String text = String::Format("%d", static_cast<int>(number));
    if (correct)
    {
        mNewText = text;
        mValid = true;
    }
    else
    {
        // Without correction only a text already in its plain form passes: "007" reads as 7,
        // formats as "7" and is rejected.
        mValid = text == mOldText;
    }
}

// ---------------------------------------------------------------------------------------------
// Text

QZRESULT TextEditModel::SetTextAndNotify(const String& text, bool moveCaret)
{
    // A host answer of 1 refuses the text: nothing is marked modified, no host step runs and the 1
    // is passed back.
    if (mHost.StoreEditText(text) == 1)
        return 1;
    // The host lays out the stored text before the selection is dropped and the caret clamped, and
    // OnEditTextChanged comes last so its caret rectangle, scrolling and notice see the final
    // caret.
    mModified = true;
    mHost.OnEditTextStored();
    ClearSelection();
    // A shorter text must not leave the caret past its end, where typing and measuring fail.
    mCaret = std::min(mCaret, GetLength());
    // moveCaret puts the caret at 0 with force, which restarts the blink and tells the host of the
    // move even when the caret was already there.
    if (moveCaret)
        SetCaretPosition(0, true);
    mHost.OnEditTextChanged();
    return kResultOk;
}

void TextEditModel::SetMaxLength(std::int32_t n)
{
    // A length of 0 or less means no limit. A positive one shorter than the text cuts it at once:
    // "abcdef" with 4 becomes "abcd" with the caret at 4.
    mMaxLength = n;
    if (n > 0 && GetLength() > n)
    {
        SetTextAndNotify(String(GetText(), 0, static_cast<std::uint32_t>(n)), false);
        SetCaretPosition(GetLength(), true);
    }
}

bool TextEditModel::FitsMaxLength(std::int32_t added) const
{
    // The selected characters count as replaced. With a limit of 10, a text of 9, a selection of 3
    // and 4 characters added, 9 + 4 - 3 = 10 fits.
    return mMaxLength <= 0 || GetLength() + added - mSelectionLength <= mMaxLength;
}

// ---------------------------------------------------------------------------------------------
// Caret and selection

QZRESULT TextEditModel::SetCaretPosition(std::int32_t index, bool force)
{
    // The caret may stand at any index from 0 to the length inclusive, the length being the place
    // after the last character.
    if (index < 0 || index > GetLength())
        return kResultInvalidArgument;
    const bool same = index == mCaret;
    // An unforced move to the same place changes nothing but the anchor, and that only without a
    // selection; its 1 tells a no-op from a move, which returns 0.
    if (same && !force)
    {
        if (!HasSelection())
            mAnchor = mCaret;
        return 1;
    }
    // Without a selection the anchor follows the caret; with one it stays put, so a later
    // ExtendSelection still spans from where the selection began.
    if (!HasSelection())
        mAnchor = index;
    mCaret = index;
    RestartBlink();
    mHost.OnCaretMoved();
    // A forced call at the same index still restarts the blink and notifies the host, but returns
    // 1.
    return same ? 1 : 0;
}

void TextEditModel::SetSelection(std::int32_t first, std::int32_t last)
{
    const std::int32_t oldStart = mSelectionStart;
    const std::int32_t oldLength = mSelectionLength;
    const std::int32_t length = GetLength();
    // first and last are inclusive character indices: -1 clears, anything below -1 is ignored, (0,
    // -1) selects all, and a pair with both inside the text selects in either order, so (5, 2)
    // gives start 2 and length 4. Any other pair leaves the selection as it was.
    if (first == -1)
    {
        mSelectionStart = 0;
        mSelectionLength = 0;
        mAnchor = 0;
    }
    else if (first < -1)
    {
        return;
    }
    else if (first == 0 && last == -1)
    {
        mSelectionStart = 0;
        mSelectionLength = length;
        mAnchor = 0;
    }
    else if (first < length && last >= 0 && last < length)
    {
        mSelectionStart = std::min(first, last);
        mSelectionLength = std::abs(last - first) + 1;
        mAnchor = mSelectionStart;
    }
    // The host hears of a change only when start or length moved; the anchor alone does not count.
    if (mSelectionStart != oldStart || mSelectionLength != oldLength)
        mHost.OnSelectionChanged();
}

void TextEditModel::SetSelectionRange(std::int32_t start, std::int32_t count, std::int32_t anchor)
{
    // A positive count goes through SetSelection as an inclusive pair, which ignores it if it
    // reaches past the text; a count of 0 makes an empty selection at start.
    if (count > 0)
    {
        SetSelection(start, start + count - 1);
    }
    else if (mSelectionStart != start || mSelectionLength != 0)
    {
        mSelectionStart = start;
        mSelectionLength = 0;
        mHost.OnSelectionChanged();
    }
    // The anchor is set after either branch, overriding the one SetSelection chose.
    mAnchor = anchor;
}

void TextEditModel::ExtendSelection(std::int32_t index)
{
    // The range spans from the anchor to the index, whichever is smaller. With anchor 3, index 7
    // selects characters 3 to 6 with the caret at 7; index 1 selects 1 and 2 with the caret at 1.
    // The unforced caret move keeps the anchor while a selection exists.
    SetSelectionRange(std::min(mAnchor, index), std::abs(index - mAnchor), mAnchor);
    SetCaretPosition(index, false);
}

void TextEditModel::GetSelection(std::int32_t& first, std::int32_t& last) const
{
    first = mSelectionStart;
    // last is start - 1 when nothing is selected.
    last = mSelectionStart + mSelectionLength - 1;
}

String TextEditModel::GetSelectedText() const
{
    if (!HasSelection())
        return String();
    return String(GetText(), mSelectionStart, static_cast<std::uint32_t>(mSelectionLength));
}

// ---------------------------------------------------------------------------------------------
// Editing

void TextEditModel::DeleteSelection()
{
    if (!HasSelection())
        return;
    const std::int32_t start = mSelectionStart;
    // The caret goes to where the selection began only when the host accepted the shorter text.
    if (SetTextAndNotify(Spliced(start, mSelectionLength, nullptr, 0), false) == kResultOk)
        SetCaretPosition(start, true);
}

QZRESULT TextEditModel::DeleteRange(std::int32_t index, std::int32_t count)
{
    // Read-only, a span not wholly inside the text and a refused text all return 1 without
    // touching the caret.
    if (mReadOnly)
        return 1;
    if (index < 0 || count <= 0 || index + count > GetLength())
        return 1;
    if (SetTextAndNotify(Spliced(index, count, nullptr, 0), false) != kResultOk)
        return 1;
    SetCaretPosition(index, true);
    return kResultOk;
}

QZRESULT TextEditModel::ReplaceSelection(const String& text)
{
    const std::int32_t added = static_cast<std::int32_t>(text.GetLength());
    // The length check counts the replaced selection, so replacing 3 selected characters with 5
    // needs room for 2 more.
    if (!HasSelection() || !FitsMaxLength(added))
        return kResultFailed;
    const std::int32_t start = mSelectionStart;
    const QZRESULT result =
        SetTextAndNotify(Spliced(start, mSelectionLength, text.GetCString(), text.GetLength()), false);
    // The caret lands after the inserted text: start 2 and 3 inserted characters put it at 5.
    SetCaretPosition(start + added, true);
    ClearSelection();
    return result;
}

QZRESULT TextEditModel::InsertCharacter(char character)
{
    if (mReadOnly)
        return 1;
    std::int32_t at = mCaret;
    std::int32_t removed = 0;
    // Typing over a selection removes it in the same splice as the insertion, so the host sees one
    // text change.
    if (HasSelection())
    {
        at = mSelectionStart;
        removed = mSelectionLength;
        ClearSelection();
        mCaret = at;
    }
    // Room is judged after the selection is removed. At a limit of 5 with 5 characters and nothing
    // selected the splice inserts nothing, yet the unchanged text is still stored and announced;
    // with 2 selected, 3 remain and the character goes in.
    const bool room = mMaxLength <= 0 || GetLength() - removed < mMaxLength;
    if (SetTextAndNotify(Spliced(at, removed, &character, room ? 1u : 0u), false) != kResultOk)
        return 1;
    // Only an inserted character moves the caret on; a removed selection leaves it at its start.
    SetCaretPosition(room ? at + 1 : at, true);
    return kResultOk;
}

bool TextEditModel::AcceptsCharacter(std::uint32_t character) const
{
    // The text is 8-bit: wider characters are never typed into it.
    if (character > 0xFF || character == kTabCharacter || std::isprint(static_cast<int>(character)) == 0)
        return false;
    // A non-empty filter decides: with filterOnly only listed characters pass, without it listed
    // characters are refused. "0123456789" with filterOnly admits digits only; an empty filter
    // admits every printable character.
    if (mFilterCharacters.none())
        return true;
    return mFilterCharacters.test(character) == mFilterOnly;
}

void TextEditModel::SetFilter(const String& filter, bool filterOnly)
{
    mFilter = filter;
    mFilterOnly = filterOnly;
    mFilterCharacters.reset();
    for (std::uint32_t i = 0; i < filter.GetLength(); ++i)
        mFilterCharacters.set(static_cast<unsigned char>(filter[i]));
}

// Builds the text with count characters at index replaced by the inserted ones, in the member
// buffer mSplice so repeated edits reuse its storage. "hello" with index 1, count 3 and "EY" gives
// "hEYo". The removed span is cut at the text's end, but index itself must not exceed the length.
String TextEditModel::Spliced(std::int32_t index, std::int32_t count, const char* inserted,
                              std::uint32_t insertedLength) const
{
    const String& text = GetText();
    // A null character pointer is read as an empty text.
    const char* chars = text.GetCString() != nullptr ? text.GetCString() : "";
    const std::size_t length = text.GetLength();
    const std::size_t at = static_cast<std::size_t>(index);
    const std::size_t after = std::min(length, at + static_cast<std::size_t>(count));
    mSplice.assign(chars, at);
    mSplice.append(inserted != nullptr ? inserted : "", insertedLength);
    mSplice.append(chars + after, length - after);
    return String(mSplice.c_str());
}

bool TextEditModel::AcceptsText(const String& text) const
{
    // One refused character refuses the whole text, so a pasted text holding a tab or a line break
    // is rejected entirely.
    for (std::uint32_t i = 0; i < text.GetLength(); ++i)
        if (!AcceptsCharacter(static_cast<unsigned char>(text[i])))
            return false;
    return true;
}

bool TextEditModel::CanPerformEdit(std::int32_t code, const String* clipboardText) const
{
    // Delete, cut and copy need only a selection; every other code is judged as a paste, which
    // needs clipboard text that passes the filter and fits, the selection counting as replaced.
    if (code == LClipboard::kEditDelete || code == LClipboard::kEditCut || code == LClipboard::kEditCopy)
        return HasSelection();
    return clipboardText != nullptr && AcceptsText(*clipboardText)
        && FitsMaxLength(static_cast<std::int32_t>(clipboardText->GetLength()));
}

QZRESULT TextEditModel::PerformEdit(std::int32_t code, const String* clipboardText, String& copied)
{
    switch (code)
    {
    case LClipboard::kEditCopy:
    case LClipboard::kEditCut:
    case LClipboard::kEditDelete:
        if (!HasSelection())
            return kResultFailed;
        // Copy only fills copied, delete only removes, cut does both, taking the text before it
        // goes.
        if (code != LClipboard::kEditDelete)
            copied = GetSelectedText();
        if (code != LClipboard::kEditCopy)
            DeleteSelection();
        return kResultOk;
    case LClipboard::kEditPaste:
    {
        if (clipboardText == nullptr || !AcceptsText(*clipboardText))
            return kResultFailed;
        // With a selection the paste replaces it, and ReplaceSelection repeats the length check
        // with the selection subtracted.
        if (HasSelection())
            return ReplaceSelection(*clipboardText);
        if (!FitsMaxLength(static_cast<std::int32_t>(clipboardText->GetLength())))
            return kResultFailed;
        const std::int32_t at = mCaret;
        if (SetTextAndNotify(Spliced(at, 0, clipboardText->GetCString(), clipboardText->GetLength()), false) !=
            kResultOk)
            return kResultFailed;
        // The caret ends after the pasted text.
        SetCaretPosition(at + static_cast<std::int32_t>(clipboardText->GetLength()), true);
        return kResultOk;
    }
    default:
        return kResultFailed;
    }
}

// ---------------------------------------------------------------------------------------------
// Keys and pointer

std::int32_t TextEditModel::PreviousWordStart(std::int32_t from) const
{
    const String& text = GetText();
    // Steps back over spaces, then over the word before them, stopping at its first character. In
    // "one two  three" from 9 (the t of three) the spaces take it to 7 and "two" to 4.
    std::int32_t i = std::min(from, GetLength());
    while (i > 0 && IsSpace(text[static_cast<std::uint32_t>(i - 1)]))
        --i;
    while (i > 0 && !IsSpace(text[static_cast<std::uint32_t>(i - 1)]))
        --i;
    return i;
}

std::int32_t TextEditModel::NextWordStart(std::int32_t from) const
{
    const String& text = GetText();
    const std::int32_t length = GetLength();
    // Steps forward over any spaces, the word and the spaces after it, landing on the next word's
    // first character or the text's end. In "one two  three" from 4, "two" ends at 7 and the
    // spaces at 9.
    std::int32_t i = std::max(from, 0);
    while (i < length && IsSpace(text[static_cast<std::uint32_t>(i)]))
        ++i;
    while (i < length && !IsSpace(text[static_cast<std::uint32_t>(i)]))
        ++i;
    while (i < length && IsSpace(text[static_cast<std::uint32_t>(i)]))
        ++i;
    return i;
}

std::int32_t TextEditModel::ProcessKey(const KeyCode& key)
{
    const std::int32_t code = key.mCode;
    const std::int32_t length = GetLength();
    // 0 means the key was handled here and travels no further; 1 lets the caller pass it on.
    switch (code)
    {
    case Vk(kVkLeft):
        // Plain Left and Right drop the selection and move one step from the caret, not from the
        // selection's edge.
        ClearSelection();
        if (mCaret > 0)
            SetCaretPosition(mCaret - 1, false);
        return 0;
    case Vk(kVkRight):
        ClearSelection();
        if (mCaret < length)
            SetCaretPosition(mCaret + 1, false);
        return 0;
    case Vk(kVkLeft, kShift):
    case Vk(kVkRight, kShift):
    {
        const std::int32_t step = code == Vk(kVkLeft, kShift) ? -1 : 1;
        const std::int32_t target = mCaret + step;
        if (target < 0 || target > length)
            return 0;
        // The anchor is pinned to the caret when a new selection starts, so repeated Shift steps
        // grow or shrink it from that point.
        if (!HasSelection())
            mAnchor = mCaret;
        ExtendSelection(target);
        return 0;
    }
    case Vk(kVkLeft, kCtrl):
    case Vk(kVkRight, kCtrl):
    {
        const std::int32_t target = code == Vk(kVkLeft, kCtrl) ? PreviousWordStart(mCaret) : NextWordStart(mCaret);
        ClearSelection();
        SetCaretPosition(target, false);
        return 0;
    }
    case Vk(kVkLeft, kCtrl | kShift):
        if (!HasSelection())
            mAnchor = mCaret;
        ExtendSelection(PreviousWordStart(mCaret));
        return 0;
    case Vk(kVkRight, kCtrl | kShift):
        if (!HasSelection())
            mAnchor = mCaret;
        ExtendSelection(NextWordStart(mCaret));
        return 0;
    case Vk(kVkUp):
    case Vk(kVkUp, kShift):
    case Vk(kVkUp, kCtrl):
    case Vk(kVkUp, kCtrl | kShift):
    case Vk(kVkDown):
    case Vk(kVkDown, kShift):
    case Vk(kVkDown, kCtrl):
    case Vk(kVkDown, kCtrl | kShift):
        // Up and Down never move the caret; a multi-line box swallows them and a single-line box
        // passes them on.
        return mMultiLine ? 0 : 1;
    case Vk(kVkHome):
        ClearSelection();
        SetCaretPosition(0, false);
        return 0;
    case Vk(kVkEnd):
        ClearSelection();
        SetCaretPosition(length, false);
        return 0;
    case Vk(kVkHome, kShift):
        if (mCaret > 0)
        {
            if (!HasSelection())
                mAnchor = mCaret;
            // Shift+Home selects from 0 up to the anchor. With the caret at 5 and no selection the
            // anchor becomes 5, characters 0 to 4 are selected and the caret goes to 0.
            SetSelectionRange(0, mAnchor, mAnchor);
            SetCaretPosition(0, false);
        }
        return 0;
    case Vk(kVkEnd, kShift):
        if (mCaret < length)
        {
            if (!HasSelection())
                mAnchor = mCaret;
            // Shift+End selects from the anchor to the end, keeping the anchor, with the caret at
            // the length.
            SetSelectionRange(mAnchor, length - mAnchor, mAnchor);
            SetCaretPosition(length, false);
        }
        return 0;
    case Vk(kVkBack):
    // Shift+Delete acts as Backspace, removing the character before the caret when nothing is
    // selected.
    case Vk(kVkDelete, kShift):
        if (HasSelection())
            DeleteRange(mSelectionStart, mSelectionLength);
        else if (mCaret > 0)
            DeleteRange(mCaret - 1, 1);
        return 0;
    case Vk(kVkDelete):
        if (HasSelection())
            DeleteRange(mSelectionStart, mSelectionLength);
        else if (mCaret < length)
            DeleteRange(mCaret, 1);
        return 0;
    case Vk(kVkDelete, kCtrl):
        if (HasSelection())
            DeleteRange(mSelectionStart, mSelectionLength);
        else
            DeleteToEnd(mCaret);
        return 0;
    case Vk(kVkReturn):
        // A valid text lets Return travel on (1); a rejected one consumes it.
        return mHost.ValidateEditText() ? 1 : 0;
    default:
        break;
    }

    if (key.HasNoVirtualKey())
    {
        const std::uint32_t character = key.GetCharacter();
        // Printable 8-bit characters are consumed even when the filter refuses them, so a refused
        // key stops here; the backspace character is consumed as its virtual key is handled above.
        if (character <= 0xFF && character != kTabCharacter && std::isprint(static_cast<int>(character)) != 0)
        {
            if (AcceptsCharacter(character))
                InsertCharacter(static_cast<char>(character));
            return 0;
        }
        return character == kBackspaceCharacter ? 0 : 1;
    }
    // Negative codes and codes without the virtual-key marker are consumed unhandled.
    if (code < 0 || (code & KeyCode::kFromVirtualKey) == 0)
        return 0;
    // Keys that will come again as characters are taken here, so they travel no further.
    const std::uint32_t virtualKey = key.GetVirtualKey();
    const bool typing = virtualKey == kVkSpace || (virtualKey >= '0' && virtualKey <= '9')
        || (virtualKey >= 'A' && virtualKey <= 'Z');
    const bool commandModifier = (code & (KeyCode::kCtrl | KeyCode::kAlt | KeyCode::kCmd)) != 0;
    // Letters, digits and space without Ctrl, Alt or Cmd are consumed; with one of them, as in
    // Ctrl+C, the key goes on so command handling can see it.
    return typing && !commandModifier ? 0 : 1;
}

void TextEditModel::PressAt(std::int32_t index, bool shift)
{
    // Shift extends from the existing anchor; a plain press collapses to the index and pins the
    // anchor there for a later Shift press or drag.
    if (shift)
    {
        ExtendSelection(index);
        return;
    }
    ClearSelection();
    SetCaretPosition(index, false);
    mAnchor = index;
}

void TextEditModel::SelectWordAtCaret()
{
    // The caret moves to PreviousWordStart and the selection ends at the following word start with
    // trailing spaces trimmed. In "one two  three" with the caret at 5 the caret goes to 4 and 4
    // to 6 ("two") is selected, caret at 7. A caret at 4 itself selects "one", as
    // PreviousWordStart first steps back past the space.
    ClearSelection();
    SetCaretPosition(PreviousWordStart(mCaret), false);
    const String& text = GetText();
    std::int32_t end = NextWordStart(mCaret);
    while (end > mCaret && IsSpace(text[static_cast<std::uint32_t>(end - 1)]))
        --end;
    ExtendSelection(end);
}

// ---------------------------------------------------------------------------------------------
// Caret blink

void TextEditModel::RestartBlink()
{
    // The caret is shown at once and stays for the full shown interval, so it does not flicker off
    // while typing or moving.
    mCaretShown = true;
    mNextBlinkTime = mHost.GetEditTime() + kCaretShownSeconds;
}

bool TextEditModel::StepBlink(double now)
{
    if (now < mNextBlinkTime)
        return false;
    mCaretShown = !mCaretShown;
    // The next deadline counts from now, not from the one missed, so a late idle tick yields one
    // toggle rather than a burst.
    mNextBlinkTime = now + (mCaretShown ? kCaretShownSeconds : kCaretHiddenSeconds);
    return true;
}

} // namespace QZ

// ---------------------------------------------------------------------------------------------
// The control

namespace QZ {

using namespace TextBoxTexts;

namespace {

LFrameworkApp* TextBoxApp()
{
    // Callers test this for null before use.
    return LFrameworkApp::sFrameworkApp;
}

// Indexed by edit code in GetCommandState, so the order must match the LClipboard edit codes
// handed to CanPerformEditOnFocus.
constexpr const char* kEditCommands[] = {NID_EDIT_DELETE_REQ, NID_EDIT_CUT_REQ, NID_EDIT_COPY_REQ,
                                         NID_EDIT_PASTE_REQ};
// The context menu's order, paired by index with kMenuLabelKeys.
constexpr const char* kMenuCommands[] = {NID_EDIT_CUT_REQ, NID_EDIT_COPY_REQ, NID_EDIT_PASTE_REQ,
                                         NID_EDIT_DELETE_REQ};
// The caret is drawn white over a background darker than this sum of red, green and blue.
constexpr std::uint32_t kDarkBackgroundSum = 387;

} // namespace

LTextBox::LTextBox(LControl* parent, const String& name)
    : LScrollView(parent, name)
    , mEdit(*this)
{
}

LTextBox::~LTextBox() = default;

QZRESULT LTextBox::SetText(const String& text)
{
    // Text set from outside puts the caret at 0.
    return mEdit.SetTextAndNotify(text, true);
}

QZRESULT LTextBox::SetTextWithCaret(const String& text, bool moveCaret)
{
    return mEdit.SetTextAndNotify(text, moveCaret);
}

void LTextBox::SetHintText(const String& hint)
{
    mHintText = hint;
    // An empty hint leaves the look's text alone; UpdateLooks then shows no hint overlay because
    // mHintText is empty.
    if (!hint.IsEmpty())
    {
        const RCPtr<LLook> look = HasLook(kLookHintText) ? GetLook(kLookHintText) : RCPtr<LLook>();
        if (look)
            look->SetText(hint);
        else
            LogAssertion(TextBoxTexts::kSourcePath, kLineNoHintLook);
    }
    UpdateLooks();
}

bool LTextBox::Validate()
{
    // Handlers of NID_TEXTBOX_VALIDATING read mOldText and may set mValid and mNewText, as
    // LimitInteger does. A valid replacement is stored without moving the caret, an unchanged one
    // is not stored at all, and NID_TEXTBOX_VALIDATED follows only for a valid text.
    const RCPtr<LTextValidationParams> params(new LTextValidationParams(GetText(), GetText()));
    DeliverNow(NID_TEXTBOX_VALIDATING, RCPtr<LRefCountedObject>(params));
    if (params->mValid && params->mNewText != GetText())
        mEdit.SetTextAndNotify(params->mNewText, false);
    if (params->mValid)
        DeliverNow(NID_TEXTBOX_VALIDATED, RCPtr<LRefCountedObject>(params));
    return params->mValid;
}

void LTextBox::SetAutoScroll(std::int32_t axis, bool on)
{
    // Axis 0 is x and 1 is y; any other value is logged and taken as y.
    if (axis != 0 && axis != 1)
    {
        LogAssertion(TextBoxTexts::kSourcePath, kLineAutoScrollAxis);
        axis = 1;
    }
    mAutoScroll[axis] = on;
}

double LTextBox::GetEditTime() const
{
    // Without an application every time reads 0.
    return TextBoxApp() != nullptr ? TextBoxApp()->GetTimeSeconds() : 0.0;
}

// ---------------------------------------------------------------------------------------------
// Geometry

RCPtr<LFont> LTextBox::GetTextFont()
{
    const LSkinDescriptor* skin = mDescriptor ? mDescriptor->mSkinDescriptor.Get() : nullptr;
    // A skin font with a positive size comes first, a negative style counting as 0; then the
    // application's default font; last the fallback name and size.
    if (skin != nullptr && skin->mFontSize > 0.0f)
        return LFont::Get(skin->mFontName, std::max(skin->mFontStyle, 0), skin->mFontSize);
    if (TextBoxApp() != nullptr && TextBoxApp()->GetDefaultFontObject())
        return TextBoxApp()->GetDefaultFontObject();
    return LFont::Get(String(kFallbackFontName), 0, kFallbackFontSize);
}

double LTextBox::MeasureWidth(const String& text)
{
    // Empty text, or no renderer or font, measures 0.
    if (text.IsEmpty())
        return 0.0;
    const RCPtr<LMeasurementRenderer> renderer = GetMeasurementRenderer();
    const RCPtr<LFont> font = GetTextFont();
    if (!renderer || !font)
        return 0.0;
    return renderer->MeasureText(text, *font).width;
}

RectT<double> LTextBox::GetTextArea()
{
    const RCPtr<LLook> look = HasLook(0) ? GetLook(0) : RCPtr<LLook>();
    if (!look || !look->GetLookDescriptor())
        return RectT<double>();
    // Each edge is a fraction of the control's size plus an offset. With width 200, a left edge of
    // 0 and 4 and a right edge of 1 and -4, the area runs from 4 to 196, 192 wide; edges that
    // cross give a width or height of 0.
    const LLookDescriptor::TextProperties& t = look->GetLookDescriptor()->mText;
    const double w = mRect.width;
    const double h = mRect.height;
    const double left = t.mTextLeftRel * w + t.mTextLeftAbs;
    const double right = t.mTextRightRel * w + t.mTextRightAbs;
    const double top = t.mTextTopRel * h + t.mTextTopAbs;
    const double bottom = t.mTextBottomRel * h + t.mTextBottomAbs;
    return RectT<double>(left, top, std::max(0.0, right - left), std::max(0.0, bottom - top));
}

RectT<float> LTextBox::GetFirstLineRect()
{
    return LayOutFirstLine(GetText());
}

RectT<float> LTextBox::LayOutFirstLine(const String& text)
{
    const RectT<double> area = GetTextArea();
    // The one layout object is made on first use and reconfigured in full on each call, so it
    // holds the text last laid out here; GetLineCount, GetLineLength, GetLineText and
    // OnEditTextStored read it after GetFirstLineRect.
    if (!mLayoutText)
        mLayoutText = RCPtr<LFontText>(new LFontText(text, GetTextFont()));
    const RCPtr<LLook> look = HasLook(0) ? GetLook(0) : RCPtr<LLook>();
    if (look && look->GetLookDescriptor())
        mLayoutText->SetAlignment(look->GetLookDescriptor()->mText.mTextHAlign,
                                  look->GetLookDescriptor()->mText.mTextVAlign);
    mLayoutText->SetText(text);
    mLayoutText->SetFont(GetTextFont());
    // Only a multi-line box wraps, so a single-line text stays on one line however long.
    mLayoutText->SetWrap(mEdit.mMultiLine);
    mLayoutText->SetBoxSize(static_cast<std::int32_t>(area.width), static_cast<std::int32_t>(area.height));
    // No lines gives an empty rectangle; otherwise the first line's rectangle, relative to the
    // text area.
    if (mLayoutText->GetLineCount() == 0)
        return RectT<float>();
    return mLayoutText->GetLineRect(0);
}

RectT<double> LTextBox::GetCharacterRect(std::int32_t index)
{
    // index may equal the length: the place after the last character, with width 0.
    if (index < 0 || index > mEdit.GetLength())
    {
        LogAssertion(TextBoxTexts::kSourcePath, kLineCharacterIndex);
        return RectT<double>();
    }
    const RectT<double> area = GetTextArea();
    const RectT<float> line = GetFirstLineRect();
    const String& text = GetText();
    // Only the first line is used, so x is the width of the text before index and y the first
    // line's. With area x 4, line x 0, 'a' 7 wide and 'b' 8 wide, index 1 gives x 11 and width 7.
    const double before = MeasureWidth(String(text, 0, static_cast<std::uint32_t>(index)));
    const double width = index < mEdit.GetLength() ? MeasureWidth(String(text, index, 1u)) - 1.0 : 0.0;
    return RectT<double>(area.x + line.x + before, area.y + line.y, width, line.height);
}

void LTextBox::UpdateCaretRect()
{
    const RectT<double> area = GetTextArea();
    const RectT<float> line = GetFirstLineRect();
    const String before(GetText(), 0, static_cast<std::uint32_t>(mEdit.GetCaret()));
    const RCPtr<LFont> font = GetTextFont();
    // The caret is 1 pixel wide, one pixel left of where the text before it ends, as tall as the
    // font, in content coordinates; DrawContent subtracts the scroll.
    mCaretRect = RectT<float>(static_cast<float>(area.x + line.x + MeasureWidth(before) - 1.0),
                              static_cast<float>(area.y + line.y), 1.0f,
                              static_cast<float>(font ? font->GetHeight() : 0));
}

std::int32_t LTextBox::GetLineCount()
{
    // Lays out the box's text first, which also creates mLayoutText.
    GetFirstLineRect();
    return static_cast<std::int32_t>(mLayoutText->GetLineCount());
}

std::int32_t LTextBox::GetLineLength(std::int32_t line)
{
    if (line == -1)
        line = 0;
    if (line < 0 || line >= GetLineCount())
        return 0;
    return static_cast<std::int32_t>(mLayoutText->GetLine(static_cast<std::uint32_t>(line)).GetLength());
}

QZRESULT LTextBox::GetLineText(std::int32_t line, String& text, std::int32_t maximumLength)
{
    if (line < 0 || line >= GetLineCount())
        return kResultInvalidArgument;
    text = mLayoutText->GetLine(static_cast<std::uint32_t>(line));
    // A positive maximumLength cuts the line to that many characters.
    if (maximumLength > 0 && maximumLength < static_cast<std::int32_t>(text.GetLength()))
        text = String(text, 0, static_cast<std::uint32_t>(maximumLength));
    return kResultOk;
}

std::int32_t LTextBox::HitTestText(const PointT<double>& point)
{
    const RectT<double> area = GetTextArea();
    // The point is clamped into the text area, then shifted by the scroll offset into content
    // coordinates.
    const double x = std::min(std::max(point.x, area.x), area.x + area.width) + mScrollOffset.x;
    const double y = std::min(std::max(point.y, area.y), area.y + area.height) + mScrollOffset.y;
    const RectT<float> first = GetFirstLineRect();
    std::int32_t line = 0;
    const RCPtr<LFont> font = GetTextFont();
    const double fontHeight = font ? font->GetHeight() : 0;
    // Lines past the first are found by font height and capped at the last line.
    if (y > area.y + first.y + first.height && fontHeight > 0)
        line = std::min(static_cast<std::int32_t>((y - (area.y + first.height)) / fontHeight) + 1,
                        std::max(0, GetLineCount() - 1));
    const std::int32_t length = GetLineLength(line);
    std::int32_t low = 0;
    std::int32_t high = length - 1;
    std::int32_t index = -1;
    // Binary search over character rectangles; a hit in a character's right half places the index
    // after it. For a character at 11 with width 7, x 16 lies past 14.5 and gives middle + 1.
    while (low <= high)
    {
        const std::int32_t middle = (low + high) / 2;
        const RectT<double> r = GetCharacterRect(middle);
        if (x < r.x)
            high = middle - 1;
        else if (x > r.x + r.width)
            low = middle + 1;
        else
        {
            index = x >= r.x + r.width / 2.0 ? middle + 1 : middle;
            break;
        }
    }
    if (index < 0)
        index = low < length ? 0 : length;
    if (index < 0 || index > mEdit.GetLength())
    {
        LogAssertion(TextBoxTexts::kSourcePath, kLineHitTestRange);
        // Out-of-range results are logged and clamped into 0 to the text length.
        index = std::min(std::max(index, 0), mEdit.GetLength());
    }
    return index;
}

double LTextBox::GetMaximumHorizontalScroll()
{
    const RectT<double> area = GetTextArea();
    const double extent = MeasureWidth(GetText());
    // Text width beyond the area plus the caret margin: 300 wide in a 192 area allows 108 +
    // kCaretMargin.
    return extent > area.width ? extent - area.width + kCaretMargin : 0.0;
}

QZRESULT LTextBox::ScrollCaretIntoView()
{
    // Returns 1 without scrolling when auto-scroll is off, a kinetic scroll runs, or the call
    // comes from inside SetScrollOffset; only horizontal auto-scroll is carried out.
    if (!(mAutoScroll[0] || mAutoScroll[1]) || IsKineticScrolling(0) || IsKineticScrolling(1) || mScrollGuard)
        return 1;
    if (!mAutoScroll[0])
        return 1;
    const RectT<double> area = GetTextArea();
    const double caretX = mCaretRect.x;
    const double caretWidth = mCaretRect.width;
    const double visible = caretX - mScrollOffset.x;
    double scrollX = mScrollOffset.x;
    // A caret left of the area scrolls so it lies kCaretMargin in from the content's start; one
    // right of it scrolls so its right edge plus the margin meets the area's right. With area 4 to
    // 196, a caret at 250 of width 1 and scroll 0 gives 251 + margin - 196.
    if (visible < area.x)
        scrollX = std::max(0.0, caretX - kCaretMargin);
    else if (visible + caretWidth > area.x + area.width)
        scrollX = caretX + caretWidth + kCaretMargin - (area.x + area.width);
    else
        return 1;
    // The base's SetScrollOffset is called directly, skipping this class's override, which would
    // extend a drag selection.
    LScrollView::SetScrollOffset(PointT<double>(scrollX, mScrollOffset.y));
    UpdateCaretRect();
    UpdateLooks();
    return kResultOk;
}

// ---------------------------------------------------------------------------------------------
// Host steps of the edit model

void LTextBox::OnEditTextStored()
{
    GetFirstLineRect();
    const PointT<int> size = mLayoutText->GetTextSize();
    // The client extent follows the laid-out text size, so the scroll range tracks the text.
    SetClientExtent(size.x, size.y);
}

void LTextBox::OnEditTextChanged()
{
    // The caret rectangle is updated before scrolling because ScrollCaretIntoView reads it;
    // NID_TEXTBOX_TEXT_CHANGE goes out last with the box as payload.
    UpdateCaretRect();
    ScrollCaretIntoView();
    UpdateLooks();
    DeliverNow(NID_TEXTBOX_TEXT_CHANGE, RCPtr<LRefCountedObject>(this));
}

void LTextBox::OnCaretMoved()
{
    UpdateCaretRect();
    ScrollCaretIntoView();
    InvalidateAll();
}

// ---------------------------------------------------------------------------------------------
// Looks

String LTextBox::GetToolTipText() const
{
    // A multi-line box uses the base tooltip; a single-line one uses WholeTextWhileClipped.
    return mEdit.mMultiLine ? LScrollView::GetToolTipText() : WholeTextWhileClipped(*this);
}

void LTextBox::UpdateLooks()
{
    // Before creation with no looks there is nothing to choose between.
    if (!mCreated && mLooks.GetCount() == 0)
        return;
    const bool hovered = mPointerOver || IsLeftDragging();
    std::int32_t base = kLookNormal;
    std::int32_t overlay = -1;
    RectT<double> overlayRect;
    // Disabled wins over focus; a focused box may overlay its selection, an unfocused empty box
    // with a hint shows the hint overlay.
    if (!IsEnabled())
        base = kLookDisabled;
    else if (HasFocus())
    {
        base = hovered ? kLookFocusedHover : kLookFocused;
        if (mEdit.HasSelection())
        {
            overlay = hovered ? kLookSelectionHover : kLookSelection;
            overlayRect = GetSelectionRect();
        }
    }
    else
    {
        base = hovered ? kLookHover : kLookNormal;
        if (GetText().IsEmpty() && !mHintText.IsEmpty())
        {
            base = kLookHint;
            overlay = kLookHintText;
            overlayRect = GetHintRect();
        }
    }
    ClearLookDrawingRegion(-1);
    if (HasLook(base))
        SetLookAlpha(base, true, 1.0f);
    // The overlay (selection or hint) draws only over its own rectangle and the base look around
    // it. An overlay with nothing to cover stays hidden: an empty region would not limit it.
    if (overlay < 0 || !HasLook(overlay) || overlayRect.width <= 0.0 || overlayRect.height <= 0.0)
        return;
    RgnLight region;
    region.AddArea(overlayRect);
    if (region.IsEmpty())
        return;
    SetLookDrawingRegion(overlay, region);
    if (HasLook(base))
        SetLookDrawingRegionExcluding(base, overlay);
    SetLookAlpha(overlay, false, 1.0f);
}

RectT<double> LTextBox::GetSelectionRect()
{
    const std::int32_t first = mEdit.GetSelectionStart();
    const std::int32_t last = first + mEdit.GetSelectionLength() - 1;
    const RectT<double> a = GetCharacterRect(first);
    const RectT<double> b = GetCharacterRect(last);
    const PointT<double>& scroll = GetScrollOffset();
    // Content to control coordinates first, so that a scrolled text is cut at the visible edges.
    const double left = std::min(a.x, b.x) - scroll.x;
    const double right = std::max(a.x + a.width, b.x + b.width) - scroll.x;
    const double top = std::min(a.y, b.y) - scroll.y;
    const double bottom = std::max(a.y + a.height, b.y + b.height) - scroll.y;
    RectT<double> visible;
    // A selection scrolled wholly out of the text area gives an empty rectangle, which UpdateLooks
    // leaves hidden.
    if (!RectT<double>::GetIntersection(RectT<double>(left, top, right - left, bottom - top), GetTextArea(), visible))
        return RectT<double>();
    return visible;
}

RectT<double> LTextBox::GetHintRect()
{
    // Laid out as the box lays out its own text, then the box's text goes back into the layout
    // that the caret and hit tests read.
    const RectT<float> line = LayOutFirstLine(mHintText);
    GetFirstLineRect();
    const RectT<double> area = GetTextArea();
    return RectT<double>(area.x + line.x, area.y + line.y, line.width, line.height);
}

// ---------------------------------------------------------------------------------------------
// Creation

QZRESULT LTextBox::ApplyDescriptor(const RCPtr<LControlDescriptor>& descriptor)
{
    // The text is saved before the base applies the descriptor; when a LABEL creation parameter
    // exists the saved text is set back and the label becomes the hint.
    const String text(GetText());
    const QZRESULT result = LScrollView::ApplyDescriptor(descriptor);
    String hint;
    const RCPtr<LStringTable>& params = descriptor ? descriptor->mCreateParams : RCPtr<LStringTable>::Null;
    if (params && params->Lookup(String("LABEL"), hint))
    {
        LControl::SetText(text);
        mHintText = hint;
        if (!hint.IsEmpty() && HasLook(kLookHintText))
            GetLook(kLookHintText)->SetText(hint);
        else if (!hint.IsEmpty())
            LogAssertion(TextBoxTexts::kSourcePath, kLineNoHintLook);
    }
    return result;
}

QZRESULT LTextBox::Initialize()
{
    if (LScrollView::Initialize() < 0)
    {
        LogAssertion(TextBoxTexts::kSourcePath, TextBoxTexts::kLineBaseInitialize);
        // A failed base Initialize is logged but still answers 0.
        return 0;
    }
    if (!HasLook(0) || !GetLook(0)->HasText())
        LogAssertion(TextBoxTexts::kSourcePath, kLineNoTextLook);
    mTextScrollsWithContent = true;
    // The caret rectangle and looks are set once here so the first draw has them.
    UpdateCaretRect();
    UpdateLooks();
    return 0;
}

void LTextBox::ProcessRootWindowAquired()
{
    // The base registers pending idle requests and tells the scroll bars about the root window.
    LScrollView::ProcessRootWindowAquired();
    if (TextBoxApp() == nullptr || !TextBoxApp()->GetFrameworkStringTable())
        return;
    const RCPtr<LStringTable>& strings = TextBoxApp()->GetFrameworkStringTable();
    RCPtr<LMenuDescriptor> menu(new LMenuDescriptor());
    // Four entries, one per command; a missing label string is logged and its item still added.
    for (std::size_t i = 0; i < 4; ++i)
    {
        String label;
        if (!strings->Lookup(String(kMenuLabelKeys[i]), label))
            LogAssertion(TextBoxTexts::kSourcePath, kLineMenuString);
        menu->AddTextItem(label, String(kMenuCommands[i]), true, false);
    }
    SetContextMenu(RCPtr<LRefCountedObject>(menu));
}

// ---------------------------------------------------------------------------------------------
// Edit commands

namespace {

// The clipboard's text; false when there is no clipboard or it holds no text.
bool TextBoxClipboardText(String& text)
{
    if (TextBoxApp() == nullptr || !TextBoxApp()->GetClipboard())
        return false;
    const RCPtr<LRefCountedObject> data = TextBoxApp()->GetClipboard()->GetData();
    // Only a String object on the clipboard counts as text.
    const auto* stringable = dynamic_cast<const String*>(data.Get());
    if (stringable == nullptr)
        return false;
    text = *stringable;
    return true;
}

} // namespace

bool LTextBox::CanPerformEdit(std::int32_t code)
{
    // Codes outside delete to paste are logged and judged as paste.
    if (code < LClipboard::kEditDelete || code > LClipboard::kEditPaste)
    {
        LogAssertion(TextBoxTexts::kSourcePath, kLineEditCode);
        code = LClipboard::kEditPaste;
    }
    String clipboard;
    // The clipboard is read only for a paste.
    const bool hasText = code == LClipboard::kEditPaste && TextBoxClipboardText(clipboard);
    return mEdit.CanPerformEdit(code, hasText ? &clipboard : nullptr);
}

QZRESULT LTextBox::PerformEdit(std::int32_t code)
{
    String clipboard;
    const bool hasText = code == LClipboard::kEditPaste && TextBoxClipboardText(clipboard);
    // Copy and cut are refused before the model acts when there is no clipboard, so a cut never
    // removes text it could not store.
    if ((code == LClipboard::kEditCopy || code == LClipboard::kEditCut)
        && (TextBoxApp() == nullptr || !TextBoxApp()->GetClipboard()))
        return kResultFailed;
    String copied;
    const QZRESULT result = mEdit.PerformEdit(code, hasText ? &clipboard : nullptr, copied);
    // The copied text goes to the clipboard wrapped as a stringable object, after the model has
    // already changed for a cut.
    if (result >= 0 && (code == LClipboard::kEditCopy || code == LClipboard::kEditCut))
        TextBoxApp()->GetClipboard()->SetData(RCPtr<LRefCountedObject>(
            new LWrapperStringable<String, &StringToString, LTaggableObject>(copied)));
    return result;
}

QZRESULT LTextBox::GetCommandState(const String& command, bool& enabled)
{
    // Returns 0 for a known edit command and 1 for any other; enabled comes from the clipboard's
    // CanPerformEditOnFocus for that code.
    for (std::int32_t code = 0; code < 4; ++code)
    {
        if (command == kEditCommands[code])
        {
            enabled = TextBoxApp() != nullptr && TextBoxApp()->GetClipboard()
                && TextBoxApp()->GetClipboard()->CanPerformEditOnFocus(code);
            return 0;
        }
    }
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Input

QZRESULT LTextBox::ProcessKey(const RCPtr<LKeyParam>& key)
{
    // A null key is passed on.
    if (!key)
        return 1;
    return mEdit.ProcessKey(key->mKey);
}

void LTextBox::OnLeftButtonDown(const RCPtr<LMouseButtonParam>& param)
{
    if (!param)
        return;
    // Shift with the press extends the selection from its anchor.
    const std::int32_t index = HitTestText(PointT<double>(param->mX, param->mY));
    mEdit.PressAt(index, (param->mModifiers & kModifierShift) != 0);
}

void LTextBox::ExtendSelectionToPoint(const PointT<double>& point)
{
    mEdit.ExtendSelection(HitTestText(point));
}

void LTextBox::OnMouseMoved(const RCPtr<LPointWithModifiersParam>& param)
{
    if (!param || !IsLeftDragging())
        return;
    const PointT<double> point(param->mX, param->mY);
    ExtendSelectionToPoint(point);
    if (!mAutoScroll[0])
        return;
    const RectT<double> area = GetTextArea();
    const double right = area.x + area.width;
    const double left = area.x;
    // Inside kAutoScrollZone of either edge a kinetic scroll starts, its speed five times the
    // depth into the zone, negative on the left. With a zone of 10 and the right edge at 196, x
    // 200 gives (200 - 186 + 1) * 5 = 75; with the left edge at 4, x 0 gives (0 - 14 + 1) * 5 =
    // -65.
    if (point.x > right - kAutoScrollZone)
        StartKineticScroll(0, (point.x - (right - kAutoScrollZone) + 1) * 5, GetMaximumHorizontalScroll(), 0,
                           RCPtr<LControl>(this));
    else if (point.x < left + kAutoScrollZone)
        StartKineticScroll(0, (point.x - (left + kAutoScrollZone) + 1) * 5, GetMaximumHorizontalScroll(), 0,
                           RCPtr<LControl>(this));
    else
        StopKineticScroll(0);
}

void LTextBox::OnLeftClick(const RCPtr<LMouseButtonParam>& param)
{
    // Only a double click or Ctrl+click selects the word at the caret, which the preceding button
    // press has placed.
    if (!param || !(param->mDoubleClick != 0 || (param->mModifiers & kModifierCtrl) != 0))
        return;
    mEdit.SelectWordAtCaret();
}

PointT<double> LTextBox::GetPointerPosition()
{
    LRootWindow* root = GetRootWindow();
    // Without a root window the last stored pointer is used.
    if (root == nullptr)
        return mLastPointer;
    const PointT<int> pointer = root->GetMousePosition();
    return RootToLocal(PointT<double>(pointer.x, pointer.y));
}

PointT<double> LTextBox::SetScrollOffset(const PointT<double>& offset)
{
    // The guard stops reentry: extending the selection moves the caret, whose ScrollCaretIntoView
    // sees the guard and returns, and nested calls return the offset unchanged.
    if (mScrollGuard)
        return mScrollOffset;
    mScrollGuard = true;
    const PointT<double> result = LScrollView::SetScrollOffset(offset);
    // A kinetic scroll that reached either end is stopped.
    if (IsKineticScrolling(0) && (mScrollOffset.x <= 0.0 || mScrollOffset.x >= GetMaximumHorizontalScroll()))
        StopKineticScroll(0);
    // While selecting by drag the selection follows the pointer over the scrolled text; the looks
    // follow either way, as the selection's rectangle moved with the text.
    if (IsLeftDragging())
        ExtendSelectionToPoint(GetPointerPosition());
    UpdateLooks();
    mScrollGuard = false;
    return result;
}

QZRESULT LTextBox::SetFocus(bool forward)
{
    // A box that holds the focus validates first; the result does not stop the focus change.
    if (HasFocus())
        Validate();
    return LScrollView::SetFocus(forward);
}

void LTextBox::OnConditionsChanged(const RCPtr<LConditionsParam>& conditions)
{
    LScrollView::OnConditionsChanged(conditions);
    if (!conditions)
        return;
    const std::int32_t oldBits = conditions->mOldConditions;
    const std::int32_t newBits = conditions->mNewConditions;
    // XOR gives the bits that changed; a gained and a lost focus are told apart by the new bits.
    const std::int32_t changed = oldBits ^ newBits;
    // Text input is switched on the application's first root window.
    LRootWindow* root = TextBoxApp() != nullptr && TextBoxApp()->GetRootWindowCount() > 0
        ? TextBoxApp()->GetRootWindow(0).Get()
        : nullptr;
    if ((changed & kHasFocus) != 0 && (newBits & kHasFocus) != 0)
    {
        if (root != nullptr)
            root->SetTextInputActive(true, this);
        ScrollCaretIntoView();
        UpdateLooks();
        mEdit.RestartBlink();
        InvalidateAll();
        // Idle ticks drive the caret blink while focused.
        RequestIdle();
    }
    else if ((changed & kHasFocus) != 0)
    {
        if (root != nullptr)
            root->SetTextInputActive(false, this);
        ReleaseIdle();
        mEdit.HideCaret();
        // On losing focus the view scrolls back to the start through the base call, skipping the
        // drag-selection handling in this class's override.
        LScrollView::SetScrollOffset(PointT<double>(0.0, 0.0));
        UpdateCaretRect();
        UpdateLooks();
        InvalidateAll();
    }
    else
    {
        if ((changed & kPointerOver) != 0 && (newBits & kPointerOver) != 0 && GetRootWindow() != nullptr)
            GetRootWindow()->SetCursorById(String(kIBeamCursor));
        if ((changed & kLeftDrag) != 0 && (newBits & kLeftDrag) == 0)
        {
            StopKineticScroll(0);
            StopKineticScroll(1);
        }
    }
    const bool leftDragEnded = (changed & kLeftDrag) != 0 && (newBits & kLeftDrag) == 0;
    // Focus, enabled and pointer changes and the end of a drag restyle the looks.
    if ((changed & (kHasFocus | kEnabled | kPointerOver)) != 0 || leftDragEnded)
        UpdateLooks();
}

void LTextBox::ProcessIdle()
{
    if (!HasFocus())
        return;
    // The blink steps only while focused; each toggle repaints.
    if (mEdit.StepBlink(GetEditTime()))
        InvalidateAll();
}

void LTextBox::DrawContent(const RCPtr<LRenderer>& renderer)
{
    if (!renderer || !HasFocus() || !mEdit.IsCaretShown())
        return;
    // The caret rectangle is in content coordinates; subtracting the scroll gives control
    // coordinates.
    const float x = static_cast<float>(mCaretRect.x - mScrollOffset.x);
    const float y = static_cast<float>(mCaretRect.y - mScrollOffset.y);
    const std::uint32_t pixel = GetLookPixel(PointT<int>(static_cast<int>(x), static_cast<int>(y)), -1);
    // The look pixel under the caret picks its colour from the sum of its red, green and blue
    // bytes: 0x202020 sums to 96 and gets a white caret.
    const std::uint32_t sum = ((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF);
    const Color colour = sum < kDarkBackgroundSum ? Color(1.0f, 1.0f, 1.0f, 1.0f) : Color(0.0f, 0.0f, 0.0f, 1.0f);
    renderer->FillRectangle(RectT<int>(static_cast<int>(x), static_cast<int>(y), 1,
                                       static_cast<int>(mCaretRect.height)),
                            colour, false);
}

} // namespace QZ
