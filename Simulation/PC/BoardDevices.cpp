#include "Simulation/PC/BoardDevices.h"

#include "Simulation/Board/SimulatedBoard.h"
#include "Simulation/PC/BoardHardwareTestCalls.h"

#include <cerrno>
#include <functional>
#include <linux/fb.h>
#include <linux/fs.h>
#include <linux/rtc.h>

namespace QZSim {

namespace {

constexpr int kPanelWidth = 800;
constexpr int kPanelLines = 1280;
constexpr int kBytesPerPixel = 4;

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month)
{
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Months are 0-based as in tm_mon, so month 1 is February, which has 29 days in leap years:
    // 2024 and 2000 are leap years, 1900 is not.
    return month == 1 && IsLeapYear(year) ? 29 : kDays[month];
}

// What the kernel's clock driver accepts (tm_mon 0..11, tm_year since 1900).
bool IsValid(const rtc_time& time)
{
    const int year = time.tm_year + 1900;
    // A tm_year of 70 is 1970; 2024-02-29 arrives as tm_year 124, tm_mon 1, tm_mday 29 and passes.
    return time.tm_year >= 70 && time.tm_mon >= 0 && time.tm_mon <= 11 && time.tm_mday >= 1
        && time.tm_mday <= DaysInMonth(year, time.tm_mon) && time.tm_hour >= 0 && time.tm_hour <= 23
        && time.tm_min >= 0 && time.tm_min <= 59 && time.tm_sec >= 0 && time.tm_sec <= 59;
}

} // namespace

SimulatedRTC::SimulatedRTC()
    : mSetTo(static_cast<std::int64_t>(std::time(nullptr)))
    , mSetAt(MonotonicSeconds())
{
}

std::int64_t SimulatedRTC::MonotonicSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec);
}

std::int64_t SimulatedRTC::Now() const
{
    std::lock_guard<std::mutex> guard(mLock);
    // Whole seconds elapsed since the last setting are added: set to 1000 at monotonic second 50,
    // the clock reads 1012 at second 62.
    return mSetTo + (MonotonicSeconds() - mSetAt);
}

int SimulatedRTC::Answer(unsigned long request, void* argument)
{
    {
        std::lock_guard<std::mutex> guard(mLock);
        // Checked before the request is looked at, so even unknown requests fail with EIO while
        // the clock is unreadable.
        if (mUnreadable) {
            errno = EIO;
            return -1;
        }
    }
    auto* record = static_cast<rtc_time*>(argument);
    if (request == RTC_RD_TIME) {
        const time_t now = static_cast<time_t>(Now());
        tm broken{};
        gmtime_r(&now, &broken);
        *record = rtc_time{};
        record->tm_sec = broken.tm_sec;
        record->tm_min = broken.tm_min;
        record->tm_hour = broken.tm_hour;
        record->tm_mday = broken.tm_mday;
        record->tm_mon = broken.tm_mon;
        record->tm_year = broken.tm_year;
        record->tm_wday = broken.tm_wday;
        record->tm_yday = broken.tm_yday;
        return 0;
    }
    if (request == RTC_SET_TIME) {
        // Validated before timegm, which would otherwise roll a day such as February 30 into March
        // rather than refuse it.
        if (!IsValid(*record)) {
            errno = EINVAL;
            return -1;
        }
        tm broken{};
        broken.tm_sec = record->tm_sec;
        broken.tm_min = record->tm_min;
        broken.tm_hour = record->tm_hour;
        broken.tm_mday = record->tm_mday;
        broken.tm_mon = record->tm_mon;
        broken.tm_year = record->tm_year;
        const std::int64_t seconds = static_cast<std::int64_t>(timegm(&broken));
        std::lock_guard<std::mutex> guard(mLock);
        mSetTo = seconds;
        // Pairs the new time with the monotonic second it was set at, under the same lock that Now
        // reads them with.
        mSetAt = MonotonicSeconds();
        return 0;
    }
    errno = ENOTTY;
    return -1;
}

void SimulatedRTC::SetUnreadable(bool unreadable)
{
    std::lock_guard<std::mutex> guard(mLock);
    mUnreadable = unreadable;
}

BoardDevices::BoardDevices(const SimulatedBoard& board, const BoardDevicesSettings& settings)
    : mBoard(board)
{
    mHub.portStates = settings.hubPorts;
    // The board's memory, not the PC's, as the memory page reads it.
    mCalls.SetPhysicalMemoryBytes(BoardHardwareTestCalls::kTotalRAM);
    // Each hub transfer runs under the hub lock, so SetHubPort and SetHubFailing never change its
    // state partway through.
    mCalls.AddDevice(board.Path("/dev/i2c-1")).ioctl = [this](unsigned long request, void* argument) {
        std::lock_guard<std::mutex> guard(mHubLock);
        return mHub(request, argument);
    };
    board.WriteFile("/dev/i2c-1", "");
    mCalls.AddDevice(board.Path("/dev/rtc")).ioctl = [this](unsigned long request, void* argument) {
        return mClock.Answer(request, argument);
    };
    board.WriteFile("/dev/rtc", "");

    FakeDeviceCalls::Device& frameBuffer = mCalls.AddDevice(board.Path("/dev/fb0"));
    // 800 x 4 x 1280 = 4,096,000 bytes, all zero.
    frameBuffer.memory.assign(static_cast<size_t>(kPanelWidth) * kBytesPerPixel * kPanelLines, 0);
    frameBuffer.ioctl = [](unsigned long request, void* argument) {
        if (request == FBIOGET_VSCREENINFO) {
            auto* var = static_cast<fb_var_screeninfo*>(argument);
            var->xres = var->xres_virtual = kPanelWidth;
            var->yres = var->yres_virtual = kPanelLines;
            var->bits_per_pixel = kBytesPerPixel * 8;
            return 0;
        }
        if (request == FBIOGET_FSCREENINFO) {
            // Only line_length is filled: 800 pixels x 4 bytes = 3200 bytes per line.
            static_cast<fb_fix_screeninfo*>(argument)->line_length = kPanelWidth * kBytesPerPixel;
            return 0;
        }
        errno = EINVAL;
        return -1;
    };
    board.WriteFile("/dev/fb0", "");

    const std::uint64_t emmcBytes = settings.emmcBytes;
    mCalls.AddDevice(board.Path("/dev/mmcblk1")).ioctl = [emmcBytes](unsigned long request, void* argument) {
        if (request != BLKGETSIZE64) {
            errno = ENOTTY;
            return -1;
        }
        *static_cast<std::uint64_t*>(argument) = emmcBytes;
        return 0;
    };
}

BoardDevices::~BoardDevices() = default;

void BoardDevices::SetHubPort(std::size_t port, unsigned char state)
{
    std::lock_guard<std::mutex> guard(mHubLock);
    // at throws std::out_of_range for a port past the eighth.
    mHub.portStates.at(port) = state;
}

void BoardDevices::SetHubFailing(bool failing)
{
    std::lock_guard<std::mutex> guard(mHubLock);
    mHub.failing = failing;
}

unsigned char BoardDevices::HubPort(std::size_t port) const
{
    std::lock_guard<std::mutex> guard(mHubLock);
    return mHub.portStates.at(port);
}

const std::vector<unsigned char>& BoardDevices::FrameBuffer()
{
    return mCalls.FindDevice(mBoard.Path("/dev/fb0"))->memory;
}

} // namespace QZSim
