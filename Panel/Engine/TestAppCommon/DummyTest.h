#pragma once
// A threaded test that touches no hardware: it writes a fixed series of 67 log lines, waits, and
// returns the result chosen at construction. It exercises the whole path from engine to view
// without a device; the application registers it as "TID_DUMMY" with a wait of 1000 ms and the
// result 0. Its body does not poll for Abort: an Abort waits until the lines and the wait are done.

#include "Panel/Engine/TestAppCommon/ThreadedTest.h"
#include "QZFramework/ObjectBase/RefCountedObject.h"

#include <cstdint>

namespace QZ {

class LDummyTest : public LThreadedTest
{
public:
    // sleepMs: the wait before returning (negative counts as 0); result: what the body returns,
    // kept as it is even outside the test result codes.
    LDummyTest(std::int32_t sleepMs, std::int32_t result);
    ~LDummyTest() override;

    static RCPtr<LDummyTest> Create(std::int32_t sleepMs, std::int32_t result);

    std::int32_t RunTest() override;

private:
    const std::int32_t mSleepMs;
    const std::int32_t mResult;
};

} // namespace QZ
