// The toolkit key code <-> virtual key table.

#include "QZFramework/Application/ToolkitKeys.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <utility>

namespace QZ {

namespace {

// The virtual keys of the Win32 set that the framework's key names use.
namespace VK {
// The Win32-style virtual keys the table maps to. Digits and letters need no constant here because
// their virtual key is the code of the digit or upper-case letter itself.
constexpr std::uint32_t kBack = 0x08, kTab = 0x09, kReturn = 0x0D, kEscape = 0x1B, kSpace = 0x20;
constexpr std::uint32_t kPageUp = 0x21, kPageDown = 0x22, kEnd = 0x23, kHome = 0x24;
constexpr std::uint32_t kLeft = 0x25, kUp = 0x26, kRight = 0x27, kDown = 0x28;
constexpr std::uint32_t kInsert = 0x2D, kDelete = 0x2E;
constexpr std::uint32_t kNumpad0 = 0x60, kMultiply = 0x6A, kAdd = 0x6B, kSeparator = 0x6C, kSubtract = 0x6D;
constexpr std::uint32_t kDecimal = 0x6E, kDivide = 0x6F, kF1 = 0x70, kNumpadEqual = 0x92;
constexpr std::uint32_t kNextTrack = 0xB0, kPreviousTrack = 0xB1, kStop = 0xB2, kPlayPause = 0xB3;
constexpr std::uint32_t kOem1 = 0xBA, kOemPlus = 0xBB, kOemComma = 0xBC, kOemMinus = 0xBD, kOemPeriod = 0xBE;
constexpr std::uint32_t kOem2 = 0xBF, kOem3 = 0xC0, kOem4 = 0xDB, kOem5 = 0xDC, kOem6 = 0xDD, kOem7 = 0xDE;
} // namespace VK

// The printable characters of a US keyboard that have a key of their own, shifted and not.
constexpr std::pair<char, std::uint32_t> kCharacterKeys[] = {
    {';', VK::kOem1}, {':', VK::kOem1},       {'=', VK::kOemPlus},   {'+', VK::kOemPlus},
    {',', VK::kOemComma}, {'<', VK::kOemComma}, {'-', VK::kOemMinus},  {'_', VK::kOemMinus},
    {'.', VK::kOemPeriod}, {'>', VK::kOemPeriod}, {'/', VK::kOem2},    {'?', VK::kOem2},
    {'`', VK::kOem3}, {'~', VK::kOem3},       {'[', VK::kOem4},      {'{', VK::kOem4},
    {'\\', VK::kOem5}, {'|', VK::kOem5},      {']', VK::kOem6},      {'}', VK::kOem6},
    {'\'', VK::kOem7}, {'"', VK::kOem7},      {')', '0'}, {'!', '1'}, {'@', '2'}, {'#', '3'},
    {'$', '4'}, {'%', '5'}, {'^', '6'}, {'&', '7'}, {'*', '8'}, {'(', '9'},
};

// Two one-way maps built side by side. Both are filled with emplace, so for a repeated key the
// first pair wins. toVirtual is therefore many-to-one ('a' and 'A' both give 0x41), while
// toToolkit holds exactly one code per virtual key.
struct KeyTables
{
    std::map<int, std::uint32_t> toVirtual;
    std::map<std::uint32_t, int> toToolkit;

    // The first pair given for a virtual key is the one it translates back to.
    void Add(int toolkitKeyCode, std::uint32_t virtualKey)
    {
        // emplace leaves an existing entry untouched, so a toolkit code that is added twice keeps
        // the virtual key it got first.
        toVirtual.emplace(toolkitKeyCode, virtualKey);
        // The reverse map also keeps the first code. numberPadDelete comes after deleteKey, so
        // VK::kDelete translates back to deleteKey. 'A' is added before 'a', so 0x41 goes back to
        // 'A', and ';' is added before ':', so kOem1 goes back to ';'.
        toToolkit.emplace(virtualKey, toolkitKeyCode);
    }
};

// The toolkit's key constants are defined at run time by its windowing code, so the table is
// made on first use.
const KeyTables& Tables()
{
    // The lambda runs only on the first call, and C++ makes that one-time initialization of the
    // static hold even when first calls race. The tables are allocated once and kept for the life
    // of the process.
    static const KeyTables* tables = [] {
        using juce::KeyPress;
        auto* t = new KeyTables();
        // Keys with a name of their own. numberPadDelete shares kDelete with deleteKey, and the
        // media keys map onto the track and play virtual keys.
        const std::pair<int, std::uint32_t> named[] = {
            {KeyPress::backspaceKey, VK::kBack},   {KeyPress::tabKey, VK::kTab},
            {KeyPress::returnKey, VK::kReturn},    {KeyPress::escapeKey, VK::kEscape},
            {KeyPress::spaceKey, VK::kSpace},      {KeyPress::pageUpKey, VK::kPageUp},
            {KeyPress::pageDownKey, VK::kPageDown}, {KeyPress::endKey, VK::kEnd},
            {KeyPress::homeKey, VK::kHome},        {KeyPress::leftKey, VK::kLeft},
            {KeyPress::upKey, VK::kUp},            {KeyPress::rightKey, VK::kRight},
            {KeyPress::downKey, VK::kDown},        {KeyPress::insertKey, VK::kInsert},
            {KeyPress::deleteKey, VK::kDelete},    {KeyPress::numberPadMultiply, VK::kMultiply},
            {KeyPress::numberPadAdd, VK::kAdd},    {KeyPress::numberPadSeparator, VK::kSeparator},
            {KeyPress::numberPadSubtract, VK::kSubtract}, {KeyPress::numberPadDecimalPoint, VK::kDecimal},
            {KeyPress::numberPadDivide, VK::kDivide}, {KeyPress::numberPadEquals, VK::kNumpadEqual},
            {KeyPress::numberPadDelete, VK::kDelete}, {KeyPress::playKey, VK::kPlayPause},
            {KeyPress::stopKey, VK::kStop},        {KeyPress::fastForwardKey, VK::kNextTrack},
            {KeyPress::rewindKey, VK::kPreviousTrack},
        };
        for (const auto& key : named)
            t->Add(key.first, key.second);
        const int functionKeys[] = {KeyPress::F1Key,  KeyPress::F2Key,  KeyPress::F3Key,  KeyPress::F4Key,
                                    KeyPress::F5Key,  KeyPress::F6Key,  KeyPress::F7Key,  KeyPress::F8Key,
                                    KeyPress::F9Key,  KeyPress::F10Key, KeyPress::F11Key, KeyPress::F12Key,
                                    KeyPress::F13Key, KeyPress::F14Key, KeyPress::F15Key, KeyPress::F16Key,
                                    KeyPress::F17Key, KeyPress::F18Key, KeyPress::F19Key, KeyPress::F20Key,
                                    KeyPress::F21Key, KeyPress::F22Key, KeyPress::F23Key, KeyPress::F24Key};
        // The function keys take consecutive virtual keys counting up from kF1. For example F12
        // gets 0x70 + 11 = 0x7B and F24 gets 0x87.
        std::uint32_t functionKey = VK::kF1;
        for (int code : functionKeys)
            t->Add(code, functionKey++);
        const int numberPad[] = {KeyPress::numberPad0, KeyPress::numberPad1, KeyPress::numberPad2,
                                 KeyPress::numberPad3, KeyPress::numberPad4, KeyPress::numberPad5,
                                 KeyPress::numberPad6, KeyPress::numberPad7, KeyPress::numberPad8,
                                 KeyPress::numberPad9};
        // The number-pad digits map in order onto 0x60 to 0x69, so numberPad7 gives 0x67.
        std::uint32_t padKey = VK::kNumpad0;
        for (int code : numberPad)
            t->Add(code, padKey++);
        // The digit keys map to their own character code: '5' (0x35) gives 0x35.
        for (int c = '0'; c <= '9'; ++c)
            t->Add(c, static_cast<std::uint32_t>(c));
        // Each letter is added in both cases, upper case first. So 'q' translates to 0x51, and
        // 0x51 translates back to 'Q'.
        for (int c = 'A'; c <= 'Z'; ++c) {
            t->Add(c, static_cast<std::uint32_t>(c));
            t->Add(c - 'A' + 'a', static_cast<std::uint32_t>(c));
        }
        // Added last, so these characters never replace an earlier reverse entry. '!' translates
        // to the digit key '1', but '1' still translates back to '1' from the digit loop.
        for (const auto& key : kCharacterKeys)
            t->Add(key.first, key.second);
        return t;
    }();
    return *tables;
}

} // namespace

// No entry in the table maps to 0, so a result of 0 always means the key code is not in the table.
std::uint32_t VirtualKeyFromToolkitKeyCode(int toolkitKeyCode)
{
    const auto& table = Tables().toVirtual;
    const auto found = table.find(toolkitKeyCode);
    return found == table.end() ? 0u : found->second;
}

// Gives the first code registered for the virtual key. For example VK::kF1 gives F1Key and
// VK::kDelete gives deleteKey. Unknown virtual keys give 0.
int ToolkitKeyCodeFromVirtualKey(std::uint32_t virtualKey)
{
    const auto& table = Tables().toToolkit;
    const auto found = table.find(virtualKey);
    return found == table.end() ? 0 : found->second;
}

} // namespace QZ
