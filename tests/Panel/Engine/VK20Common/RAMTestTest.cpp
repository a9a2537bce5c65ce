#include "Panel/Engine/VK20Common/RAMTest.h"

#include "HardwareTestSupport.h"
#include "StderrCapture.h"

#include <gtest/gtest.h>

namespace {

using QZTest::HardwareBench;

constexpr std::uint64_t kMiB = 1048576u;

std::string Size(const char* prefix, double mib)
{
    char text[96];
    std::snprintf(text, sizeof text, "%s%f.0 MiB", prefix, mib);
    return text;
}

std::vector<std::string> Passes()
{
    return {"Filling buffer with pattern", "Reading buffer and comparing with pattern", "Filling buffer with pattern",
        "Reading buffer and comparing with pattern"};
}

// The lines a test logs, when called outside a run.
struct LineRecorder : QZ::IThreadedTestCallbacks
{
    void OnTestStarted() override {}
    void OnTestCompleted() override {}
    void OnTestLogMessage(const QZ::String& line) override { lines.push_back(line.GetCString()); }
    std::vector<std::string> lines;
};

// The sizing lines for the free memory, with the allocator's stand-in blocks (large ones alias a
// small run of pages, so nothing like that much is taken from the host). A limit makes the first
// requests fail and shrink in 32 MiB steps.
TEST(RAMTestTest, SizesTheBlockFromTheFreeMemory)
{
    struct Case
    {
        std::uint64_t freeBytes;
        std::uint64_t limit;
        std::vector<std::string> sizing;
        double finalMiB;
    };
    const Case cases[] = {
        {1024 * kMiB, UINT64_MAX,
            {Size("sysinfo.freeram=", 1024), Size("Trying to allocate ", 960), Size("Successful allocation: ", 960),
                Size("Trying to reduce allocated memory to ", 896), Size("Final allocation: ", 896)},
            896},
        {512 * kMiB, UINT64_MAX,
            {Size("sysinfo.freeram=", 512), Size("Trying to allocate ", 480), Size("Successful allocation: ", 480),
                Size("Trying to reduce allocated memory to ", 416), Size("Final allocation: ", 416)},
            416},
        {80 * kMiB, UINT64_MAX,
            {Size("sysinfo.freeram=", 80), Size("Trying to allocate ", 75), Size("Successful allocation: ", 75),
                Size("Trying to reduce allocated memory to ", 11), Size("Final allocation: ", 11)},
            11},
        {60 * kMiB, UINT64_MAX,
            {Size("sysinfo.freeram=", 60), Size("Trying to allocate ", 56.25), Size("Successful allocation: ", 56.25)},
            56.25},
        {1024 * kMiB, 900 * kMiB,
            {Size("sysinfo.freeram=", 1024), Size("Trying to allocate ", 960), Size("Successful allocation: ", 896),
                Size("Trying to reduce allocated memory to ", 832), Size("Final allocation: ", 832)},
            832},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sizing.front());
        QZSim::FakeHardwareTestCalls calls;
        calls.SetFreeRam(static_cast<std::int64_t>(c.freeBytes));
        calls.allocator.SetLimit(c.limit);
        QZ::RCPtr<QZ::VK20::LRAMTest> test = QZ::VK20::LRAMTest::Create();
        LineRecorder recorder;
        test->SetCallbacks(&recorder);
        QZ::RCPtr<QZ::LIBuffer> block =
            test->AllocateTestBlock(QZ::VK20::LRAMTest::kDefaultSize, QZ::VK20::LRAMTest::kShrinkStep);
        EXPECT_EQ(c.sizing, recorder.lines);
        ASSERT_TRUE(block);
        EXPECT_NE(nullptr, block->GetData());
        EXPECT_EQ(static_cast<std::uint64_t>(c.finalMiB * kMiB), block->GetSize());
        EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(block->GetData()) % 4096u);
        test->SetCallbacks(nullptr);
    }
    EXPECT_EQ("sysinfo.freeram=1024.000000.0 MiB", Size("sysinfo.freeram=", 1024));
}

// A whole run through the engine: the sizing, then both pattern passes over the block.
TEST(RAMTestTest, RunsBothPatternPassesOverTheBlock)
{
    HardwareBench bench;
    bench.calls.SetFreeRam(80 * kMiB);
    std::vector<std::uint32_t> seen;
    bench.calls.onRAMBlockWritten = [&seen](unsigned char* block, std::uint32_t size, int) {
        seen.push_back(size);
        seen.push_back(block[0]);
        seen.push_back(block[size - 1]);
    };
    const QZTest::HardwareOutcome outcome = bench.Run("TID_RAM");
    EXPECT_EQ(QZ::LTestEngine::kEngineResultSucceeded, outcome.engineResult);
    std::vector<std::string> expected = {Size("sysinfo.freeram=", 80), Size("Trying to allocate ", 75),
        Size("Successful allocation: ", 75), Size("Trying to reduce allocated memory to ", 11),
        Size("Final allocation: ", 11)};
    for (const std::string& line : Passes())
        expected.push_back(line);
    EXPECT_EQ(expected, outcome.body);
    const std::uint32_t size = 11u * kMiB;
    EXPECT_EQ((std::vector<std::uint32_t>{size, 0xAA, 0xAA, size, 0x55, 0x55}), seen);
}

// A flipped bit fails the pass that shows it; a failed sysinfo tries 3 GiB; memory that cannot be
// had in any step fails without touching a null block.
TEST(RAMTestTest, FlippedBitsAndMissingMemoryFail)
{
    for (const int failingPass : {0, 1}) {
        SCOPED_TRACE(failingPass);
        HardwareBench bench;
        bench.calls.SetFreeRam(80 * kMiB);
        bench.calls.onRAMBlockWritten = [failingPass](unsigned char* block, std::uint32_t size, int pass) {
            if (pass == failingPass)
                block[size - 3] ^= 0x10;
        };
        const QZTest::HardwareOutcome outcome = bench.Run("TID_RAM");
        EXPECT_EQ(QZ::LTestEngine::kEngineResultFailed, outcome.engineResult);
        EXPECT_EQ(static_cast<std::size_t>(1 + failingPass), QZTest::CountOf(outcome.body, "Reading buffer and comparing with pattern"));
        EXPECT_EQ("Reading buffer and comparing with pattern", outcome.body.back());
    }
    {
        HardwareBench bench;
        bench.calls.SetFreeRam(-1);
        bench.calls.allocator.SetLimit(96 * kMiB);
        const QZTest::HardwareOutcome outcome = bench.Run("TID_RAM");
        EXPECT_EQ(QZ::LTestEngine::kEngineResultSucceeded, outcome.engineResult);
        EXPECT_EQ("sysinfo failed", outcome.body.at(0));
        EXPECT_EQ(Size("Trying to allocate ", 3072), outcome.body.at(1));
        EXPECT_EQ(Size("Successful allocation: ", 64), outcome.body.at(2));
    }
    HardwareBench bench;
    bench.calls.SetFreeRam(100 * kMiB);
    bench.calls.allocator.SetLimit(16 * kMiB);
    const QZTest::HardwareOutcome outcome = bench.Run("TID_RAM");
    EXPECT_EQ(QZ::LTestEngine::kEngineResultFailed, outcome.engineResult);
    EXPECT_EQ((std::vector<std::string>{Size("sysinfo.freeram=", 100), Size("Trying to allocate ", 93.75),
                  Size("Successful allocation: ", 0)}),
        outcome.body);
    // 93.75 MiB, then 61.75 and 29.75 MiB, each with the page-alignment slack; below one step the
    // shrinking stops.
    const std::vector<std::uint64_t> requests = bench.calls.allocator.Requests();
    ASSERT_GE(requests.size(), 3u);
    EXPECT_EQ(static_cast<std::uint64_t>(29.75 * kMiB) + 4095u, requests.back());
}

} // namespace

namespace {

// With the system's calls off the board, the block stays at most 64 MiB whatever the host has free.
TEST(RAMTestTest, OffTheBoardTheHostKeepsItsMemory)
{
    QZ::RCPtr<QZ::VK20::LRAMTest> test = QZ::VK20::LRAMTest::Create();
    LineRecorder recorder;
    test->SetCallbacks(&recorder);
    QZ::RCPtr<QZ::LIBuffer> block = test->AllocateTestBlock(QZ::VK20::LRAMTest::kDefaultSize, QZ::VK20::LRAMTest::kShrinkStep);
    test->SetCallbacks(nullptr);
    ASSERT_TRUE(block);
    EXPECT_LE(block->GetSize(), 64u * kMiB);
}

} // namespace
