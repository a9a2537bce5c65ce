#include "Panel/Engine/TestAppCommon/DummyTest.h"

namespace QZ {
namespace {

constexpr const char* kGreetingLine = "This is dummy test message from dummy test";
constexpr const char* kSleepFormat = "Now I'm gonna sleep for %d milliseconds";
constexpr const char* kNumberedFormat = "Dummy log message #%d";
constexpr const char* kReturningFormat = "I'm returning the test result %d";
constexpr int kNumberedLines = 64;
constexpr std::uint32_t kNumberedLinePauseMs = 1;

} // namespace

LDummyTest::LDummyTest(std::int32_t sleepMs, std::int32_t result)
    : mSleepMs(sleepMs)
    , mResult(result)
{
}

LDummyTest::~LDummyTest() = default;

RCPtr<LDummyTest> LDummyTest::Create(std::int32_t sleepMs, std::int32_t result)
{
    return RCPtr<LDummyTest>(new LDummyTest(sleepMs, result));
}

std::int32_t LDummyTest::RunTest()
{
    LogMessage(String(kGreetingLine));
    LogMessage(String::Format(kSleepFormat, mSleepMs));
    // This loop adds 64 pauses of kNumberedLinePauseMs on top of mSleepMs, so the body always runs
    // longer than the requested wait.
    for (int i = 0; i < kNumberedLines; ++i) {
        LogMessage(String::Format(kNumberedFormat, i));
        Sleep(kNumberedLinePauseMs);
    }
    // A negative wait becomes 0 before the unsigned cast, so -5 sleeps 0 ms instead of wrapping to
    // about 4.29 billion.
    Sleep(mSleepMs > 0 ? static_cast<std::uint32_t>(mSleepMs) : 0u);
    LogMessage(String::Format(kReturningFormat, mResult));
    return mResult;
}

} // namespace QZ
