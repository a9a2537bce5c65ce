#pragma once
// The board's hardware real-time clock through "/dev/rtc" (the RTC test view). The system clock is
// not touched. Caller's thread.

namespace QZ {
namespace VK20 {

struct RTCTime
{
    int second;
    int minute;
    int hour;
    int day;   // 1-31
    int month; // 1-12
    int year;  // full year
};

// True when the clock was read (the out value is untouched otherwise).
bool GetRTCTime(RTCTime& time);
// True when the clock was set; the kernel's driver judges the values. Refused off the board.
bool SetRTCTime(const RTCTime& time);

} // namespace VK20
} // namespace QZ
