#pragma once
// How many rounds a stress test runs: as asked, or a tenth of it under ThreadSanitizer, which
// slows every round about tenfold but sees a race in far fewer of them.

namespace QZTest {

constexpr long StressRounds(long rounds)
{
#if defined(__SANITIZE_THREAD__)
    return rounds / 10;
#else
    return rounds;
#endif
}

} // namespace QZTest
