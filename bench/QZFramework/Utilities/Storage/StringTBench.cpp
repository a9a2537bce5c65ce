// Building text piece by piece and splitting it again, each beside std::string doing the same
// work: 1 MB appended in 16-byte pieces and character by character, and a 1 MB text of 32-byte
// lines split into its lines at once and as a stream arriving in 4 KB pieces.
//
// BM_StringAppendVersusPlain times both sides itself, alternating within every iteration, so that
// a loaded machine slows both alike: 16-byte pieces appended 32k or 256k times, on a warm heap
// (the memory the previous round freed is reused) or a cold one (the allocator hands its free
// memory back to the system before each round, so the round faults its pages in again). For the
// heap to stay warm, it keeps freed memory and serves large blocks from the heap too while this
// benchmark runs (left to itself, the allocator maps large blocks anew, and trims the heap, at
// thresholds it moves as the program runs, which made "warm" differ from round to round). It
// reports ns per piece of each and their ratio.

#include "QZFramework/Utilities/Storage/StreamTokenizer.h"
#include "QZFramework/Utilities/Storage/StringArrayT.h"
#include "QZFramework/Utilities/Storage/StringT.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <string>
#include <type_traits>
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

// Appends the piece that many times to an empty text of type Text; the seconds it took.
template <class Text, class Piece>
double TimeAppends(const Piece& piece, std::size_t pieces, bool coldHeap)
{
    if (coldHeap)
        malloc_trim(0);
    const auto start = std::chrono::steady_clock::now();
    {
        Text text;
        for (std::size_t n = 0; n < pieces; ++n) {
            if constexpr (std::is_same<Text, std::string>::value)
                text += piece;
            else
                text.Append(piece);
        }
        if constexpr (std::is_same<Text, std::string>::value)
            benchmark::DoNotOptimize(text.data());
        else
            benchmark::DoNotOptimize(text.GetCString());
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// range(0): pieces per round; range(1): 1 for a warm heap, 0 for a cold one.
void BM_StringAppendVersusPlain(benchmark::State& state)
{
    const auto pieces = static_cast<std::size_t>(state.range(0));
    const bool coldHeap = state.range(1) == 0;
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    const QZ::String piece(Piece());
    const std::string plainPiece(Piece());
    double ours = 0.0;
    double plain = 0.0;
    bool oursFirst = true;
    for (auto _ : state) {
        double oursRound = 0.0;
        double plainRound = 0.0;
        if (oursFirst) {
            oursRound = TimeAppends<QZ::String>(piece, pieces, coldHeap);
            plainRound = TimeAppends<std::string>(plainPiece, pieces, coldHeap);
        } else {
            plainRound = TimeAppends<std::string>(plainPiece, pieces, coldHeap);
            oursRound = TimeAppends<QZ::String>(piece, pieces, coldHeap);
        }
        oursFirst = !oursFirst;
        ours += oursRound;
        plain += plainRound;
        state.SetIterationTime(oursRound);
    }
    const double count = static_cast<double>(state.iterations()) * static_cast<double>(pieces);
    state.counters["ns_per_piece"] = benchmark::Counter(ours * 1e9 / count);
    state.counters["plain_ns_per_piece"] = benchmark::Counter(plain * 1e9 / count);
    state.counters["ratio"] = benchmark::Counter(plain > 0.0 ? ours / plain : 0.0);
    // the allocator's usual thresholds (fixed from here on)
    mallopt(M_MMAP_THRESHOLD, 128 << 10);
    mallopt(M_TRIM_THRESHOLD, 128 << 10);
    malloc_trim(0);
}
BENCHMARK(BM_StringAppendVersusPlain)
    ->ArgNames({"pieces", "warm"})
    ->Args({32 << 10, 0})
    ->Args({32 << 10, 1})
    ->Args({256 << 10, 0})
    ->Args({256 << 10, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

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
