/*
 * Tests gDebugTracer and the debug stream buffer beneath it. Traces at level 1 or below are
 * formatted and written to standard error as given, with TraceLine adding a newline; higher levels
 * return without taking gDebugTracerMutex. Formatting cuts long texts, and the lock keeps lines
 * from different threads whole. RecordingDebugBuf overrides Deliver to catch the pieces the buffer
 * hands on at each flush, each at most 1023 characters.
 */
#include "QZFramework/ObjectBase/DebugTracer.h"

#include "StderrCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using QZ::gDebugTracer;
using QZTest::StderrCapture;

namespace {

// Records each piece of text the buffer hands to its sink.
class RecordingDebugBuf : public basic_debugbuf<char>
{
public:
    // The text of each Deliver call, in order, so a test can check both the piece sizes and that
    // joining them gives back exactly what was written.
    std::vector<std::string> mPieces;

protected:
    void Deliver(const char* text) override { mPieces.emplace_back(text); }
};

std::string Repeat(char c, size_t count)
{
    return std::string(count, c);
}

} // namespace

TEST(DebugTracer, WritesLevelsUpToOneWithNothingAdded)
{
    struct Case
    {
        int level;
        bool written;
    };
    // Levels −1, 0 and 1 are written; 2 and above are dropped.
    const Case cases[] = {{-1, true}, {0, true}, {1, true}, {2, false}, {5, false}, {6, false}};
    for (const Case& c : cases)
    {
        StderrCapture err;
        gDebugTracer.TraceLine(c.level, "Exit status: %d", 0);
        gDebugTracer.Trace(c.level, "Entering: %s\n", "Main");
        // Neither call adds a prefix; TraceLine ends its text with a newline, while Trace writes
        // only what its format gives.
        EXPECT_EQ(err.Stop(), c.written ? "Exit status: 0\nEntering: Main\n" : "") << "level " << c.level;
    }
}

TEST(DebugTracer, CutsTextsAt511And510Characters)
{
    const std::string longText = Repeat('a', 300) + Repeat('b', 300);
    StderrCapture err;
    gDebugTracer.TraceLine(-1, "%s", longText.c_str());
    const std::string line = err.Text();
    // A 600-character text: TraceLine keeps the first 511 characters and adds the newline.
    EXPECT_EQ(line, longText.substr(0, 511) + "\n");

    gDebugTracer.Trace(-1, "%s", longText.c_str());
    // Trace keeps one character fewer, 510; the substring skips the first line, which was captured
    // already.
    EXPECT_EQ(err.Stop().substr(line.size()), longText.substr(0, 510));
}

TEST(DebugTracer, OutsideTextIsWrittenAsGiven)
{
    StderrCapture err;
    gDebugTracer.TraceLine(-1, "SSID: %s", "%s%n%x 100%");
    // The argument's % signs are written as they are, not read as format directives.
    EXPECT_EQ(err.Stop(), "SSID: %s%n%x 100%\n");
}

TEST(DebugTracer, DroppedLevelsAndWideTracesTakeNoLockAndWriteNothing)
{
    std::atomic<bool> held{false};
    std::atomic<bool> done{false};
    // Holds the tracer mutex on another thread until done is set, so any call below that took the
    // lock would hang.
    std::thread holder([&] {
        QZ::ScopedMutexLock lock(&QZ::gDebugTracerMutex);
        held = true;
        while (!done.load())
            std::this_thread::yield();
    });
    while (!held.load())
        std::this_thread::yield();

    StderrCapture err;
    // Would block for good while the other thread holds the lock if these took it.
    gDebugTracer.TraceLine(2, "LMainControl::OnValueChangedInternal  paramID: %d  value: %s", 3, "x");
    gDebugTracer.Trace(6, "location - %d, %d - ", 1, 2);
    done = true;
    holder.join();

    const unsigned short wide[] = {'w', 'i', 'd', 'e', 0};
    for (int level : {-1, 1, 2})
    {
        // Wide traces write nothing at any of these levels.
        gDebugTracer.TraceW(level, wide);
        gDebugTracer.TraceLineW(level, wide);
    }
    EXPECT_EQ(err.Stop(), "");
}

TEST(DebugTracer, TracingWhileHoldingTheLockOnTheSameThreadDoesNotBlock)
{
    StderrCapture err;
    {
        // The same thread already holds the lock, so TraceLine's own locking must not block it.
        QZ::ScopedMutexLock outer(&QZ::gDebugTracerMutex);
        gDebugTracer.TraceLine(1, "inside %d", 1);
    }
    EXPECT_EQ(err.Stop(), "inside 1\n");
}

TEST(DebugTracer, LinesOfEightThreadsNeverInterleave)
{
    constexpr int kThreads = 8;
    constexpr int kLines = 300;
    StderrCapture err;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            // Bodies run from 200 to 410 characters, so the longest line, 412 with its "7:"
            // prefix, stays under the 510 cut and must arrive whole.
            const std::string body = Repeat(static_cast<char>('A' + t), 200 + 30 * t);
            for (int i = 0; i < kLines; ++i)
            {
                // Even rounds use TraceLine's added newline and odd rounds use Trace with the
                // newline in the format, so both paths run together.
                if (i % 2 == 0)
                    gDebugTracer.TraceLine(-1, "%d:%s", t, body.c_str());
                else
                    gDebugTracer.Trace(1, "%d:%s\n", t, body.c_str());
            }
        });
    for (auto& thread : threads)
        thread.join();

    std::istringstream lines(err.Stop());
    std::string line;
    int counts[kThreads] = {};
    int total = 0;
    while (std::getline(lines, line))
    {
        ++total;
        ASSERT_GE(line.size(), 2u);
        const int t = line[0] - '0';
        ASSERT_TRUE(t >= 0 && t < kThreads) << line;
        // Each line must be exactly one thread's prefix and its full body; a piece of another
        // thread's text inside the line fails here.
        EXPECT_EQ(line, std::to_string(t) + ":" + Repeat(static_cast<char>('A' + t), 200 + 30 * t));
        ++counts[t];
    }
    // 8 × 300 = 2400 lines, 300 from each thread.
    EXPECT_EQ(total, kThreads * kLines);
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(counts[t], kLines) << "thread " << t;
}

TEST(DebugBuf, HandsPendingTextOnInPiecesOfAtMost1023)
{
    struct Case
    {
        std::vector<size_t> writes; // lengths of successive writes before one flush
        std::vector<size_t> pieces;
    };
    // E.g. 700 + 700 written before one flush is 1400 pending, handed on as 1023 and then 377;
    // 1024 gives 1023 and 1.
    const Case cases[] = {
        {{2500}, {1023, 1023, 454}},
        {{700, 700}, {1023, 377}},
        {{1023}, {1023}},
        {{1024}, {1023, 1}},
        {{10}, {10}},
    };
    for (const Case& c : cases)
    {
        RecordingDebugBuf buffer;
        std::string written;
        for (size_t length : c.writes)
        {
            std::string text;
            for (size_t i = 0; i < length; ++i)
                text += static_cast<char>('a' + (written.size() + i) % 26);
            EXPECT_EQ(buffer.sputn(text.data(), static_cast<std::streamsize>(text.size())),
                      static_cast<std::streamsize>(text.size()));
            written += text;
        }
        // The writes only gather in the buffer; this flush is what hands them on.
        buffer.pubsync();

        std::string joined;
        std::vector<size_t> sizes;
        for (const std::string& piece : buffer.mPieces)
        {
            joined += piece;
            sizes.push_back(piece.size());
        }
        EXPECT_EQ(sizes, c.pieces);
        EXPECT_EQ(joined, written) << "nothing lost or added";
    }
}

TEST(DebugBuf, StreamWritesEachFlushToStandardError)
{
    StderrCapture err;
    {
        basic_dostream<char> stream;
        stream << "first " << 12 << std::flush;
        // std::flush writes out what was streamed so far.
        EXPECT_EQ(err.Text(), "first 12");
        stream << " pending";
    } // the buffer's destructor hands on what is pending
    EXPECT_EQ(err.Stop(), "first 12 pending");
}
