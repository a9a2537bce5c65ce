#pragma once
// The board's basic services: generated shell scripts, the text files of the kernel (sysfs,
// devicetree, procfs), directory listings, the smart battery, the board's model and PCB revision,
// and the display backlight. Free functions in QZ::VK20; they run on the caller's thread, block
// until done and keep no state. Kernel paths are taken as the board sees them and reach the
// machine through BoardPath(); writes are refused off the board (MayChangeBoard).

#include "QZFramework/Utilities/Storage/StringArrayT.h"
#include "QZFramework/Utilities/Storage/StringT.h"

#include <cstdint>

namespace QZ {
namespace VK20 {

namespace detail {
// Writes the script into a private folder, runs it with "sh -v", removes it. Returns the shell's
// raw wait status (0 = success), or -1 when the script file could not be prepared or the script
// may not run here.
int ExecuteScript(const String& script);
} // namespace detail

// The first white-space delimited word of a file. False when the file cannot be opened or read
// (the out text is then untouched).
bool ReadFileToString(const String& path, String& text);
// Writes the text (no line end) into the file, replacing its content. False when it cannot be
// opened for writing, the write fails, or writing is refused off the board.
bool WriteStringToFile(const String& path, const String& text);
// True when the file opens for reading and writing (its content is not touched).
bool IsFileReadWritable(const String& path);
// The entries of a directory as full paths (directory + "/" + name) in the directory's order,
// files and/or directories (links followed), optionally only names starting with prefix. False
// when the directory cannot be opened (the list is then empty).
bool ListDirectory(const String& directory, bool includeFiles, bool includeDirectories, const String& prefix,
    StringArray& entries);
// A copy of the text without its leading characters of the set; a text made only of such
// characters comes back unchanged.
String TrimLeft(const String& text, const String& set);

// The smart battery's property files, in table order.
enum BatteryProperty
{
    kBatteryCapacity = 0,
    kBatteryChargeFull,
    kBatteryChargeFullDesign,
    kBatteryChargeNow,
    kBatteryCurrentNow,
    kBatteryCycleCount,
    kBatteryEnergyFull,
    kBatteryEnergyFullDesign,
    kBatteryEnergyNow,
    kBatteryHealth,
    kBatteryManufacturer,
    kBatteryModelName,
    kBatteryPresent,
    kBatterySerialNumber,
    kBatteryStatus,
    kBatteryTechnology,
    kBatteryTemp,
    kBatteryTimeToEmptyAvg,
    kBatteryTimeToFullAvg,
    kBatteryType,
    kBatteryVoltageMaxDesign,
    kBatteryVoltageMinDesign,
    kBatteryVoltageNow,
    kBatteryPropertyCount
};

bool GetBatteryPropertyPath(std::uint32_t property, String& path);
bool ReadBatteryProperty(std::uint32_t property, String& text);
// A numeric property scaled to its unit (the unit text set); false for a text property or a
// failed read.
bool GetBatteryValue(std::uint32_t property, float& value, String& unit);
// A text property as shown (Yes/No, hours:minutes, or the text); false for a numeric property or
// a failed read.
bool GetBatteryText(std::uint32_t property, String& text);
// "%u:%u": hours and minutes of a number of seconds, no leading zeros.
String FormatHoursMinutes(std::int32_t seconds);

// The board's models; the unit under test is kModelXQ36.
enum DeviceModel
{
    kModelPEL3 = 0,
    kModelPEL6,
    kModelPELQ,
    kModelPELW,
    kModelPOM7,
    kModelXQ31,
    kModelXQ36,
    kModelSD44,
    kModelSD45,
    kModelSD52,
    kModelSD53,
    kModelKU80,
    kModelWT61,
    kModelWT62,
    kModelUnknown
};

enum PCBRevision
{
    kPCBRevisionB = 0,
    kPCBRevisionC,
    kPCBRevisionD,
    kPCBRevisionF,
    kPCBRevisionH,
    kPCBRevisionLater
};

// The model named by the first entry of the devicetree's compatible list (kModelUnknown when
// none matches). Read at every call.
int GetDeviceModel();
String DeviceModelToString(int model);
int GetPCBRevision();
String PCBRevisionToString(int revision);

// The backlight's range for this model and revision; returns the revision.
int GetBacklightBrightnessRange(std::uint32_t& minimum, std::uint32_t& maximum);
bool SetBacklightBrightness(std::uint32_t percent);
bool GetBacklightBrightness(std::uint32_t& percent);

} // namespace VK20
} // namespace QZ
