/*
 * Reads and writes the board's kernel files and runs generated shell scripts, passing each kernel
 * path through BoardPath before it reaches the machine. The file helpers at the top are the base
 * for the rest. Battery properties come from a table indexed by BatteryProperty, each read as one
 * word. The model and PCB revision are devicetree words matched against fixed tables. The
 * backlight maps a percentage onto a raw range chosen from model and revision, so both backlight
 * calls read the devicetree again each time.
 */
#include "Panel/Engine/VK20Common/Platform/VK20Device.h"

#include "Panel/Engine/VK20Common/Platform/BoardRoot.h"
#include "Panel/Engine/VK20Common/Platform/CommandLauncher.h"
#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/DebugTracer.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace QZ {
namespace VK20 {
namespace {

constexpr const char* kVK20DeviceSourcePath = "Panel/Engine/VK20Common/Platform/VK20Device";
// Passed to LogAssertion with the source path to identify the out-of-range model check.
constexpr int kLineDeviceModelOutOfRange = 212;

// Scripts are written into a private folder made from this template, as the file "script".
constexpr const char* kScriptFolderTemplate = "/tmp/testapp-script-XXXXXX";

// The smart battery's sysfs folder; each property is one file in it, named by the table below.
constexpr const char* kBatteryDirectory = "/sys/class/power_supply/sbs-3-000b";

struct BatteryPropertyInfo
{
    const char* file;
    const char* unit;  // null: no numeric reading
    // The raw reading is divided by this; e.g. a charge_now of "2500000" gives 2.5 Ah, a temp of
    // "253" gives 25.3 C.
    float divisor;
    // How GetBatteryText shows the word; kNone rows are numeric and refused there.
    enum { kNone, kText, kYesNo, kHoursMinutes } text;
};

// Indexed by BatteryProperty, so rows must stay in the enum's order; numeric rows have a unit and
// kNone, text rows a null unit and a text kind.
const BatteryPropertyInfo kBatteryProperties[kBatteryPropertyCount] = {
    {"capacity", "%", 1.0f, BatteryPropertyInfo::kNone},
    {"charge_full", "Ah", 1000000.0f, BatteryPropertyInfo::kNone},
    {"charge_full_design", "Ah", 1000000.0f, BatteryPropertyInfo::kNone},
    {"charge_now", "Ah", 1000000.0f, BatteryPropertyInfo::kNone},
    {"current_now", "A", 1000000.0f, BatteryPropertyInfo::kNone},
    {"cycle_count", "", 1.0f, BatteryPropertyInfo::kNone},
    {"energy_full", "Wh", 1000000.0f, BatteryPropertyInfo::kNone},
    {"energy_full_design", "Wh", 1000000.0f, BatteryPropertyInfo::kNone},
    {"energy_now", "Wh", 1000000.0f, BatteryPropertyInfo::kNone},
    {"health", nullptr, 1.0f, BatteryPropertyInfo::kText},
    {"manufacturer", nullptr, 1.0f, BatteryPropertyInfo::kText},
    {"model_name", nullptr, 1.0f, BatteryPropertyInfo::kText},
    {"present", nullptr, 1.0f, BatteryPropertyInfo::kYesNo},
    {"serial_number", nullptr, 1.0f, BatteryPropertyInfo::kText},
    {"status", nullptr, 1.0f, BatteryPropertyInfo::kText},
    {"technology", nullptr, 1.0f, BatteryPropertyInfo::kText},
    {"temp", "C", 10.0f, BatteryPropertyInfo::kNone},
    {"time_to_empty_avg", nullptr, 1.0f, BatteryPropertyInfo::kHoursMinutes},
    {"time_to_full_avg", nullptr, 1.0f, BatteryPropertyInfo::kHoursMinutes},
    {"type", nullptr, 1.0f, BatteryPropertyInfo::kText},
    {"voltage_max_design", "V", 1000000.0f, BatteryPropertyInfo::kNone},
    {"voltage_min_design", "V", 1000000.0f, BatteryPropertyInfo::kNone},
    {"voltage_now", "V", 1000000.0f, BatteryPropertyInfo::kNone},
};

constexpr const char* kVK20DeviceCompatiblePath = "/sys/firmware/devicetree/base/compatible";
constexpr const char* kPCBRevisionPath = "/sys/firmware/devicetree/base/velmora,vk20-pcb-rev";
constexpr const char* kBacklightPath = "/sys/devices/platform/mipi-backlight/backlight/mipi-backlight/brightness";

struct ModelInfo
{
    const char* compatible;
    int model;
};

// In the order they are tried: 0..10, 12, 13, then both strings of 11.
const ModelInfo kModelsInMatchOrder[] = {
    {"velmora,pel3", kModelPEL3}, {"velmora,pel6", kModelPEL6}, {"velmora,pelq", kModelPELQ},
    {"velmora,pelw", kModelPELW}, {"velmora,pom7", kModelPOM7}, {"velmora,xq31", kModelXQ31},
    {"velmora,xq36", kModelXQ36}, {"velmora,sd44", kModelSD44}, {"velmora,sd45", kModelSD45},
    {"velmora,sd52", kModelSD52}, {"velmora,sd53", kModelSD53}, {"velmora,wt61", kModelWT61},
    {"velmora,wt62", kModelWT62}, {"velmora,ku80", kModelKU80}, {"velmora,dusk", kModelKU80},
};

// Indexed by DeviceModel with "UNKNOWN" at kModelUnknown; this order differs from the match table
// (KU80 is index 11 here).
const char* const kModelNames[] = {"PEL3", "PEL6", "PELQ", "PELW", "POM7", "XQ31", "XQ36", "SD44", "SD45",
    "SD52", "SD53", "KU80", "WT61", "WT62", "UNKNOWN"};

// Devicetree words for revisions B..H, indexed by PCBRevision; kPCBRevisionLater has no word, so
// any other word maps to it.
const char* const kPCBRevisionTexts[] = {"B", "C", "D", "F", "H"};
// One entry longer than the texts, so kPCBRevisionLater (index 5) shows ">H".
const char* const kPCBRevisionNames[] = {"B", "C", "D/E/G", "F", "H", ">H"};

// Turns a board path into the host path that the standard file calls open.
std::string Mapped(const String& path) { return BoardPath(path.GetCString()); }

// Closes and removes what ExecuteScript prepared.
void RemoveScript(const std::string& folder, const std::string& file)
{
    // The file goes first because rmdir only removes an empty folder.
    unlink(file.c_str());
    rmdir(folder.c_str());
}

// Removes the script's files however the run ends (a stand-in launcher may throw).
struct ScriptFiles
{
    // References, so the guard must be declared after the strings it names and destroyed before
    // them.
    const std::string& folder;
    const std::string& file;
    ~ScriptFiles() { RemoveScript(folder, file); }
};

} // namespace

int detail::ExecuteScript(const String& script)
{
    // Refused before anything is created, so nothing needs removing.
    if (!MayRunBoardCommand("script"))
        return -1;
    std::string folder = kScriptFolderTemplate;
    // mkdtemp rewrites the XXXXXX in place and creates a folder only its owner can enter, so the
    // template is copied into a writable string.
    if (mkdtemp(folder.data()) == nullptr) {
        gDebugTracer.TraceLine(-1, "VK20::detail::ExecuteScript: mkstemp failed");
        return -1;
    }
    std::string file = folder + "/script";
    // O_EXCL fails rather than reuse an existing file; 0600 keeps it private while it is written.
    int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        gDebugTracer.TraceLine(-1, "VK20::detail::ExecuteScript: mkstemp failed");
        rmdir(folder.c_str());
        return -1;
    }
    const std::uint32_t length = script.GetLength();
    ssize_t written = write(fd, script.GetCString(), length);
    // A short write is treated as failure too, so a partly written script never runs.
    if (written < 0 || static_cast<std::uint32_t>(written) != length) {
        gDebugTracer.TraceLine(-1, "VK20::detail::ExecuteScript: write failed");
        close(fd);
        RemoveScript(folder, file);
        return -1;
    }
    // Made executable only once the whole text is in.
    if (fchmod(fd, 0700) != 0) {
        gDebugTracer.TraceLine(-1, "VK20::detail::ExecuteScript: chmod failed");
        close(fd);
        RemoveScript(folder, file);
        return -1;
    }
    // A failing close can report a lost write, so it is checked before the script runs.
    if (close(fd) != 0) {
        gDebugTracer.TraceLine(-1, "VK20::detail::ExecuteScript: close failed");
        RemoveScript(folder, file);
        return -1;
    }
    // From here the destructor removes file and folder on every exit, including an exception from
    // System; the failures above clean up by hand.
    ScriptFiles remove{folder, file};
    gDebugTracer.TraceLine(-1, ">>> script start <<<");
    int status = GetCommandLauncher().System(ScriptRunLine(file));
    gDebugTracer.TraceLine(-1, ">>> script end <<<");
    return status;
}

bool ReadFileToString(const String& path, String& text)
{
    try {
        std::ifstream in(Mapped(path));
        if (!in.is_open())
            return false;
        std::string word;
        in >> word;
        // An empty file sets only failbit, not badbit, so it returns true with an empty word.
        if (in.bad())
            return false;
        text = String(word.c_str());
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool WriteStringToFile(const String& path, const String& text)
{
    // Checked first, so off the board the file is neither opened nor truncated.
    if (!MayChangeBoard(path.GetCString()))
        return false;
    try {
        std::ofstream out(Mapped(path), std::ios::out | std::ios::trunc);
        if (!out.is_open())
            return false;
        out.write(text.GetCString(), text.GetLength());
        // Flushed before testing so a failed write shows in badbit here rather than being lost in
        // the destructor.
        out.flush();
        return !out.bad();
    } catch (const std::exception&) {
        return false;
    }
}

bool IsFileReadWritable(const String& path)
{
    // in|out without trunc opens only an existing file and never creates or empties it.
    std::fstream file(Mapped(path), std::ios::in | std::ios::out);
    return file.is_open();
}

bool ListDirectory(const String& directory, bool includeFiles, bool includeDirectories, const String& prefix,
    StringArray& entries)
{
    // Cleared first, so a failed open leaves an empty list.
    entries.Clear();
    std::string hostDirectory = Mapped(directory);
    DIR* dir = opendir(hostDirectory.c_str());
    if (dir == nullptr)
        return false;
    const char* wanted = prefix.GetCString();
    const size_t wantedLength = std::strlen(wanted);
    while (struct dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        struct stat info;
        // An entry that cannot be stat'd, e.g. one removed meanwhile, is skipped.
        if (stat((hostDirectory + "/" + entry->d_name).c_str(), &info) != 0)
            continue;
        bool isDirectory = S_ISDIR(info.st_mode);
        if (isDirectory ? !includeDirectories : !includeFiles)
            continue;
        // An empty prefix keeps every name.
        if (wantedLength != 0 && std::strncmp(entry->d_name, wanted, wantedLength) != 0)
            continue;
        // Built from the board path given, not the host path, so entries can be passed straight
        // back to these helpers.
        entries.Append(String::Format("%s/%s", directory.GetCString(), entry->d_name));
    }
    closedir(dir);
    return true;
}

String TrimLeft(const String& text, const String& set)
{
    const char* p = text.GetCString();
    // strspn counts the leading characters found in the set; e.g. "  42" with " " gives skip 2 and
    // "42".
    size_t skip = std::strspn(p, set.GetCString());
    if (p[skip] == '\0')
        return text;
    return String(p + skip);
}

bool GetBatteryPropertyPath(std::uint32_t property, String& path)
{
    // GetBatteryValue and GetBatteryText index the table only after this check has passed through
    // ReadBatteryProperty.
    if (property >= kBatteryPropertyCount)
        return false;
    path = String::Format("%s/%s", kBatteryDirectory, kBatteryProperties[property].file);
    return true;
}

bool ReadBatteryProperty(std::uint32_t property, String& text)
{
    String path;
    return GetBatteryPropertyPath(property, path) && ReadFileToString(path, text);
}

bool GetBatteryValue(std::uint32_t property, float& value, String& unit)
{
    String text;
    if (!ReadBatteryProperty(property, text))
        return false;
    // Parsed before the unit check, so value is set even when a text row then returns false.
    value = static_cast<float>(std::strtod(text.GetCString(), nullptr));
    const BatteryPropertyInfo& info = kBatteryProperties[property];
    if (info.unit == nullptr)
        return false;
    // e.g. a voltage_now of "12345000" gives 12.345 V.
    value = value / info.divisor;
    unit = info.unit;
    return true;
}

bool GetBatteryText(std::uint32_t property, String& text)
{
    if (!ReadBatteryProperty(property, text))
        return false;
    switch (kBatteryProperties[property].text) {
    case BatteryPropertyInfo::kText:
        return true;
    case BatteryPropertyInfo::kYesNo:
        // Only the exact word "1" is Yes; any other word, "0" included, is No.
        text = text == "1" ? "Yes" : "No";
        return true;
    case BatteryPropertyInfo::kHoursMinutes:
        text = FormatHoursMinutes(static_cast<std::int32_t>(std::strtol(text.GetCString(), nullptr, 10)));
        return true;
    // Numeric rows fall through to false, leaving the raw word in text.
    case BatteryPropertyInfo::kNone:
        break;
    }
    return false;
}

String FormatHoursMinutes(std::int32_t seconds)
{
    std::int32_t hours = seconds / 3600;
    // Minutes within the hour: 5430 seconds gives 90 - 60 = 30, so "1:30".
    std::int32_t minutes = seconds / 60 - hours * 60;
    return String::Format("%u:%u", static_cast<unsigned>(hours), static_cast<unsigned>(minutes));
}

int GetDeviceModel()
{
    String text;
    ReadFileToString(kVK20DeviceCompatiblePath, text);
    // Each entry is compared as a prefix of the word, up to the entry's own length, and the first
    // match in table order wins.
    for (const ModelInfo& info : kModelsInMatchOrder) {
        if (std::strncmp(text.GetCString(), info.compatible, std::strlen(info.compatible)) == 0)
            return info.model;
    }
    return kModelUnknown;
}

String DeviceModelToString(int model)
{
    // Out-of-range values are logged and shown as "UNKNOWN" instead of indexing past the table.
    if (model < 0 || model > kModelUnknown) {
        LogAssertion(kVK20DeviceSourcePath, kLineDeviceModelOutOfRange);
        return kModelNames[kModelUnknown];
    }
    return kModelNames[model];
}

int GetPCBRevision()
{
    String text;
    ReadFileToString(kPCBRevisionPath, text);
    // Exact word comparison; e.g. "H" gives kPCBRevisionH, while an unlisted word gives
    // kPCBRevisionLater.
    for (int revision = kPCBRevisionB; revision <= kPCBRevisionH; ++revision) {
        if (text == kPCBRevisionTexts[revision])
            return revision;
    }
    return kPCBRevisionLater;
}

String PCBRevisionToString(int revision)
{
    // Clamped without logging, so any bad value reads as ">H".
    if (revision < 0 || revision > kPCBRevisionLater)
        revision = kPCBRevisionLater;
    return kPCBRevisionNames[revision];
}

int GetBacklightBrightnessRange(std::uint32_t& minimum, std::uint32_t& maximum)
{
    int model = GetDeviceModel();
    int revision = GetPCBRevision();
    minimum = 0;
    switch (model) {
    case kModelPEL6:
    case kModelPELW:
    case kModelPOM7:
    case kModelXQ36:
    case kModelSD44:
    case kModelSD45:
    case kModelKU80:
    case kModelWT61:
    case kModelWT62:
        // For these models revisions B and C top out at 120, all later ones at 227.
        maximum = (revision == kPCBRevisionB || revision == kPCBRevisionC) ? 120 : 227;
        break;
    case kModelPELQ:
        maximum = 95;
        break;
    // Every model not listed, kModelUnknown included, gets 0..255.
    default:
        maximum = 255;
        break;
    }
    return revision;
}

bool SetBacklightBrightness(std::uint32_t percent)
{
    std::uint32_t minimum = 0;
    std::uint32_t maximum = 0;
    GetBacklightBrightnessRange(minimum, maximum);
    // Rounded to nearest: 50% with maximum 227 gives 113.5 + 0.5, floored to 114.
    float scaled = static_cast<float>(percent) / 100.0f * static_cast<float>(maximum - minimum) + 0.5f;
    std::uint32_t level = static_cast<std::uint32_t>(std::floor(scaled));
    // The cap is 255 whatever the model's maximum; e.g. 200% of 255 gives 510, cut to 255.
    if (level > 255)
        level = 255;
    return WriteStringToFile(kBacklightPath, String::Format("%d", static_cast<int>(level)));
}

bool GetBacklightBrightness(std::uint32_t& percent)
{
    std::uint32_t minimum = 0;
    std::uint32_t maximum = 0;
    GetBacklightBrightnessRange(minimum, maximum);
    String text;
    if (!ReadFileToString(kBacklightPath, text))
        return false;
    long level = std::strtol(text.GetCString(), nullptr, 10);
    // The inverse, rounded: level 114 at maximum 227 gives 50.2 + 0.5, floored to 50.
    float scaled = static_cast<float>(level) * 100.0f / static_cast<float>(maximum - minimum) + 0.5f;
    percent = static_cast<std::uint32_t>(std::floor(scaled));
    return true;
}

} // namespace VK20
} // namespace QZ
