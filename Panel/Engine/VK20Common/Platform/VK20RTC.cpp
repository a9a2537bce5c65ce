/*
 * Reads and sets the hardware clock by opening /dev/rtc under BoardPath through the device-call
 * layer and exchanging a struct rtc_time with the RTC_RD_TIME and RTC_SET_TIME ioctls. Both
 * functions convert between RTCTime's calendar fields and rtc_time's offsets: month 1-12 against
 * tm_mon 0-11, and the full year against years since 1900. Setting asks MayChangeBoard first.
 */
#include "Panel/Engine/VK20Common/Platform/VK20RTC.h"

#include "Panel/Engine/VK20Common/Platform/BoardRoot.h"
#include "Panel/Engine/VK20Common/Platform/DeviceCalls.h"

#include <fcntl.h>
#include <linux/rtc.h>

namespace QZ {
namespace VK20 {
namespace {

constexpr const char* kRTCDevice = "/dev/rtc";

} // namespace

bool GetRTCTime(RTCTime& time)
{
    IDeviceCalls& calls = GetDeviceCalls();
    int fd = calls.Open(BoardPath(kRTCDevice), O_RDONLY);
    if (fd < 0)
        return false;
    rtc_time record{};
    bool ok = calls.Ioctl(fd, RTC_RD_TIME, &record) >= 0;
    if (ok) {
        time.second = record.tm_sec;
        time.minute = record.tm_min;
        time.hour = record.tm_hour;
        time.day = record.tm_mday;
        // tm_mon counts from 0, so tm_mon 0 becomes month 1.
        time.month = record.tm_mon + 1;
        time.year = record.tm_year + 1900;
    }
    calls.Close(fd);
    return ok;
}

bool SetRTCTime(const RTCTime& time)
{
    if (!MayChangeBoard("RTC set"))
        return false;
    IDeviceCalls& calls = GetDeviceCalls();
    int fd = calls.Open(BoardPath(kRTCDevice), O_RDWR);
    if (fd < 0)
        return false;
    // Zero initialisation leaves the fields RTCTime does not carry (weekday, day of year, daylight
    // flag) at 0.
    rtc_time record{};
    record.tm_sec = time.second;
    record.tm_min = time.minute;
    record.tm_hour = time.hour;
    record.tm_mday = time.day;
    record.tm_mon = time.month - 1;
    record.tm_year = time.year - 1900;
    bool ok = calls.Ioctl(fd, RTC_SET_TIME, &record) >= 0;
    calls.Close(fd);
    return ok;
}

} // namespace VK20
} // namespace QZ
