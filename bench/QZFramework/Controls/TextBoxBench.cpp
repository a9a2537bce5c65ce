// Typing into the text box's edit model: 32 characters through the key table with a strict digit
// filter, then 32 Backspaces, beside a plain std::string doing the same inserts, filter test and
// erases at a caret index in the same run. The model's cost over the plain one is the key-table
// dispatch, one new counted string per change (the control keeps its text as one; the plain one
// edits in place), the host's compare and store, and the caret and selection steps.

#include "QZFramework/Controls/TextBox.h"

#include <benchmark/benchmark.h>

#include <cctype>
#include <cstring>
#include <string>

namespace {

constexpr int kCharacters = 32;
constexpr char kDigits[] = "0123456789";

struct BenchHost : QZ::ITextEditHost
{
    const QZ::String& GetEditText() const override { return mText; }
    QZ::QZRESULT StoreEditText(const QZ::String& text) override
    {
        if (text == mText)
            return 1;
        mText = text;
        return 0;
    }
    QZ::String mText;
};

QZ::KeyCode CharacterKey(char c)
{
    QZ::KeyCode key(static_cast<std::uint16_t>(c), 0);
    key.mCode = static_cast<unsigned char>(c);
    return key;
}

QZ::KeyCode BackspaceKey()
{
    QZ::KeyCode key(QZ::VirtualKey(8), 0);
    key.mCode = (8 << 16) | QZ::KeyCode::kFromVirtualKey;
    return key;
}

void TypeAndEraseEditModel(benchmark::State& state)
{
    BenchHost host;
    QZ::TextEditModel model(host);
    model.SetFilter(QZ::String(kDigits), true);
    const QZ::KeyCode backspace = BackspaceKey();
    for (auto _ : state)
    {
        for (int i = 0; i < kCharacters; ++i)
            model.ProcessKey(CharacterKey(static_cast<char>('0' + i % 10)));
        for (int i = 0; i < kCharacters; ++i)
            model.ProcessKey(backspace);
        benchmark::DoNotOptimize(host.mText.GetLength());
    }
    state.SetItemsProcessed(state.iterations() * kCharacters * 2);
}
BENCHMARK(TypeAndEraseEditModel);

void TypeAndErasePlainString(benchmark::State& state)
{
    std::string text;
    std::size_t caret = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kCharacters; ++i)
        {
            const char c = static_cast<char>('0' + i % 10);
            if (std::isprint(static_cast<unsigned char>(c)) != 0 && std::strchr(kDigits, c) != nullptr)
                text.insert(caret++, 1, c);
        }
        for (int i = 0; i < kCharacters; ++i)
            if (caret > 0)
                text.erase(--caret, 1);
        benchmark::DoNotOptimize(text.size());
    }
    state.SetItemsProcessed(state.iterations() * kCharacters * 2);
}
BENCHMARK(TypeAndErasePlainString);

} // namespace
