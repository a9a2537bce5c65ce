#pragma once
// The cooling fan's test: takes the fan from the kernel's thermal control, drives it with a fixed
// PWM duty cycle, counts the edges of its tachometer signal for about one second, converts them
// to revolutions per minute and passes when the speed lies within limits, retrying a limited
// number of times. The thermal zones get their control back at the end, whatever happened.

#include "Panel/Engine/TestAppCommon/ThreadedTest.h"
#include "Panel/Engine/VK20Common/ExternalCommandExecuter.h"

#include <cstdint>

namespace QZ {

namespace VK20 {
class GPIOPin;
}

class LXQ31FanTest : public LThreadedTest, public VK20::ExternalCommandExecuter<LXQ31FanTest>
{
public:
    LXQ31FanTest(std::uint32_t dutyCyclePercent, std::uint32_t minimumRPM, std::uint32_t maximumRPM,
        std::uint32_t measurementAttempts);
    ~LXQ31FanTest() override;

    static RCPtr<LXQ31FanTest> Create(std::uint32_t dutyCyclePercent, std::uint32_t minimumRPM,
        std::uint32_t maximumRPM, std::uint32_t measurementAttempts);

    bool Abort() override;
    std::int32_t RunTest() override;
    // Samples the pin 1000 times about 950 µs apart; the edges times 15.
    std::uint32_t MeasureRPM(VK20::GPIOPin& pin);

private:
    const std::uint32_t mDutyCyclePercent;
    const std::uint32_t mMinimumRPM;
    const std::uint32_t mMaximumRPM;
    const std::uint32_t mMeasurementAttempts;
};

} // namespace QZ
