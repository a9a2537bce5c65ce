/*
 * Tests the VK20 platform helpers for shell scripts, sysfs files, the battery, board identity and
 * the backlight against a simulated board. Each test builds a QZTest::BoardFixture, which supplies
 * the files, directories, links and command launcher the helpers reach. Tests run with no fixture,
 * or after its scope ends, check that scripts and writes are refused off the board. StderrCapture
 * collects the diagnostic text the helpers print, and AssertionRecorder counts assertions raised
 * for out-of-range arguments.
 */
#include "Panel/Engine/VK20Common/Platform/VK20Device.h"

#include "AssertionRecorder.h"
#include "BoardFixture.h"
#include "PlatformValues.h"
#include "StderrCapture.h"

#include <gtest/gtest.h>

#include <dirent.h>

using namespace QZ::VK20;
using QZTest::Texts;
using QZ::String;
using QZ::StringArray;

namespace {


// Counts /tmp entries whose names start with testapp-script-, the folders ExecuteScript creates;
// rfind at position 0 is a prefix test. If /tmp cannot be opened, the loop condition yields
// nullptr at once and the count is 0.
int CountScriptFolders()
{
    int count = 0;
    DIR* dir = opendir("/tmp");
    while (struct dirent* e = dir != nullptr ? readdir(dir) : nullptr)
        count += std::string(e->d_name).rfind("testapp-script-", 0) == 0;
    if (dir != nullptr)
        closedir(dir);
    return count;
}

} // namespace

TEST(ExecuteScript, RunsTheTextWithShAndRemovesItsFiles)
{
    QZTest::BoardFixture board;
    // Counted before the runs, so folders left by other processes do not disturb the comparison at
    // the end.
    const int before = CountScriptFolders();
    QZSim::FakeCommandLauncher::Answer fails;
    // A wait status carrying exit code 1 in its second byte; ExecuteScript returns the status
    // unchanged, hence 256 below.
    fails.waitStatus = 1 << 8;
    // Expectations are matched by script text, so they may be registered in a different order than
    // the calls.
    board.commands.Expect("echo b\nexit 1", fails);
    board.commands.Expect("echo a\n", {});

    QZTest::StderrCapture err;
    EXPECT_EQ(detail::ExecuteScript("echo a\n"), 0);
    EXPECT_EQ(detail::ExecuteScript("echo b\nexit 1"), 256);
    // Scripts records the text handed to the shell in call order, not in registration order.
    EXPECT_EQ(board.commands.Scripts(), (std::vector<std::string>{"echo a\n", "echo b\nexit 1"}));
    // Each script runs from a file under a temporary testapp-script- folder, through sh -v, so the
    // shell echoes every line it reads.
    for (const std::string& call : board.commands.Calls())
        EXPECT_EQ(call.rfind("sh -v /tmp/testapp-script-", 0), 0u) << call;
    EXPECT_EQ(CountScriptFolders(), before) << "script folders are removed after the run";
    // Each run is framed by start and end markers on stderr.
    EXPECT_EQ(err.Stop(), ">>> script start <<<\n>>> script end <<<\n>>> script start <<<\n>>> script end <<<\n");
}

// Off the board, with the real launcher and no simulated board, a script never reaches the shell.
TEST(ExecuteScript, IsRefusedOffTheBoard)
{
    // Checks the premise: on a real board the script would run.
    ASSERT_FALSE(IsRealBoard());
    QZTest::StderrCapture err;
    // -1 marks a refused script and is kept apart from any wait status the shell could return.
    EXPECT_EQ(detail::ExecuteScript("touch /tmp/qz-must-not-exist\n"), -1);
    EXPECT_NE(err.Stop().find("Refused off the board: script"), std::string::npos);
    // The file not existing shows the shell was never started.
    EXPECT_NE(access("/tmp/qz-must-not-exist", F_OK), 0);
}

TEST(FileHelpers, ReadGivesTheFirstWord)
{
    QZTest::BoardFixture board;
    // Text after the first whitespace-separated word is ignored, so 246 second gives 246.
    board.Write("/sys/a", "246 second\n");
    board.Write("/sys/empty", "");
    // The explicit 26-byte length keeps the embedded NULs, as in a devicetree list; reading stops
    // at the first NUL.
    board.Write("/sys/list", std::string("velmora,xq36\0velmora,vk20\0", 26));
    board.Write("/sys/lead", " \t value\n");
    const struct
    {
        const char* path;
        bool ok;
        const char* text;
    } cases[] = {
        {"/sys/a", true, "246"},
        {"/sys/empty", true, ""},
        {"/sys/list", true, "velmora,xq36"},
        {"/sys/lead", true, "value"},
        {"/sys/missing", false, "untouched"},
    };
    // Every case starts from untouched, so a failed read can be seen to leave the text alone and a
    // read of an empty file to clear it.
    for (const auto& c : cases) {
        String text("untouched");
        EXPECT_EQ(ReadFileToString(c.path, text), c.ok) << c.path;
        EXPECT_STREQ(text.GetCString(), c.text) << c.path;
    }
}

TEST(FileHelpers, WriteReplacesContentWithoutLineEndAndIsRefusedOffTheBoard)
{
    {
        QZTest::BoardFixture board;
        board.Write("/sys/class/gpio/export", "old content that is longer");
        // The whole content is replaced and no line end is added, so the longer old text is gone.
        EXPECT_TRUE(WriteStringToFile("/sys/class/gpio/export", "246"));
        EXPECT_EQ(board.Read("/sys/class/gpio/export"), "246");
        // A missing parent folder is not created, and the write fails.
        EXPECT_FALSE(WriteStringToFile("/sys/no/such/folder/file", "1"));
        EXPECT_TRUE(IsFileReadWritable("/sys/class/gpio/export"));
        EXPECT_FALSE(IsFileReadWritable("/sys/class/gpio/missing"));
        // Checking access does not change the file.
        EXPECT_EQ(board.Read("/sys/class/gpio/export"), "246");
    }
    // The fixture has gone out of scope, so the write is off the board and must be refused without
    // creating the file.
    QZTest::StderrCapture err;
    EXPECT_FALSE(WriteStringToFile("/tmp/qz-must-not-exist", "1"));
    EXPECT_NE(access("/tmp/qz-must-not-exist", F_OK), 0);
}

TEST(FileHelpers, ListDirectoryFiltersByKindAndPrefix)
{
    QZTest::BoardFixture board;
    board.Write("/sys/class/gpio/gpiochip0/label", "gpio0");
    board.Write("/sys/class/gpio/gpiochip32/label", "gpio1");
    board.Write("/sys/class/gpio/export", "");
    board.MakeDir("/sys/class/gpio/other");
    // A link to a directory counts as a directory, so gpiochip64 is listed too.
    board.Link("/sys/class/gpio/gpiochip64", "/sys/class/gpio/gpiochip0");

    StringArray list;
    // The first flag selects regular files and the second directories; only names starting with
    // gpiochip are kept, as full paths. Listing order is not fixed, so the result is sorted before
    // comparing.
    ASSERT_TRUE(ListDirectory("/sys/class/gpio", false, true, "gpiochip", list));
    std::vector<std::string> dirs = Texts(list);
    std::sort(dirs.begin(), dirs.end());
    EXPECT_EQ(dirs, (std::vector<std::string>{"/sys/class/gpio/gpiochip0", "/sys/class/gpio/gpiochip32",
                        "/sys/class/gpio/gpiochip64"}));
    // Files only, with no prefix filter: the folder other and the chip directories are dropped.
    ASSERT_TRUE(ListDirectory("/sys/class/gpio", true, false, "", list));
    EXPECT_EQ(Texts(list), std::vector<std::string>{"/sys/class/gpio/export"});
    // A missing directory fails and leaves the list empty, although it held a path from the call
    // before.
    EXPECT_FALSE(ListDirectory("/sys/class/none", true, true, "", list));
    EXPECT_EQ(list.GetCount(), 0u);
}

TEST(FileHelpers, TrimLeftAndHoursMinutes)
{
    EXPECT_STREQ(TrimLeft(" \tvalue ", " \t").GetCString(), "value ");
    // A string made only of trim characters comes back unchanged, not empty.
    EXPECT_STREQ(TrimLeft(" \t ", " \t").GetCString(), " \t ");
    EXPECT_STREQ(TrimLeft("", " ").GetCString(), "");
    // 3725 seconds is 1 hour and 125 seconds, shown as 1:2; minutes are not padded, and leftover
    // seconds are dropped, so 59 gives 0:0.
    EXPECT_STREQ(FormatHoursMinutes(3725).GetCString(), "1:2");
    EXPECT_STREQ(FormatHoursMinutes(59).GetCString(), "0:0");
}

TEST(Battery, NumericAndTextProperties)
{
    QZTest::BoardFixture board;
    const std::string dir = "/sys/class/power_supply/sbs-3-000b/";
    // The value is in millionths of the unit: 1500000 reads as 1.5 A.
    board.Write(dir + "current_now", "1500000\n");
    // Temperature is in tenths of a degree: 253 reads as 25.3 C.
    board.Write(dir + "temp", "253\n");
    // present is turned into text: 0 becomes No.
    board.Write(dir + "present", "0\n");
    board.Write(dir + "time_to_empty_avg", "3725\n");
    board.Write(dir + "status", "Charging\n");

    float value = 0;
    String unit;
    EXPECT_TRUE(GetBatteryValue(kBatteryCurrentNow, value, unit));
    EXPECT_FLOAT_EQ(value, 1.5f);
    EXPECT_STREQ(unit.GetCString(), "A");
    EXPECT_TRUE(GetBatteryValue(kBatteryTemp, value, unit));
    EXPECT_FLOAT_EQ(value, 25.3f);
    EXPECT_STREQ(unit.GetCString(), "C");
    EXPECT_FALSE(GetBatteryValue(kBatteryStatus, value, unit)) << "a text property has no numeric reading";

    String text;
    EXPECT_TRUE(GetBatteryText(kBatteryPresent, text));
    EXPECT_STREQ(text.GetCString(), "No");
    EXPECT_TRUE(GetBatteryText(kBatteryTimeToEmptyAvg, text));
    EXPECT_STREQ(text.GetCString(), "1:2");
    EXPECT_TRUE(GetBatteryText(kBatteryStatus, text));
    EXPECT_STREQ(text.GetCString(), "Charging");
    // A numeric property refuses the text form but still leaves the raw first word, 253, in text.
    EXPECT_FALSE(GetBatteryText(kBatteryTemp, text));
    EXPECT_STREQ(text.GetCString(), "253");

    // 23 lies outside the property indexes, so no path is built.
    EXPECT_FALSE(GetBatteryPropertyPath(23, text));
    EXPECT_FALSE(ReadBatteryProperty(kBatteryHealth, text)) << "missing file";
}

TEST(BoardIdentity, ModelsAndRevisionsFromTheDevicetree)
{
    QZTest::BoardFixture board;
    const std::string compatible = "/sys/firmware/devicetree/base/compatible";
    const struct
    {
        std::string list;
        int model;
        const char* name;
    } models[] = {
        {std::string("velmora,xq36\0velmora,vk20\0", 26), kModelXQ36, "XQ36"},
        {std::string("velmora,vk20\0velmora,xq36\0", 26), kModelUnknown, "UNKNOWN"},
        {"velmora,dusk", kModelKU80, "KU80"},
        {"velmora,ku80", kModelKU80, "KU80"},
        {"velmora,pel3-rev2", kModelPEL3, "PEL3"},
        {"velmora,wt62", kModelWT62, "WT62"},
    };
    // The order of the compatible list matters: the same two entries swapped give unknown, and
    // more than one entry maps to the same model.
    for (const auto& m : models) {
        board.Write(compatible, m.list);
        EXPECT_EQ(GetDeviceModel(), m.model) << m.name;
        EXPECT_STREQ(DeviceModelToString(GetDeviceModel()).GetCString(), m.name);
    }
    // An index outside the model range gives UNKNOWN and raises exactly one assertion.
    QZTest::AssertionRecorder asserts;
    EXPECT_STREQ(DeviceModelToString(15).GetCString(), "UNKNOWN");
    EXPECT_EQ(asserts.Count(), 1u);

    const std::string rev = "/sys/firmware/devicetree/base/velmora,vk20-pcb-rev";
    const struct
    {
        const char* text;
        int revision;
        const char* name;
    } revisions[] = {{"B", 0, "B"}, {"C", 1, "C"}, {"D", 2, "D/E/G"}, {"E", 5, ">H"}, {"H", 4, "H"}, {"Z", 5, ">H"}};
    for (const auto& r : revisions) {
        // The property is stored NUL-terminated, as the devicetree holds it.
        board.Write(rev, std::string(r.text) + '\0');
        EXPECT_EQ(GetPCBRevision(), r.revision) << r.text;
        EXPECT_STREQ(PCBRevisionToString(GetPCBRevision()).GetCString(), r.name);
    }
}

TEST(BoardIdentity, BacklightRangeByModelAndRevision)
{
    QZTest::BoardFixture board;
    const std::string brightness = "/sys/devices/platform/mipi-backlight/backlight/mipi-backlight/brightness";
    // Writes both devicetree properties that select the brightness range.
    auto set = [&](const std::string& model, const char* revision) {
        board.Write("/sys/firmware/devicetree/base/compatible", model);
        board.Write("/sys/firmware/devicetree/base/velmora,vk20-pcb-rev", revision);
    };
    std::uint32_t percent = 7;
    // Without the brightness file, setting fails and reading leaves percent at its earlier 7.
    EXPECT_FALSE(SetBacklightBrightness(50)) << "no backlight file";
    EXPECT_FALSE(GetBacklightBrightness(percent));
    EXPECT_EQ(percent, 7u);
    board.Write(brightness, "0\n");
    const struct
    {
        const char* model;
        const char* revision;
        std::uint32_t percent;
        const char* written;
    } cases[] = {
        {"velmora,xq36", "C", 50, "60"},
        {"velmora,xq36", "C", 100, "120"},
        {"velmora,xq36", "E", 100, "227"},
        {"velmora,pelq", "B", 100, "95"},
        {"unknown", "B", 100, "255"},
        {"unknown", "B", 200, "255"},
    };
    // The percentage is scaled to the maximum for the model and revision: with a maximum of 120,
    // 50 percent writes 60. Values above 100 are clipped, so 200 writes the same 255 as 100.
    for (const auto& c : cases) {
        set(c.model, c.revision);
        EXPECT_TRUE(SetBacklightBrightness(c.percent));
        EXPECT_EQ(board.Read(brightness), c.written) << c.model << " " << c.revision << " " << c.percent;
    }
    set("velmora,xq36", "C");
    board.Write(brightness, "120\n");
    // Reading scales back: 120 out of a maximum of 120 is 100 percent.
    EXPECT_TRUE(GetBacklightBrightness(percent));
    EXPECT_EQ(percent, 100u);
    std::uint32_t minimum = 1, maximum = 0;
    // The range call returns the PCB revision and fills in the raw minimum and maximum.
    EXPECT_EQ(GetBacklightBrightnessRange(minimum, maximum), kPCBRevisionC);
    EXPECT_EQ(minimum, 0u);
    EXPECT_EQ(maximum, 120u);
}
