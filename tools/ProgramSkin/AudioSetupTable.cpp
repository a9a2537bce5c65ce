// The set-up description of the audio quality configurations, written as JSON.
#include "tools/ProgramSkin/AudioSetupTable.h"

#include <algorithm>
#include <cstdio>

namespace QZTools {

namespace {

// A subtest name is cut at the first ": ", and the part before it is split at the first " - " into
// output and input, so "Speaker - Mic: level" gives the route "Speaker - Mic" with output
// "Speaker" and input "Mic".
constexpr const char* kRouteEnd = ": ";
constexpr const char* kRouteSeparator = " - ";
constexpr const char* kUnitName = "the unit";
constexpr const char* kMeasuringInterfaceName = "the measuring interface";
// A device pattern's readable part ends where its regular expression begins.
constexpr const char* kPatternWildcard = ".*";

// A string with a null C string becomes empty.
std::string AudioSetupText(const QZ::AQT2::String& text)
{
    return text.GetCString() != nullptr ? text.GetCString() : "";
}

// The unit's and the measuring interface's patterns get fixed readable names; any other pattern is
// cut at its first ".*", so "USB Audio.*" gives "USB Audio", and a pattern without ".*" stays
// whole.
std::string DeviceName(const QZ::AudioDeviceID& device)
{
    const std::string pattern = AudioSetupText(device.name);
    if (pattern == QZ::AQT2::XQ36TableSettings::kUnitDevicePattern)
        return kUnitName;
    if (pattern == QZ::AQT2::XQ36TableSettings::kMeasuringInterfacePattern)
        return kMeasuringInterfaceName;
    return pattern.substr(0, pattern.find(kPatternWildcard));
}

std::string JsonString(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text)
    {
        if (c == '"' || c == '\\')
        {
            out += '\\';
            out += c;
        }
        else if (static_cast<unsigned char>(c) < 0x20)
        {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
            out += escaped;
        }
        else
        {
            out += c;
        }
    }
    return out + "\"";
}

// Each configuration becomes an object with its render device, capture device and routes, one item
// per line below the indent; an empty list is written as "[]".
void AppendList(std::string& out, const std::vector<QZ::AQT2::Configuration>& list, const std::string& indent)
{
    out += "[";
    for (std::size_t i = 0; i < list.size(); ++i)
    {
        const AudioSetupConfiguration setup = DescribeAudioSetup(list[i]);
        out += i == 0 ? "\n" : ",\n";
        out += indent + "  {\"render\": " + JsonString(setup.renderDevice) +
               ", \"capture\": " + JsonString(setup.captureDevice) + ", \"routes\": [";
        for (std::size_t j = 0; j < setup.routes.size(); ++j)
        {
            const AudioSetupRoute& route = setup.routes[j];
            out += j == 0 ? "\n" : ",\n";
            out += indent + "    {\"name\": " + JsonString(route.name) + ", \"output\": " + JsonString(route.output) +
                   ", \"input\": " + JsonString(route.input) + "}";
        }
        out += "]}";
    }
    out += list.empty() ? "]" : "\n" + indent + "]";
}

} // namespace

AudioSetupConfiguration DescribeAudioSetup(const QZ::AQT2::Configuration& configuration)
{
    AudioSetupConfiguration setup;
    setup.renderDevice = DeviceName(configuration.outputDevice);
    setup.captureDevice = DeviceName(configuration.inputDevice);
    for (const QZ::AQT2::SubtestDescription& subtest : configuration.subtests)
    {
        const std::string name = AudioSetupText(subtest.name);
        AudioSetupRoute route;
        route.name = name.substr(0, name.find(kRouteEnd));
        const std::size_t separator = route.name.find(kRouteSeparator);
        route.output = route.name.substr(0, separator);
        // Without a separator the whole route name is the output and the input is not assigned.
        if (separator != std::string::npos)
            route.input = route.name.substr(separator + std::char_traits<char>::length(kRouteSeparator));
        // Routes with a name already seen are dropped, so the first one wins and order of first
        // appearance is kept.
        const bool known = std::any_of(setup.routes.begin(), setup.routes.end(),
            [&](const AudioSetupRoute& r) { return r.name == route.name; });
        if (!known)
            setup.routes.push_back(route);
    }
    return setup;
}

// Alternative devices are written as an array of configuration lists, each nested at four spaces;
// with none the array is "[]".
std::string AudioSetupDescription(const QZ::AQT2::ConfigurationProvider::DeviceTable& table)
{
    std::string out = "{\n  \"configurations\": ";
    AppendList(out, table.configurations, "  ");
    out += ",\n  \"alternativeDevices\": [";
    for (std::size_t d = 0; d < table.alternativeDevices.size(); ++d)
    {
        out += d == 0 ? "\n    " : ",\n    ";
        AppendList(out, table.alternativeDevices[d], "    ");
    }
    out += table.alternativeDevices.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}

} // namespace QZTools
