// Building text piece by piece and splitting it again, each beside std::string doing the same
// work: 1 MB appended in 16-byte pieces and character by character, and a 1 MB text of 32-byte
// lines split into its lines at once and as a stream arriving in 4 KB pieces.

#include "QZFramework/Utilities/Storage/StreamTokenizer.h"
#include "QZFramework/Utilities/Storage/StringArrayT.h"
#include "QZFramework/Utilities/Storage/StringT.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr std::size_t kTextBytes = 1 << 20;
constexpr std::size_t kPieceBytes = 16;
constexpr std::size_t kLineBytes = 32;
constexpr std::size_t kStreamPieceBytes = 4096;

const char* Piece()
{
    static const std::string piece(kPieceBytes, 'p');
    return piece.c_str();
}

// kTextBytes of lines of kLineBytes characters, each ending in a line feed.
const std::string& Lines()
{
    static const std::string text = [] {
        std::string t;
        while (t.size() < kTextBytes)
            t += std::string(kLineBytes - 1, 'l') + "\n";
        return t;
    }();
    return text;
}

void BM_StringAppendPieces(benchmark::State& state)
{
    const QZ::String piece(Piece());
    for (auto _ : state) {
        QZ::String text;
        for (std::size_t n = 0; n < kTextBytes; n += kPieceBytes)
            text.Append(piece);
        benchmark::DoNotOptimize(text.GetCString());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTextBytes));
}
BENCHMARK(BM_StringAppendPieces)->Unit(benchmark::kMillisecond);

void BM_PlainStringAppendPieces(benchmark::State& state)
{
    const std::string piece(Piece());
    for (auto _ : state) {
        std::string text;
        for (std::size_t n = 0; n < kTextBytes; n += kPieceBytes)
            text += piece;
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTextBytes));
}
BENCHMARK(BM_PlainStringAppendPieces)->Unit(benchmark::kMillisecond);

void BM_StringAppendChar(benchmark::State& state)
{
    for (auto _ : state) {
        QZ::String text;
        for (std::size_t n = 0; n < kTextBytes; ++n)
            text.AppendChar('c');
        benchmark::DoNotOptimize(text.GetCString());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTextBytes));
}
BENCHMARK(BM_StringAppendChar)->Unit(benchmark::kMillisecond);

void BM_PlainStringAppendChar(benchmark::State& state)
{
    for (auto _ : state) {
        std::string text;
        for (std::size_t n = 0; n < kTextBytes; ++n)
            text.push_back('c');
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTextBytes));
}
BENCHMARK(BM_PlainStringAppendChar)->Unit(benchmark::kMillisecond);

void BM_StringTokenizeLines(benchmark::State& state)
{
    const QZ::String text(Lines().c_str());
    const QZ::String delimiters("\n");
    for (auto _ : state) {
        QZ::StringArray lines;
        benchmark::DoNotOptimize(text.Tokenize(lines, delimiters));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Lines().size()));
}
BENCHMARK(BM_StringTokenizeLines)->Unit(benchmark::kMillisecond);

void BM_PlainStringSplitLines(benchmark::State& state)
{
    const std::string& text = Lines();
    for (auto _ : state) {
        std::vector<std::string> lines;
        for (std::size_t start = 0; start < text.size();) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            lines.emplace_back(text, start, end - start);
            start = end + 1;
        }
        benchmark::DoNotOptimize(lines.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Lines().size()));
}
BENCHMARK(BM_PlainStringSplitLines)->Unit(benchmark::kMillisecond);

void BM_StreamTokenizerPieces(benchmark::State& state)
{
    std::vector<QZ::String> pieces;
    for (std::size_t at = 0; at < Lines().size(); at += kStreamPieceBytes)
        pieces.emplace_back(Lines().substr(at, kStreamPieceBytes).c_str());
    for (auto _ : state) {
        QZ::StreamTokenizer tokenizer(QZ::String("\n"));
        std::size_t count = 0;
        for (const QZ::String& piece : pieces) {
            tokenizer.AddText(piece);
            count += tokenizer.TakeTokens().GetCount();
        }
        benchmark::DoNotOptimize(count);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Lines().size()));
}
BENCHMARK(BM_StreamTokenizerPieces)->Unit(benchmark::kMillisecond);

void BM_PlainStreamSplitPieces(benchmark::State& state)
{
    std::vector<std::string> pieces;
    for (std::size_t at = 0; at < Lines().size(); at += kStreamPieceBytes)
        pieces.push_back(Lines().substr(at, kStreamPieceBytes));
    for (auto _ : state) {
        std::string pending;
        std::size_t count = 0;
        for (const std::string& piece : pieces) {
            pending += piece;
            std::vector<std::string> tokens;
            std::size_t start = 0;
            for (std::size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n', start)) {
                if (end > start)
                    tokens.emplace_back(pending, start, end - start);
                start = end + 1;
            }
            pending.erase(0, start);
            count += tokens.size();
        }
        benchmark::DoNotOptimize(count);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Lines().size()));
}
BENCHMARK(BM_PlainStreamSplitPieces)->Unit(benchmark::kMillisecond);

} // namespace
