/*
 * Tests the text editing model, integer validation and the LTextBox control built on them. The
 * model tests describe states as marked strings: Parse turns one into text, caret and selection,
 * Prepare loads it into a TextEditModel, and Show rebuilds the marked string from the model so a
 * table row can be compared whole. EditHost stands in for the model's host, storing the text,
 * counting change and selection notifications, answering validation and supplying the clock. The
 * control tests create LTextBox instances in a host with a fixed-metrics renderer, where, as the
 * tests' own comments say, each character is 10 pixels wide and the text area starts 5 pixels in.
 * The last group adds a test application for the clipboard, the context menu and the blink clock.
 */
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
    // Returns 1 and stores nothing when the text is unchanged, 0 after storing a new text.
    QZ::QZRESULT StoreEditText(const String& text) override
    {
        if (text == mText)
            return 1;
        mText = text;
        return 0;
    }
    void OnEditTextChanged() override { ++mChanges; }
    void OnSelectionChanged() override { ++mSelectionChanges; }
    // A test sets mValid to false to change what Enter returns.
    bool ValidateEditText() override { return mValid; }
    // The model's clock; the blink test reads it as seconds (a phase from 10.0 ends at 10.5).
    double GetEditTime() const override { return mNow; }

    String mText;
    int mChanges = 0;
    int mSelectionChanges = 0;
    bool mValid = true;
    double mNow = 0.0;
};

// Places the virtual key in the upper 16 bits and ORs in kFromVirtualKey and the modifiers, e.g.
// 37 becomes 37 << 16 = 2424832 before the flags.
KeyCode Virtual(std::uint32_t virtualKey, std::int32_t modifiers = 0)
{
    KeyCode key(QZ::VirtualKey(0), 0);
    key.mCode = static_cast<std::int32_t>(virtualKey << 16) | KeyCode::kFromVirtualKey | modifiers;
    return key;
}
// A plain character code without the virtual-key flag, which the model treats as typed text.
KeyCode Character(std::uint16_t character)
{
    KeyCode key(QZ::VirtualKey(0), 0);
    key.mCode = character;
    return key;
}
constexpr std::int32_t kShiftKey = KeyCode::kShift;
constexpr std::int32_t kCtrlKey = KeyCode::kCtrl;

// A text with its caret "|" and selection "[...]" marked, as the tables write states.
struct Marked
{
    std::string text;
    // The caret defaults to 0; start and end stay -1 when the marked string has no selection.
    int caret = 0;
    int start = -1;
    int end = -1;
};

// Each marker takes the position of the next text character and is not copied into the text, so
// "a[bc|]d" gives text "abcd", start 1, caret 3 and end 3.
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

// Walks one position past the last character so markers after the text are drawn; at a single
// position '[' comes before '|' and '|' before ']', which is why the tables write "[|ab]" and
// "[ab|]".
std::string Show(const TextEditModel& model)
{
    const std::string text = model.GetText().GetCString();
    std::string shown;
    for (int at = 0; at <= static_cast<int>(text.size()); ++at)
    {
        // Without a selection no brackets are drawn, even at position 0.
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
        // The anchor is the selection end away from the caret: "a[|bc]d" has caret 1, so its
        // anchor is 3.
        const int anchor = state.caret == state.start ? state.end : state.start;
        model.SetSelectionRange(state.start, state.end - state.start, anchor);
    }
}

// result is ProcessKey's return: 0 when the model took the key, 1 when it leaves it to others.
struct KeyCase
{
    const char* before;
    KeyCode key;
    const char* after;
    std::int32_t result;
};

// Every row gets a fresh host and model; a failed set-up ASSERT returns from this helper and skips
// the rest of the table.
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

// In these rows 37 and 39 step one character, Shift extends from the anchor, Ctrl steps by word,
// and 36 and 35 jump to the ends. A plain step with a selection drops it, as "a[bc|]d" to "ab|cd"
// shows. Shift+37 on "[ab|]cd" keeps anchor 0 and moves the caret to 1, giving "[a|]bcd".
TEST(TextEditModelTest, CaretAndSelectionKeys)
{
    RunKeyTable({
        {"ab|cd", Virtual(37), "a|bcd", 0},
        {"|abcd", Virtual(37), "|abcd", 0},
        {"a[bc|]d", Virtual(37), "ab|cd", 0},
        {"ab|cd", Virtual(39), "abc|d", 0},
        {"abcd|", Virtual(39), "abcd|", 0},
        {"ab|cd", Virtual(37, kShiftKey), "a[|b]cd", 0},
        {"a[|b]cd", Virtual(37, kShiftKey), "[|ab]cd", 0},
        {"[ab|]cd", Virtual(37, kShiftKey), "[a|]bcd", 0},
        {"|abcd", Virtual(37, kShiftKey), "|abcd", 0},
        {"ab|cd", Virtual(39, kShiftKey), "ab[c|]d", 0},
        {"a[|bc]d", Virtual(39, kShiftKey), "ab[|c]d", 0},
        {"abcd|", Virtual(39, kShiftKey), "abcd|", 0},
        {"one two| three", Virtual(37, kCtrlKey), "one |two three", 0},
        {"one two |three", Virtual(37, kCtrlKey), "one |two three", 0},
        {"o|ne", Virtual(37, kCtrlKey), "|one", 0},
        {"o|ne two", Virtual(39, kCtrlKey), "one |two", 0},
        {"one tw|o", Virtual(39, kCtrlKey), "one two|", 0},
        {"one tw|o", Virtual(37, kCtrlKey | kShiftKey), "one [|tw]o", 0},
        {"o|ne two", Virtual(39, kCtrlKey | kShiftKey), "o[ne |]two", 0},
        {"ab|cd", Virtual(36), "|abcd", 0},
        {"a[b|]cd", Virtual(35), "abcd|", 0},
        {"ab|cd", Virtual(36, kShiftKey), "[|ab]cd", 0},
        {"ab|cd", Virtual(35, kShiftKey), "ab[cd|]", 0},
        {"|abcd", Virtual(36, kShiftKey), "|abcd", 0},
        {"ab|cd", Virtual(38), "ab|cd", 1},
        {"ab|cd", Virtual(40, kCtrlKey | kShiftKey), "ab|cd", 1},
    });
    // In a multi-line model 38 and Shift+40 are taken (0) and leave one-line text unchanged, where
    // the single-line table returned 1 for them.
    RunKeyTable({{"ab|cd", Virtual(38), "ab|cd", 0}, {"ab|cd", Virtual(40, kShiftKey), "ab|cd", 0}}, true);
}

// 8 deletes before the caret, 46 after it, Shift+46 before it and Ctrl+46 to the end; with a
// selection either removes just the selection, and typing replaces it.
TEST(TextEditModelTest, DeletingAndTypingKeys)
{
    RunKeyTable({
        {"ab|cd", Virtual(8), "a|cd", 0},
        {"a[bc|]d", Virtual(8), "a|d", 0},
        {"|ab", Virtual(8), "|ab", 0},
        {"ab|cd", Virtual(46, kShiftKey), "a|cd", 0},
        {"ab|cd", Virtual(46), "ab|d", 0},
        {"a[|bc]d", Virtual(46), "a|d", 0},
        {"abcd|", Virtual(46), "abcd|", 0},
        {"ab|cd", Virtual(46, kCtrlKey), "ab|", 0},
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
        {"ab|", Virtual('7', kShiftKey), "ab|", 0},
        {"ab|", Virtual('A', kCtrlKey), "ab|", 1},
        {"ab|", Virtual(112), "ab|", 1},
    });
}

// With filterOnly true only listed characters are typed, with false only unlisted ones; an empty
// filter with true lets everything through.
TEST(TextEditModelTest, CharacterFilterIsExact)
{
    struct Case
    {
        const char* filter;
        bool filterOnly;
        const char* typed;
        const char* text;
    };
    // Digits only: from "1a2-3 " just "123" is kept; digits excluded: "a- " is kept. In the hex
    // row the match is case-exact, so 'a', 'f' and ':' are dropped.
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

// A paste is refused whole when any character fails the filter or the result would be too long:
// "12" + "34" + "567" is 7 characters against a maximum of 6, while "56" gives exactly 6.
TEST(TextEditModelTest, PasteObeysTheFilterAndTheMaximumLength)
{
    EditHost host;
    TextEditModel model(host);
    model.SetFilter(String("0123456789"), true);
    model.SetMaxLength(6);
    Prepare(model, "12|34");
    String copied;

    const String letters("5x");
    EXPECT_FALSE(model.CanPerformEdit(QZ::LClipboard::kEditPaste, &letters));
    EXPECT_EQ(QZ::kResultFailed, model.PerformEdit(QZ::LClipboard::kEditPaste, &letters, copied));
    const String tooLong("567");
    EXPECT_FALSE(model.CanPerformEdit(QZ::LClipboard::kEditPaste, &tooLong));
    EXPECT_EQ(QZ::kResultFailed, model.PerformEdit(QZ::LClipboard::kEditPaste, &tooLong, copied));
    // With no clipboard text, paste is not possible.
    EXPECT_FALSE(model.CanPerformEdit(QZ::LClipboard::kEditPaste, nullptr));
    EXPECT_EQ("12|34", Show(model));

    const String digits("56");
    EXPECT_TRUE(model.CanPerformEdit(QZ::LClipboard::kEditPaste, &digits));
    EXPECT_EQ(0, model.PerformEdit(QZ::LClipboard::kEditPaste, &digits, copied));
    EXPECT_EQ("1256|34", Show(model));

    // Over a selection the selection's length makes room.
    Prepare(model, "1[23|]456");
    // Over a selection its length is freed first: 6 - 2 + 3 = 7 still fails, 6 - 2 + 2 = 6 fits
    // and gives "156456".
    EXPECT_EQ(QZ::kResultFailed, model.PerformEdit(QZ::LClipboard::kEditPaste, &tooLong, copied));
    EXPECT_EQ(0, model.PerformEdit(QZ::LClipboard::kEditPaste, &digits, copied));
    EXPECT_EQ("156|456", Show(model));
}

// Copy, cut and delete all fail without a selection, and so does an edit code the model does not
// handle.
TEST(TextEditModelTest, CopyCutAndDeleteNeedASelection)
{
    EditHost host;
    TextEditModel model(host);
    Prepare(model, "ab|cd");
    String copied;
    for (std::int32_t code : {QZ::LClipboard::kEditCopy, QZ::LClipboard::kEditCut, QZ::LClipboard::kEditDelete})
    {
        EXPECT_FALSE(model.CanPerformEdit(code, nullptr));
        EXPECT_EQ(QZ::kResultFailed, model.PerformEdit(code, nullptr, copied));
    }
    EXPECT_EQ(QZ::kResultFailed, model.PerformEdit(7, nullptr, copied));

    Prepare(model, "a[bc|]d");
    // Copy fills the out-string and leaves text and selection as they were.
    EXPECT_EQ(0, model.PerformEdit(QZ::LClipboard::kEditCopy, nullptr, copied));
    EXPECT_STREQ("bc", copied.GetCString());
    EXPECT_EQ("a[bc|]d", Show(model));
    copied = String();
    EXPECT_EQ(0, model.PerformEdit(QZ::LClipboard::kEditCut, nullptr, copied));
    EXPECT_STREQ("bc", copied.GetCString());
    EXPECT_EQ("a|d", Show(model));
    Prepare(model, "[|ad]");
    copied = String();
    // Delete removes the selection without putting anything in the out-string.
    EXPECT_EQ(0, model.PerformEdit(QZ::LClipboard::kEditDelete, nullptr, copied));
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
    // At the maximum length a typed character is taken (0) but changes nothing and announces no
    // change.
    EXPECT_EQ(0, model.ProcessKey(Character('5')));
    EXPECT_EQ("12|34", Show(model));
    EXPECT_EQ(changes, host.mChanges);

    // A shorter maximum cuts the text and puts the caret at its end.
    model.SetMaxLength(2);
    // Lowering the maximum to 2 cuts "1234" to "12" and moves the caret to its end.
    EXPECT_EQ("12|", Show(model));

    // Setting the same text again announces nothing; a new one moves the caret to the start.
    host.mChanges = 0;
    // The same text returns 1 and announces nothing; a new one returns 0, counts one change, sets
    // mModified and puts the caret at 0.
    EXPECT_EQ(1, model.SetTextAndNotify(String("12"), true));
    EXPECT_EQ(0, model.SetTextAndNotify(String("9"), true));
    EXPECT_EQ(1, host.mChanges);
    EXPECT_EQ("|9", Show(model));
    EXPECT_TRUE(model.mModified);

    model.mReadOnly = true;
    // Read-only keys are still taken (0) but change neither text nor caret.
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
    // The old caret 5 is beyond the new one-character text; the model keeps it at the text's end
    // (1), so the next typed '6' is appended.
    model.SetTextAndNotify(String("5"), false);
    EXPECT_EQ("5|", Show(model));
    model.ProcessKey(Character('6'));
    EXPECT_EQ("56|", Show(model));
}

TEST(TextEditModelTest, EnterAnswersTheValidFlag)
{
    EditHost host;
    TextEditModel model(host);
    // Enter returns 1 while the host validates the text and 0 when validation fails.
    EXPECT_EQ(1, model.ProcessKey(Virtual(13)));
    host.mValid = false;
    EXPECT_EQ(0, model.ProcessKey(Virtual(13)));
}

// PressAt with extend true selects from the anchor: from caret 7, pressing at 5 selects 5..7 with
// the caret at 5; a plain press at 1 clears it; an extended press at 9 then selects 1..9.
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
    // Selects the whole word around the caret and leaves the caret at the word's end.
    model.SelectWordAtCaret();
    EXPECT_EQ("one [two|] three", Show(model));
}

TEST(TextEditModelTest, SelectionBounds)
{
    EditHost host;
    TextEditModel model(host);
    Prepare(model, "abcd|");
    // Length -1 selects to the end of the text.
    model.SetSelection(0, -1);
    EXPECT_EQ(4, model.GetSelectionLength());
    // A reversed pair is normalised: (3, 1) reads back as first 1, last 3.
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
    // The caret must lie within 0..length (4 here), so 5 and -1 are rejected.
    EXPECT_EQ(QZ::kResultInvalidArgument, model.SetCaretPosition(5, false));
    EXPECT_EQ(QZ::kResultInvalidArgument, model.SetCaretPosition(-1, false));
}

// The caret shows for 0.5 s and hides for 0.3 s; StepBlink returns true only when the state flips,
// and each flip sets the next time, so 10.5 + 0.3 = 10.8 and 10.8 + 0.5 = 11.3.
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
    // A caret move at 11.0 shows the caret again with a full half-second phase, so the next flip
    // is at 11.5.
    model.SetTextAndNotify(String("ab"), true);
    model.SetCaretPosition(1, false);
    EXPECT_TRUE(model.IsCaretShown());
    EXPECT_DOUBLE_EQ(11.5, model.GetNextBlinkTime());
}

// LimitInteger(0, 100, correct) keeps an in-range text valid. Out of range without correction it
// marks the text invalid but keeps it; with correction it writes the nearer bound. "150" becomes
// "100", and both "  -7x" and "abc" become "0". A leading space without correction is invalid, and
// an overflowing number is corrected to 100.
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
        // The old and new text both start as the input; LimitInteger writes only mNewText and
        // mValid.
        QZ::LTextValidationParams params{String(c.old), String(c.old)};
        params.LimitInteger(0, 100, c.correct);
        EXPECT_STREQ(c.newText, params.mNewText.GetCString()) << c.old;
        EXPECT_EQ(c.valid, params.mValid) << c.old;
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The control

#include "QZFramework/Application/ClipBoard.h"
#include "QZFramework/Notification/NotificationIds.h"
#include "QZFramework/ObjectBase/WrapperStringable.h"
#include "QZFramework/Utilities/Graphics/Font.h"

#include "../ControlBase/ControlFixture.h"
#include "../Utilities/Graphics/GraphicsTestEnvironment.h"
#include "AssertionRecorder.h"
#include "FixtureDir.h"
#include "TextLookFixture.h"
#include "TestApplication.h"

#include <functional>

namespace {

using QZ::LTextBox;
using QZ::RCPtr;

// Twelve looks, each with a text box inset 5 pixels left and right.
std::vector<RCPtr<QZ::LLookDescriptor>> TextLooks()
{
    // Twelve looks named "0" to "11"; the control's look index constants, such as kLookHintText,
    // select from this list.
    std::vector<RCPtr<QZ::LLookDescriptor>> looks;
    for (int i = 0; i < 12; ++i)
    {
        RCPtr<QZ::LLookDescriptor> look(new QZ::LLookDescriptor(String(std::to_string(i).c_str())));
        QZTest::GiveTextBox(*look);
        looks.push_back(look);
    }
    return looks;
}

// Hands every notification of the ids it listens to to a function, which may change the payload.
class Handler : public QZ::LNotificationClient
{
public:
    // Records each notification id, then hands the payload to the reaction with const removed, so
    // the reaction can write the validation answer back.
    explicit Handler(std::function<void(const char*, QZ::LRefCountedObject*)> react)
        : mReact(std::move(react))
    {
    }
    QZ::NotificationHandlerResultCode ReceiveNotification(
        const RCPtr<QZ::LNotificationDistributor>&, const QZ::ConstRCPtr<QZ::LNotification>& notification) override
    {
        mIds.push_back(notification->GetId());
        mReact(notification->GetId(), const_cast<QZ::LRefCountedObject*>(notification->GetPayload().Get()));
        // Returns 1 for every notification, whatever the reaction did.
        return 1;
    }
    std::function<void(const char*, QZ::LRefCountedObject*)> mReact;
    std::vector<std::string> mIds;
};

struct TextBoxControlTest : ::testing::Test
{
    // The fixed-metrics renderer gives the 10-pixel characters the caret and press positions below
    // are computed from.
    TextBoxControlTest()
        : mEnvironment(RCPtr<QZ::LMeasurementRenderer>(new QZTest::FixedMetricsRenderer()))
    {
    }

    // Params become the descriptor's create parameters (e.g. "LABEL" for the hint); the box is
    // made focusable so SetFocus works, and adopted by the host.
    RCPtr<LTextBox> Make(double width = 100, std::initializer_list<std::pair<const char*, const char*>> params = {})
    {
        RCPtr<QZ::LControlDescriptor> descriptor = QZTest::SizedDescriptor("text", width, 20, TextLooks());
        if (params.size() != 0)
        {
            QZ::StringMap map;
            for (const auto& p : params)
                map[String(p.first)] = String(p.second);
            descriptor->mCreateParams = QZ::LStringTable::Create(map);
        }
        RCPtr<QZ::IControl> made;
        QZ::CreateControlT<LTextBox>(made, nullptr, descriptor);
        RCPtr<LTextBox> box(dynamic_cast<LTextBox*>(made.Get()));
        box->SetNotFocusable(false);
        mHost.Adopt(RCPtr<QZ::LControl>(box.Get()));
        return box;
    }

    QZTest::ScopedGraphicsEnvironment mEnvironment;
    QZTest::ControlTestHost mHost{400, 300};
};

RCPtr<QZ::LKeyParam> Key(const KeyCode& key)
{
    return RCPtr<QZ::LKeyParam>(new QZ::LKeyParam(key, 1));
}

// Each of the three typed characters sends one text-change notification; the caret then sits at 5
// + 3 × 10 - 1 = 34.
TEST_F(TextBoxControlTest, TypingChangesTheTextAndMovesTheCaretRectangle)
{
    const RCPtr<LTextBox> box = Make();
    RCPtr<QZTest::NotificationLog> log(new QZTest::NotificationLog());
    log->Listen(box.Get(), {QZ::NID_TEXTBOX_TEXT_CHANGE});
    for (char c : std::string("ab1"))
        EXPECT_EQ(0, box->ProcessKey(Key(Character(static_cast<std::uint16_t>(c)))));
    EXPECT_STREQ("ab1", box->GetText().GetCString());
    EXPECT_EQ(3u, log->mIds.size());
    // The text area starts 5 pixels in; each character is 10 wide; the caret sits 1 pixel before.
    EXPECT_FLOAT_EQ(5 + 30 - 1, box->GetCaretRect().x);
    EXPECT_EQ(0, box->ProcessKey(Key(Virtual(37))));
    EXPECT_FLOAT_EQ(5 + 20 - 1, box->GetCaretRect().x);

    // A page sets a strict filter; SetText moves the caret to 0.
    box->SetFilter(String("0123456789"), true);
    // Under the digits-only filter 'x' is dropped and '7' is inserted at caret 2, giving "ab71";
    // the letters already in the text stay.
    box->ProcessKey(Key(Character('x')));
    box->ProcessKey(Key(Character('7')));
    EXPECT_STREQ("ab71", box->GetText().GetCString());
    box->SetText(String("1234"));
    EXPECT_EQ(0, box->GetCaretPosition());
    log->UnregisterForNotification(RCPtr<QZ::LNotificationDistributor>(box.Get()), QZ::NID_TEXTBOX_TEXT_CHANGE);
}

// Enter sends NID_TEXTBOX_VALIDATING; the handler's mNewText "5" replaces "12", then the text
// change and NID_TEXTBOX_VALIDATED follow, and ProcessKey returns 1.
TEST_F(TextBoxControlTest, ValidationHandshakeCorrectsOrRejects)
{
    const RCPtr<LTextBox> box = Make();
    box->SetText(String("12"));
    RCPtr<Handler> corrector(new Handler([](const char* id, QZ::LRefCountedObject* payload) {
        auto* params = dynamic_cast<QZ::LTextValidationParams*>(payload);
        if (std::string(id) == QZ::NID_TEXTBOX_VALIDATING && params != nullptr)
            params->mNewText = String("5");
    }));
    for (const char* id : {QZ::NID_TEXTBOX_VALIDATING, QZ::NID_TEXTBOX_TEXT_CHANGE, QZ::NID_TEXTBOX_VALIDATED})
        corrector->RegisterForNotification(RCPtr<QZ::LNotificationDistributor>(box.Get()), id);
    EXPECT_EQ(1, box->ProcessKey(Key(Virtual(13))));
    EXPECT_STREQ("5", box->GetText().GetCString());
    EXPECT_EQ((std::vector<std::string>{QZ::NID_TEXTBOX_VALIDATING, QZ::NID_TEXTBOX_TEXT_CHANGE,
                                        QZ::NID_TEXTBOX_VALIDATED}),
              corrector->mIds);
    // The corrector still hears text changes and NID_TEXTBOX_VALIDATED, so its empty id list below
    // shows neither followed the rejection.
    corrector->UnregisterForNotification(RCPtr<QZ::LNotificationDistributor>(box.Get()), QZ::NID_TEXTBOX_VALIDATING);

    RCPtr<Handler> rejecter(new Handler([](const char*, QZ::LRefCountedObject* payload) {
        auto* params = dynamic_cast<QZ::LTextValidationParams*>(payload);
        if (params != nullptr)
        {
            params->mNewText = String("9");
            params->mValid = false;
        }
    }));
    rejecter->RegisterForNotification(RCPtr<QZ::LNotificationDistributor>(box.Get()), QZ::NID_TEXTBOX_VALIDATING);
    corrector->mIds.clear();
    // With mValid false Enter returns 0, the proposed "9" is not stored, and the text stays "5".
    EXPECT_EQ(0, box->ProcessKey(Key(Virtual(13))));
    EXPECT_EQ(0, box->ValidateInput());
    EXPECT_STREQ("5", box->GetText().GetCString());
    EXPECT_TRUE(corrector->mIds.empty());
    rejecter->UnregisterForNotification(RCPtr<QZ::LNotificationDistributor>(box.Get()), QZ::NID_TEXTBOX_VALIDATING);
    for (const char* id : {QZ::NID_TEXTBOX_TEXT_CHANGE, QZ::NID_TEXTBOX_VALIDATED})
        corrector->UnregisterForNotification(RCPtr<QZ::LNotificationDistributor>(box.Get()), id);
}

// Character i spans x = 5 + 10i to 14 + 10i. x 26 falls in the left half of character 2, so the
// caret goes before it; x 30 is in its right half, so the caret goes to 3. x 46 with Shift is the
// left half of character 4, giving caret 4 against the anchor 6 left by the press at 99.
TEST_F(TextBoxControlTest, PressesPlaceTheCaretByCharacterHalves)
{
    const RCPtr<LTextBox> box = Make();
    box->SetText(String("abcdef"));
    struct Case
    {
        int x;
        std::uint32_t modifiers;
        const char* shown;
    };
    // Character i spans x = 5 + 10 i to 14 + 10 i; its right half moves the caret behind it.
    const std::vector<Case> cases = {
        {26, 0, "ab|cdef"},      {30, 0, "abc|def"},    {0, 0, "|abcdef"},   {99, 0, "abcdef|"},
        // Shift extends from the anchor the last plain press left (behind "f").
        {46, QZ::kModifierShift, "abcd[|ef]"}, {16, QZ::kModifierShift, "a[|bcdef]"},
    };
    for (const Case& c : cases)
    {
        box->OnLeftButtonDown(RCPtr<QZ::LMouseButtonParam>(new QZ::LMouseButtonParam(c.x, 5, c.modifiers, 0, 1, false, 1)));
        EXPECT_EQ(c.shown, Show(box->GetEditModel())) << "x " << c.x;
    }
    // A double click selects the word under the caret.
    box->SetText(String("one two"));
    // x 57 is in the right half of character 5 of "one two", which puts the caret at 6, inside
    // "two"; the double click then selects that word.
    box->OnLeftButtonDown(RCPtr<QZ::LMouseButtonParam>(new QZ::LMouseButtonParam(57, 5, 0, 0, 1, true, 1)));
    box->OnLeftClick(RCPtr<QZ::LMouseButtonParam>(new QZ::LMouseButtonParam(57, 5, 0, 0, 1, true, 1)));
    EXPECT_EQ("one [two|]", Show(box->GetEditModel()));
}

TEST_F(TextBoxControlTest, AutomaticScrollingFollowsTheCaretAndFocusLossScrollsBack)
{
    const RCPtr<LTextBox> box = Make(60);
    box->SetAutoScroll(0, true);
    box->SetFocus();
    box->SetText(String("0123456789"));
    box->GetEditModel().SetCaretPosition(10, false);
    // Caret at 5 + 100 - 1 = 104, text area right edge 55: scrolled so the caret ends 3 pixels in.
    EXPECT_DOUBLE_EQ(104 + 1 + 3 - 55, box->GetScrollOffset().x);
    // Back at the start: the caret (x 4) is kept 3 pixels from the left edge.
    box->GetEditModel().SetCaretPosition(0, false);
    EXPECT_DOUBLE_EQ(1, box->GetScrollOffset().x);
    // After the caret is moved back to the end, the conditions change below scrolls the text back
    // to 0.
    box->GetEditModel().SetCaretPosition(10, false);
    box->OnConditionsChanged(RCPtr<QZ::LConditionsParam>(new QZ::LConditionsParam(0xC01, 0xC00, 0, 0)));
    EXPECT_DOUBLE_EQ(0, box->GetScrollOffset().x);
}

// The "LABEL" parameter becomes the hint and the hint look's text. While the box is empty and
// unfocused, the hint look is active and the hint text is fully opaque; focus switches to the
// focused look and hides the hint text.
TEST_F(TextBoxControlTest, HintShowsWhileEmptyAndUnfocused)
{
    const RCPtr<LTextBox> box = Make(100, {{"LABEL", "Serial number"}});
    EXPECT_STREQ("", box->GetText().GetCString());
    EXPECT_STREQ("Serial number", box->GetHintText().GetCString());
    EXPECT_STREQ("Serial number", box->GetLook(LTextBox::kLookHintText)->GetText().GetCString());
    box->UpdateLooks();
    EXPECT_EQ(LTextBox::kLookHint, box->GetActiveLookIndex());
    EXPECT_FLOAT_EQ(1.0f, box->GetLookAlpha(LTextBox::kLookHintText));
    box->SetFocus();
    EXPECT_EQ(LTextBox::kLookFocused, box->GetActiveLookIndex());
    EXPECT_FLOAT_EQ(0.0f, box->GetLookAlpha(LTextBox::kLookHintText));
}

TEST_F(TextBoxControlTest, MovingTheFocusOnValidatesAndLosingItStopsTheCaret)
{
    const RCPtr<LTextBox> box = Make();
    RCPtr<Handler> validations(new Handler([](const char*, QZ::LRefCountedObject*) {}));
    validations->RegisterForNotification(RCPtr<QZ::LNotificationDistributor>(box.Get()), QZ::NID_TEXTBOX_VALIDATING);
    // The first focus starts the idle requests that drive the caret and asks for no validation.
    box->SetFocus();
    EXPECT_TRUE(validations->mIds.empty());
    EXPECT_EQ(1, box->GetIdleRequests());
    // A second focus request while focused validates first (the focus is about to move on).
    box->SetFocus();
    EXPECT_EQ(1u, validations->mIds.size());
    // The conditions change used here ends the idle requests and hides the caret.
    box->OnConditionsChanged(RCPtr<QZ::LConditionsParam>(new QZ::LConditionsParam(0xC01, 0xC00, 0, 0)));
    EXPECT_EQ(0, box->GetIdleRequests());
    EXPECT_FALSE(box->GetEditModel().IsCaretShown());
    validations->UnregisterForNotification(RCPtr<QZ::LNotificationDistributor>(box.Get()), QZ::NID_TEXTBOX_VALIDATING);
}

// A text box with a tool tip text of its own (the skin's string table gives it in the program).
class TippedTextBox : public LTextBox
{
public:
    using LTextBox::LTextBox;
    // Writes the protected tool-tip member that the box falls back to.
    void SetTip(const char* text) { mToolTipText = String(text); }
};

// With a 60-wide box the text area is 50 pixels, so "12345" fits and the box's own tip shows.
// "0123456789" needs 100 pixels and becomes the tip itself, while a multi-line box keeps its own
// tip.
TEST_F(TextBoxControlTest, AOneLineBoxTooNarrowForItsTextOffersTheTextAsItsToolTip)
{
    // The looks lay their text out in the default font (10 pixels a character here).
    QZ::LControl::DefaultFont() = QZ::LFont::Get(String("Sans"), 0, 12.0f);
    RCPtr<QZ::IControl> made;
    QZ::CreateControlT<TippedTextBox>(made, nullptr, QZTest::SizedDescriptor("text", 60, 20, TextLooks()));
    RCPtr<TippedTextBox> box(dynamic_cast<TippedTextBox*>(made.Get()));
    mHost.Adopt(RCPtr<QZ::LControl>(box.Get()));
    box->SetTip("Serial number");
    struct Case
    {
        const char* text;
        bool multiLine;
        const char* tip;
    };
    // The text area is 50 pixels wide: five characters fit.
    const Case cases[] = {
        {"12345", false, "Serial number"},
        {"0123456789", false, "0123456789"},
        {"0123456789", true, "Serial number"},
    };
    for (const Case& c : cases)
    {
        box->SetMultiLine(c.multiLine);
        box->SetText(String(c.text));
        EXPECT_STREQ(c.tip, box->GetToolTipText().GetCString()) << c.text << (c.multiLine ? " multi-line" : "");
    }
    // The default font is shared by all controls, so it is reset after the test.
    QZ::LControl::DefaultFont() = RCPtr<QZ::LFont>();
}

TEST_F(TextBoxControlTest, LineQueries)
{
    const RCPtr<LTextBox> box = Make();
    box->SetText(String("serial"));
    EXPECT_EQ(1, box->GetLineCount());
    EXPECT_EQ(6, box->GetLineLength(-1));
    EXPECT_EQ(6, box->GetLineLength(0));
    EXPECT_EQ(0, box->GetLineLength(1));
    EXPECT_EQ(0, box->GetLineLength(-2));
    String line;
    EXPECT_EQ(0, box->GetLineText(0, line, 3));
    EXPECT_STREQ("ser", line.GetCString());
    EXPECT_EQ(0, box->GetLineText(0, line, 0));
    EXPECT_STREQ("serial", line.GetCString());
    EXPECT_EQ(QZ::kResultInvalidArgument, box->GetLineText(1, line, 0));
    // Maximum length through the control: the text is cut and the caret put at its end.
    box->SetMaxLength(4);
    EXPECT_STREQ("seri", box->GetText().GetCString());
    EXPECT_EQ(4, box->GetCaretPosition());
}

struct TextBoxApplicationTest : TextBoxControlTest
{
    // The string table supplies cut, copy and paste labels but not "EDIT_DELETE", which the
    // context menu test relies on.
    TextBoxApplicationTest()
    {
        QZ::StringMap strings{{String("EDIT_CUT"), String("Cut")},
                              {String("EDIT_COPY"), String("Copy")},
                              {String("EDIT_PASTE"), String("Paste")}};
        mApp = RCPtr<QZTest::TestApplication>(new QZTest::TestApplication(
            mDir.Path(), RCPtr<QZ::LControlFactory>(), QZ::LStringTable::Create(strings)));
    }
    QZTest::FixtureDir mDir;
    RCPtr<QZTest::TestApplication> mApp;
};

TEST_F(TextBoxApplicationTest, ClipboardCommandsAndTheContextMenu)
{
    QZTest::AssertionRecorder asserts;
    const RCPtr<LTextBox> box = Make();
    // "EDIT_DELETE" is missing from the string table: reported, the item still made.
    EXPECT_TRUE(asserts.Fired(QZ::TextBoxTexts::kSourcePath, QZ::TextBoxTexts::kLineMenuString));
    const RCPtr<QZ::LMenuDescriptor> menu(box->GetContextMenu());
    ASSERT_TRUE(menu);
    // Four items, the second labelled "Copy"; the delete item still carries its command id without
    // a label string.
    ASSERT_EQ(4u, menu->GetItemCount());
    EXPECT_STREQ("Copy", menu->GetItem(1)->mLabel.GetCString());
    EXPECT_STREQ(QZ::NID_EDIT_DELETE_REQ, menu->GetItem(3)->mCommandId.GetCString());
    bool enabled = true;
    // A command the box handles returns 0, an unknown one 1.
    EXPECT_EQ(0, box->GetCommandState(String(QZ::NID_EDIT_PASTE_REQ), enabled));
    EXPECT_EQ(1, box->GetCommandState(String("NID_OTHER"), enabled));

    box->SetText(String("abc-123"));
    box->SetSelection(4, 6);
    EXPECT_TRUE(box->CanPerformEdit(QZ::LClipboard::kEditCopy));
    EXPECT_EQ(0, box->PerformEdit(QZ::LClipboard::kEditCut));
    EXPECT_STREQ("abc-", box->GetText().GetCString());
    // Each paste inserts the cut text at the caret at the end, so two pastes turn "abc-" into
    // "abc-123123", which shows the cut took "123".
    box->PerformEdit(QZ::LClipboard::kEditPaste);
    box->PerformEdit(QZ::LClipboard::kEditPaste);
    EXPECT_STREQ("abc-123123", box->GetText().GetCString());

    // A strict filter holds for pasted text too.
    mApp->GetClipboard()->SetData(RCPtr<QZ::LRefCountedObject>(
        new QZ::LWrapperStringable<String, &QZ::StringToString, QZ::LTaggableObject>(String("12;rm"))));
    // The clipboard text contains characters outside this filter, so the paste is refused whole
    // and the text stays as it was.
    box->SetFilter(String("0123456789-abc"), true);
    EXPECT_FALSE(box->CanPerformEdit(QZ::LClipboard::kEditPaste));
    EXPECT_EQ(QZ::kResultFailed, box->PerformEdit(QZ::LClipboard::kEditPaste));
    EXPECT_STREQ("abc-123123", box->GetText().GetCString());
}

TEST_F(TextBoxApplicationTest, CaretBlinksOnTheApplicationClockWhileFocused)
{
    const RCPtr<LTextBox> box = Make();
    // ProcessIdle reads the application clock in milliseconds. From focus at 1000 the caret hides
    // at 1500 and shows again at 1800, the same 0.5 s on and 0.3 s off as the model's blink.
    mApp->SetMilliseconds(1000);
    box->SetFocus();
    EXPECT_EQ(1, box->GetIdleRequests());
    EXPECT_TRUE(box->GetEditModel().IsCaretShown());
    mApp->SetMilliseconds(1499);
    box->ProcessIdle();
    EXPECT_TRUE(box->GetEditModel().IsCaretShown());
    mApp->SetMilliseconds(1500);
    box->ProcessIdle();
    EXPECT_FALSE(box->GetEditModel().IsCaretShown());
    mApp->SetMilliseconds(1799);
    box->ProcessIdle();
    EXPECT_FALSE(box->GetEditModel().IsCaretShown());
    mApp->SetMilliseconds(1800);
    box->ProcessIdle();
    EXPECT_TRUE(box->GetEditModel().IsCaretShown());
}

} // namespace
