#pragma once
// Skin texts for the skin reader's and the factory's tests: the placement attributes every
// SubControl carries (with chosen ones replaced), and a resource folder with the three resource
// files and the images a skin names.

#include "FixtureDir.h"

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <string>

namespace QZTest {

// Every placement attribute a SubControl is expected to carry, at its default value.
inline const std::map<std::string, std::string>& DefaultPlacement()
{
    static const std::map<std::string, std::string> attributes = {
        {"ClipToParent", "True"},       {"Z_Order", "0"},
        {"TabStop", "0"},               {"LayoutOrder", "0"},
        {"IsVisible", "True"},          {"XPlacementAnchor", "0"},
        {"YPlacementAnchor", "0"},      {"XIsDocked", "False"},
        {"YIsDocked", "False"},         {"XPositionToControl", "Client"},
        {"YPositionToControl", "Client"}, {"XPositionRel", "0"},
        {"YPositionRel", "0"},          {"XPositionAbs", "0"},
        {"YPositionAbs", "0"},          {"XSizeToControl", "Self"},
        {"YSizeToControl", "Self"},     {"XSizeRel", "0"},
        {"YSizeRel", "0"},              {"XSizeAbs", "16"},
        {"YSizeAbs", "40"},             {"XMinSizeToControl", "Self"},
        {"YMinSizeToControl", "Self"},  {"XMinSizeRel", "0"},
        {"YMinSizeRel", "0"},           {"XMinSizeAbs", "0"},
        {"YMinSizeAbs", "0"},           {"XMaxSizeToControl", "Self"},
        {"YMaxSizeToControl", "Self"},  {"XMaxSizeRel", "0"},
        {"YMaxSizeRel", "0"},           {"XMaxSizeAbs", "0"},
        {"YMaxSizeAbs", "0"},           {"TextDecoration", ""},
    };
    return attributes;
}

// The attributes as XML text: the defaults with the given ones replaced or added (an empty
// value in `removed` leaves the attribute out).
inline std::string Placement(const std::map<std::string, std::string>& changed = {},
                             const std::map<std::string, bool>& removed = {})
{
    std::map<std::string, std::string> attributes = DefaultPlacement();
    for (const auto& entry : changed)
        attributes[entry.first] = entry.second;
    std::string text;
    for (const auto& entry : attributes)
        if (removed.count(entry.first) == 0)
            text += " " + entry.first + "=\"" + entry.second + "\"";
    return text;
}

inline std::string SubControl(const std::string& classKey, const std::string& name,
                              const std::map<std::string, std::string>& changed = {})
{
    return "<SubControl Class=\"" + classKey + "\" Name=\"" + name + "\"" + Placement(changed) + ">";
}

// Writes a PNG of the colour, size w x h, into the folder.
inline void WritePng(const FixtureDir& dir, const std::string& name, int w, int h, juce::Colour colour)
{
    juce::Image image(juce::Image::ARGB, w, h, true);
    image.clear(image.getBounds(), colour);
    juce::File file(dir / name);
    file.deleteFile();
    juce::FileOutputStream stream(file);
    juce::PNGImageFormat().writeImageToStream(image, stream);
}

// A string-table document with one table holding one string in the locale.
inline std::string StringTables(const std::string& tableId, const std::string& stringId, int lcid,
                                const std::string& text)
{
    return "<StringTables><StringTable ID=\"" + tableId + "\"><String ID=\"" + stringId + "\"><Locale LCID=\"" +
           std::to_string(lcid) + "\">" + text + "</Locale></String></StringTable></StringTables>";
}

} // namespace QZTest
