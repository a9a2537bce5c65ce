// The text box: its edit model (caret, selection, key table, filter, maximum length, blink) and
// the validation parameter.
#include "QZFramework/Controls/TextBox.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace QZ {

namespace {

// Key words as the key table compares them: the virtual key with its marker and the modifiers.
constexpr std::int32_t Vk(std::uint32_t virtualKey, std::int32_t modifiers = 0)
{
    return static_cast<std::int32_t>(virtualKey << KeyCode::kVirtualKeyShift) | KeyCode::kFromVirtualKey | modifiers;
}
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
constexpr std::uint32_t kTabCharacter = 9;
constexpr std::uint32_t kBackspaceCharacter = 8;

bool IsSpace(char c)
{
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
        mValid = text == mOldText;
    }
}

// ---------------------------------------------------------------------------------------------
// Text

QZRESULT TextEditModel::SetTextAndNotify(const String& text, bool moveCaret)
{
    if (mHost.StoreEditText(text) == 1)
        return 1;
    mModified = true;
    mHost.OnEditTextStored();
    ClearSelection();
    // A shorter text must not leave the caret past its end, where typing and measuring fail.
    mCaret = std::min(mCaret, GetLength());
    if (moveCaret)
        SetCaretPosition(0, true);
    mHost.OnEditTextChanged();
    return kResultOk;
}

void TextEditModel::SetMaxLength(std::int32_t n)
{
    mMaxLength = n;
    if (n > 0 && GetLength() > n)
    {
        SetTextAndNotify(String(GetText(), 0, static_cast<std::uint32_t>(n)), false);
        SetCaretPosition(GetLength(), true);
    }
}

bool TextEditModel::FitsMaxLength(std::int32_t added) const
{
    return mMaxLength <= 0 || GetLength() + added - mSelectionLength <= mMaxLength;
}

// ---------------------------------------------------------------------------------------------
// Caret and selection

QZRESULT TextEditModel::SetCaretPosition(std::int32_t index, bool force)
{
    if (index < 0 || index > GetLength())
        return kResultInvalidArgument;
    const bool same = index == mCaret;
    if (same && !force)
    {
        if (!HasSelection())
            mAnchor = mCaret;
        return 1;
    }
    if (!HasSelection())
        mAnchor = index;
    mCaret = index;
    RestartBlink();
    mHost.OnCaretMoved();
    return same ? 1 : 0;
}

void TextEditModel::SetSelection(std::int32_t first, std::int32_t last)
{
    const std::int32_t oldStart = mSelectionStart;
    const std::int32_t oldLength = mSelectionLength;
    const std::int32_t length = GetLength();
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
    if (mSelectionStart != oldStart || mSelectionLength != oldLength)
        mHost.OnSelectionChanged();
}

void TextEditModel::SetSelectionRange(std::int32_t start, std::int32_t count, std::int32_t anchor)
{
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
    mAnchor = anchor;
}

void TextEditModel::ExtendSelection(std::int32_t index)
{
    SetSelectionRange(std::min(mAnchor, index), std::abs(index - mAnchor), mAnchor);
    SetCaretPosition(index, false);
}

void TextEditModel::GetSelection(std::int32_t& first, std::int32_t& last) const
{
    first = mSelectionStart;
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
    String text(GetText());
    text.Delete(static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(mSelectionLength));
    if (SetTextAndNotify(text, false) == kResultOk)
        SetCaretPosition(start, true);
}

QZRESULT TextEditModel::DeleteRange(std::int32_t index, std::int32_t count)
{
    if (mReadOnly)
        return 1;
    if (index < 0 || count <= 0 || index + count > GetLength())
        return 1;
    String text(GetText());
    text.Delete(static_cast<std::uint32_t>(index), static_cast<std::uint32_t>(count));
    if (SetTextAndNotify(text, false) != kResultOk)
        return 1;
    SetCaretPosition(index, true);
    return kResultOk;
}

QZRESULT TextEditModel::ReplaceSelection(const String& text)
{
    const std::int32_t added = static_cast<std::int32_t>(text.GetLength());
    if (!HasSelection() || !FitsMaxLength(added))
        return kResultFailed;
    const std::int32_t start = mSelectionStart;
    String replaced(GetText());
    replaced.Delete(static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(mSelectionLength));
    replaced.Insert(static_cast<std::uint32_t>(start), text);
    const QZRESULT result = SetTextAndNotify(replaced, false);
    SetCaretPosition(start + added, true);
    ClearSelection();
    return result;
}

QZRESULT TextEditModel::InsertCharacter(char character)
{
    if (mReadOnly)
        return 1;
    String text(GetText());
    std::int32_t at = mCaret;
    if (HasSelection())
    {
        at = mSelectionStart;
        text.Delete(static_cast<std::uint32_t>(mSelectionStart), static_cast<std::uint32_t>(mSelectionLength));
        ClearSelection();
        mCaret = at;
    }
    const bool room = mMaxLength <= 0 || static_cast<std::int32_t>(text.GetLength()) < mMaxLength;
    if (room)
        text.Insert(static_cast<std::uint32_t>(at), String(character));
    if (SetTextAndNotify(text, false) != kResultOk)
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
    if (mFilter.IsEmpty())
        return true;
    const bool listed = std::memchr(mFilter.GetCString(), static_cast<int>(character), mFilter.GetLength()) != nullptr;
    return listed == mFilterOnly;
}

bool TextEditModel::AcceptsText(const String& text) const
{
    for (std::uint32_t i = 0; i < text.GetLength(); ++i)
        if (!AcceptsCharacter(static_cast<unsigned char>(text[i])))
            return false;
    return true;
}

bool TextEditModel::CanPerformEdit(std::int32_t code, const String* clipboardText) const
{
    if (code == kEditDelete || code == kEditCut || code == kEditCopy)
        return HasSelection();
    return clipboardText != nullptr && AcceptsText(*clipboardText)
        && FitsMaxLength(static_cast<std::int32_t>(clipboardText->GetLength()));
}

QZRESULT TextEditModel::PerformEdit(std::int32_t code, const String* clipboardText, String& copied)
{
    switch (code)
    {
    case kEditCopy:
    case kEditCut:
    case kEditDelete:
        if (!HasSelection())
            return kResultFailed;
        if (code != kEditDelete)
            copied = GetSelectedText();
        if (code != kEditCopy)
            DeleteSelection();
        return kResultOk;
    case kEditPaste:
    {
        if (clipboardText == nullptr || !AcceptsText(*clipboardText))
            return kResultFailed;
        if (HasSelection())
            return ReplaceSelection(*clipboardText);
        if (!FitsMaxLength(static_cast<std::int32_t>(clipboardText->GetLength())))
            return kResultFailed;
        String text(GetText());
        const std::int32_t at = mCaret;
        text.Insert(static_cast<std::uint32_t>(at), *clipboardText);
        if (SetTextAndNotify(text, false) != kResultOk)
            return kResultFailed;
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
    switch (code)
    {
    case Vk(kVkLeft):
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
            SetSelectionRange(0, mAnchor, mAnchor);
            SetCaretPosition(0, false);
        }
        return 0;
    case Vk(kVkEnd, kShift):
        if (mCaret < length)
        {
            if (!HasSelection())
                mAnchor = mCaret;
            SetSelectionRange(mAnchor, length - mAnchor, mAnchor);
            SetCaretPosition(length, false);
        }
        return 0;
    case Vk(kVkBack):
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
        return mHost.ValidateEditText() ? 1 : 0;
    default:
        break;
    }

    if (key.HasNoVirtualKey())
    {
        const std::uint32_t character = key.GetCharacter();
        if (character <= 0xFF && character != kTabCharacter && std::isprint(static_cast<int>(character)) != 0)
        {
            if (AcceptsCharacter(character))
                InsertCharacter(static_cast<char>(character));
            return 0;
        }
        return character == kBackspaceCharacter ? 0 : 1;
    }
    if (code < 0 || (code & KeyCode::kFromVirtualKey) == 0)
        return 0;
    // Keys that will come again as characters are taken here, so they travel no further.
    const std::uint32_t virtualKey = key.GetVirtualKey();
    const bool typing = virtualKey == kVkSpace || (virtualKey >= '0' && virtualKey <= '9')
        || (virtualKey >= 'A' && virtualKey <= 'Z');
    const bool commandModifier = (code & (KeyCode::kCtrl | KeyCode::kAlt | KeyCode::kCmd)) != 0;
    return typing && !commandModifier ? 0 : 1;
}

void TextEditModel::PressAt(std::int32_t index, bool shift)
{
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
    mCaretShown = true;
    mNextBlinkTime = mHost.GetEditTime() + kCaretShownSeconds;
}

bool TextEditModel::StepBlink(double now)
{
    if (now < mNextBlinkTime)
        return false;
    mCaretShown = !mCaretShown;
    mNextBlinkTime = now + (mCaretShown ? kCaretShownSeconds : kCaretHiddenSeconds);
    return true;
}

} // namespace QZ
