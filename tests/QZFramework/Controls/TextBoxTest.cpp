#include "QZFramework/Controls/TextBox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using QZ::KeyCode;
using QZ::String;
using QZ::TextEditModel;

// The host of an edit model in these tests: the text, the clock and what the model told it.
struct EditHost : QZ::ITextEditHost
{
    const String& GetEditText() const override { return mText; }
    QZ::QZRESULT StoreEditText(const String& text) override
    {
        if (text == mText)
            return 1;
        mText = text;
        return 0;
    }
    void OnEditTextChanged() override { ++mChanges; }
    void OnSelectionChanged() override { ++mSelectionChanges; }
    bool ValidateEditText() override { return mValid; }
    double GetEditTime() const override { return mNow; }

    String mText;
    int mChanges = 0;
    int mSelectionChanges = 0;
    bool mValid = true;
    double mNow = 0.0;
};

KeyCode Virtual(std::uint32_t virtualKey, std::int32_t modifiers = 0)
{
    KeyCode key(QZ::VirtualKey(0), 0);
    key.mCode = static_cast<std::int32_t>(virtualKey << 16) | KeyCode::kFromVirtualKey | modifiers;
    return key;
}
KeyCode Character(std::uint16_t character)
{
    KeyCode key(QZ::VirtualKey(0), 0);
    key.mCode = character;
    return key;
}
constexpr std::int32_t kShift = KeyCode::kShift;
constexpr std::int32_t kCtrl = KeyCode::kCtrl;

// A text with its caret "|" and selection "[...]" marked, as the tables write states.
struct Marked
{
    std::string text;
    int caret = 0;
    int start = -1;
    int end = -1;
};

Marked Parse(const std::string& marked)
{
    Marked state;
    for (char c : marked)
    {
        const int at = static_cast<int>(state.text.size());
        if (c == '|')
            state.caret = at;
        else if (c == '[')
            state.start = at;
        else if (c == ']')
            state.end = at;
        else
            state.text += c;
    }
    return state;
}

std::string Show(const TextEditModel& model)
{
    const std::string text = model.GetText().GetCString();
    std::string shown;
    for (int at = 0; at <= static_cast<int>(text.size()); ++at)
    {
        if (model.HasSelection() && at == model.GetSelectionStart())
            shown += '[';
        if (at == model.GetCaret())
            shown += '|';
        if (model.HasSelection() && at == model.GetSelectionStart() + model.GetSelectionLength())
            shown += ']';
        if (at < static_cast<int>(text.size()))
            shown += text[static_cast<std::size_t>(at)];
    }
    return shown;
}

// Puts the model into the marked state; the anchor is the selection's end away from the caret.
void Prepare(TextEditModel& model, const std::string& marked)
{
    const Marked state = Parse(marked);
    model.SetTextAndNotify(String(state.text.c_str()), true);
    model.SetCaretPosition(state.caret, false);
    if (state.start >= 0)
    {
        const int anchor = state.caret == state.start ? state.end : state.start;
        model.SetSelectionRange(state.start, state.end - state.start, anchor);
    }
}

struct KeyCase
{
    const char* before;
    KeyCode key;
    const char* after;
    std::int32_t result;
};

void RunKeyTable(const std::vector<KeyCase>& cases, bool multiLine = false)
{
    for (const KeyCase& c : cases)
    {
        EditHost host;
        TextEditModel model(host);
        model.mMultiLine = multiLine;
        Prepare(model, c.before);
        ASSERT_EQ(c.before, Show(model)) << "set-up of " << c.before;
        EXPECT_EQ(c.result, model.ProcessKey(c.key)) << c.before << " key " << std::hex << c.key.mCode;
        EXPECT_EQ(c.after, Show(model)) << c.before << " key " << std::hex << c.key.mCode;
    }
}

TEST(TextEditModelTest, CaretAndSelectionKeys)
{
    RunKeyTable({
        {"ab|cd", Virtual(37), "a|bcd", 0},
        {"|abcd", Virtual(37), "|abcd", 0},
        {"a[bc|]d", Virtual(37), "ab|cd", 0},
        {"ab|cd", Virtual(39), "abc|d", 0},
        {"abcd|", Virtual(39), "abcd|", 0},
        {"ab|cd", Virtual(37, kShift), "a[|b]cd", 0},
        {"a[|b]cd", Virtual(37, kShift), "[|ab]cd", 0},
        {"[ab|]cd", Virtual(37, kShift), "[a|]bcd", 0},
        {"|abcd", Virtual(37, kShift), "|abcd", 0},
        {"ab|cd", Virtual(39, kShift), "ab[c|]d", 0},
        {"a[|bc]d", Virtual(39, kShift), "ab[|c]d", 0},
        {"abcd|", Virtual(39, kShift), "abcd|", 0},
        {"one two| three", Virtual(37, kCtrl), "one |two three", 0},
        {"one two |three", Virtual(37, kCtrl), "one |two three", 0},
        {"o|ne", Virtual(37, kCtrl), "|one", 0},
        {"o|ne two", Virtual(39, kCtrl), "one |two", 0},
        {"one tw|o", Virtual(39, kCtrl), "one two|", 0},
        {"one tw|o", Virtual(37, kCtrl | kShift), "one [|tw]o", 0},
        {"o|ne two", Virtual(39, kCtrl | kShift), "o[ne |]two", 0},
        {"ab|cd", Virtual(36), "|abcd", 0},
        {"a[b|]cd", Virtual(35), "abcd|", 0},
        {"ab|cd", Virtual(36, kShift), "[|ab]cd", 0},
        {"ab|cd", Virtual(35, kShift), "ab[cd|]", 0},
        {"|abcd", Virtual(36, kShift), "|abcd", 0},
        {"ab|cd", Virtual(38), "ab|cd", 1},
        {"ab|cd", Virtual(40, kCtrl | kShift), "ab|cd", 1},
    });
    RunKeyTable({{"ab|cd", Virtual(38), "ab|cd", 0}, {"ab|cd", Virtual(40, kShift), "ab|cd", 0}}, true);
}

TEST(TextEditModelTest, DeletingAndTypingKeys)
{
    RunKeyTable({
        {"ab|cd", Virtual(8), "a|cd", 0},
        {"a[bc|]d", Virtual(8), "a|d", 0},
        {"|ab", Virtual(8), "|ab", 0},
        {"ab|cd", Virtual(46, kShift), "a|cd", 0},
        {"ab|cd", Virtual(46), "ab|d", 0},
        {"a[|bc]d", Virtual(46), "a|d", 0},
        {"abcd|", Virtual(46), "abcd|", 0},
        {"ab|cd", Virtual(46, kCtrl), "ab|", 0},
        {"ab|cd", Character('x'), "abx|cd", 0},
        {"a[bc|]d", Character('x'), "ax|d", 0},
        {"ab|", Character(' '), "ab |", 0},
        // Tab and control characters are not typed; the Backspace character is taken.
        {"ab|", Character(9), "ab|", 1},
        {"ab|", Character(1), "ab|", 1},
        {"ab|", Character(8), "ab|", 0},
        {"ab|", Character(0x263A), "ab|", 1},
        // Virtual keys that come again as characters are taken, command keys go on.
        {"ab|", Virtual('A'), "ab|", 0},
        {"ab|", Virtual(' '), "ab|", 0},
        {"ab|", Virtual('7', kShift), "ab|", 0},
        {"ab|", Virtual('A', kCtrl), "ab|", 1},
        {"ab|", Virtual(112), "ab|", 1},
    });
}

TEST(TextEditModelTest, CharacterFilterIsExact)
{
    struct Case
    {
        const char* filter;
        bool filterOnly;
        const char* typed;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"0123456789", true, "1a2-3 ", "123"},
        {"0123456789", false, "1a2-3 ", "a- "},
        {"", true, "1a -", "1a -"},
        // A strict hexadecimal filter: lower case and separators stay out.
        {"0123456789ABCDEF", true, "0aA:fF9", "0AF9"},
    };
    for (const Case& c : cases)
    {
        EditHost host;
        TextEditModel model(host);
        model.SetFilter(String(c.filter), c.filterOnly);
        for (const char* p = c.typed; *p != '\0'; ++p)
            EXPECT_EQ(0, model.ProcessKey(Character(static_cast<std::uint16_t>(*p)))) << c.filter << " typing " << *p;
        EXPECT_STREQ(c.text, host.mText.GetCString()) << c.filter << (c.filterOnly ? " only" : " except");
    }
}

TEST(TextEditModelTest, PasteObeysTheFilterAndTheMaximumLength)
{
    EditHost host;
    TextEditModel model(host);
    model.SetFilter(String("0123456789"), true);
    model.SetMaxLength(6);
    Prepare(model, "12|34");
    String copied;

    const String letters("5x");
    EXPECT_FALSE(model.CanPerformEdit(TextEditModel::kEditPaste, &letters));
    EXPECT_EQ(QZ::kResultFailed, model.PerformEdit(TextEditModel::kEditPaste, &letters, copied));
    const String tooLong("567");
    EXPECT_FALSE(model.CanPerformEdit(TextEditModel::kEditPaste, &tooLong));
    EXPECT_EQ(QZ::kResultFailed, model.PerformEdit(TextEditModel::kEditPaste, &tooLong, copied));
    EXPECT_FALSE(model.CanPerformEdit(TextEditModel::kEditPaste, nullptr));
    EXPECT_EQ("12|34", Show(model));

    const String digits("56");
    EXPECT_TRUE(model.CanPerformEdit(TextEditModel::kEditPaste, &digits));
    EXPECT_EQ(0, model.PerformEdit(TextEditModel::kEditPaste, &digits, copied));
    EXPECT_EQ("1256|34", Show(model));

    // Over a selection the selection's length makes room.
    Prepare(model, "1[23|]456");
    EXPECT_EQ(QZ::kResultFailed, model.PerformEdit(TextEditModel::kEditPaste, &tooLong, copied));
    EXPECT_EQ(0, model.PerformEdit(TextEditModel::kEditPaste, &digits, copied));
    EXPECT_EQ("156|456", Show(model));
}

TEST(TextEditModelTest, CopyCutAndDeleteNeedASelection)
{
    EditHost host;
    TextEditModel model(host);
    Prepare(model, "ab|cd");
    String copied;
    for (std::int32_t code : {TextEditModel::kEditCopy, TextEditModel::kEditCut, TextEditModel::kEditDelete})
    {
        EXPECT_FALSE(model.CanPerformEdit(code, nullptr));
        EXPECT_EQ(QZ::kResultFailed, model.PerformEdit(code, nullptr, copied));
    }
    EXPECT_EQ(QZ::kResultFailed, model.PerformEdit(7, nullptr, copied));

    Prepare(model, "a[bc|]d");
    EXPECT_EQ(0, model.PerformEdit(TextEditModel::kEditCopy, nullptr, copied));
    EXPECT_STREQ("bc", copied.GetCString());
    EXPECT_EQ("a[bc|]d", Show(model));
    copied = String();
    EXPECT_EQ(0, model.PerformEdit(TextEditModel::kEditCut, nullptr, copied));
    EXPECT_STREQ("bc", copied.GetCString());
    EXPECT_EQ("a|d", Show(model));
    Prepare(model, "[|ad]");
    copied = String();
    EXPECT_EQ(0, model.PerformEdit(TextEditModel::kEditDelete, nullptr, copied));
    EXPECT_TRUE(copied.IsEmpty());
    EXPECT_EQ("|", Show(model));
}

TEST(TextEditModelTest, MaximumLengthReadOnlyAndTextChanges)
{
    EditHost host;
    TextEditModel model(host);
    Prepare(model, "12|34");
    model.SetMaxLength(4);
    const int changes = host.mChanges;
    EXPECT_EQ(0, model.ProcessKey(Character('5')));
    EXPECT_EQ("12|34", Show(model));
    EXPECT_EQ(changes, host.mChanges);

    // A shorter maximum cuts the text and puts the caret at its end.
    model.SetMaxLength(2);
    EXPECT_EQ("12|", Show(model));

    // Setting the same text again announces nothing; a new one moves the caret to the start.
    host.mChanges = 0;
    EXPECT_EQ(1, model.SetTextAndNotify(String("12"), true));
    EXPECT_EQ(0, model.SetTextAndNotify(String("9"), true));
    EXPECT_EQ(1, host.mChanges);
    EXPECT_EQ("|9", Show(model));
    EXPECT_TRUE(model.mModified);

    model.mReadOnly = true;
    Prepare(model, "9|");
    EXPECT_EQ(0, model.ProcessKey(Character('1')));
    EXPECT_EQ(0, model.ProcessKey(Virtual(8)));
    EXPECT_EQ("9|", Show(model));
}

TEST(TextEditModelTest, AShorterTextKeepsTheCaretInsideIt)
{
    // A validation that shortens the text does so without moving the caret; typing must still
    // land at the text's end.
    EditHost host;
    TextEditModel model(host);
    Prepare(model, "12345|");
    model.SetTextAndNotify(String("5"), false);
    EXPECT_EQ("5|", Show(model));
    model.ProcessKey(Character('6'));
    EXPECT_EQ("56|", Show(model));
}

TEST(TextEditModelTest, EnterAnswersTheValidFlag)
{
    EditHost host;
    TextEditModel model(host);
    EXPECT_EQ(1, model.ProcessKey(Virtual(13)));
    host.mValid = false;
    EXPECT_EQ(0, model.ProcessKey(Virtual(13)));
}

TEST(TextEditModelTest, PressesAndDoubleClicksSelect)
{
    EditHost host;
    TextEditModel model(host);
    Prepare(model, "one two| three");
    model.PressAt(5, true);
    EXPECT_EQ("one t[|wo] three", Show(model));
    model.PressAt(1, false);
    EXPECT_EQ("o|ne two three", Show(model));
    model.PressAt(9, true);
    EXPECT_EQ("o[ne two t|]hree", Show(model));

    Prepare(model, "one tw|o three");
    model.SelectWordAtCaret();
    EXPECT_EQ("one [two|] three", Show(model));
}

TEST(TextEditModelTest, SelectionBounds)
{
    EditHost host;
    TextEditModel model(host);
    Prepare(model, "abcd|");
    model.SetSelection(0, -1);
    EXPECT_EQ(4, model.GetSelectionLength());
    model.SetSelection(3, 1);
    std::int32_t first = 0;
    std::int32_t last = 0;
    model.GetSelection(first, last);
    EXPECT_EQ(1, first);
    EXPECT_EQ(3, last);
    // Outside the text, or below -1: nothing changes.
    model.SetSelection(2, 9);
    model.SetSelection(-2, 0);
    model.GetSelection(first, last);
    EXPECT_EQ(1, first);
    EXPECT_EQ(3, last);
    model.ClearSelection();
    EXPECT_FALSE(model.HasSelection());
    EXPECT_EQ(QZ::kResultInvalidArgument, model.SetCaretPosition(5, false));
    EXPECT_EQ(QZ::kResultInvalidArgument, model.SetCaretPosition(-1, false));
}

TEST(TextEditModelTest, CaretBlinksHalfASecondOnAndAThirdOff)
{
    EditHost host;
    TextEditModel model(host);
    host.mNow = 10.0;
    model.RestartBlink();
    EXPECT_FALSE(model.StepBlink(10.49));
    EXPECT_TRUE(model.IsCaretShown());
    EXPECT_TRUE(model.StepBlink(10.5));
    EXPECT_FALSE(model.IsCaretShown());
    EXPECT_DOUBLE_EQ(10.8, model.GetNextBlinkTime());
    EXPECT_FALSE(model.StepBlink(10.79));
    EXPECT_TRUE(model.StepBlink(10.8));
    EXPECT_TRUE(model.IsCaretShown());
    EXPECT_DOUBLE_EQ(11.3, model.GetNextBlinkTime());
    // Every caret move shows the caret for a full phase again.
    host.mNow = 11.0;
    model.SetTextAndNotify(String("ab"), true);
    model.SetCaretPosition(1, false);
    EXPECT_TRUE(model.IsCaretShown());
    EXPECT_DOUBLE_EQ(11.5, model.GetNextBlinkTime());
}

TEST(TextValidationParamsTest, LimitInteger)
{
    struct Case
    {
        const char* old;
        bool correct;
        const char* newText;
        bool valid;
    };
    const std::vector<Case> cases = {
        {"50", false, "50", true},   {"150", false, "150", false}, {"150", true, "100", true},
        {"  -7x", true, "0", true},  {"abc", true, "0", true},     {" 42", false, " 42", false},
        {"99999999999999999999", true, "100", true},
    };
    for (const Case& c : cases)
    {
        QZ::LTextValidationParams params{String(c.old), String(c.old)};
        params.LimitInteger(0, 100, c.correct);
        EXPECT_STREQ(c.newText, params.mNewText.GetCString()) << c.old;
        EXPECT_EQ(c.valid, params.mValid) << c.old;
    }
}

} // namespace
