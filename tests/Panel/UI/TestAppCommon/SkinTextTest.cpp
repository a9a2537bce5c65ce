// Skin texts filled literally: "%s" places in order, "%%", every other "%" kept, missing texts empty.
#include "Panel/UI/TestAppCommon/SkinText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using QZ::FillSkinText;
using QZ::String;

TEST(SkinText, PlacesAreFilledLiterallyAndEveryOtherPercentStays)
{
    struct Case
    {
        const char* skin;
        std::vector<const char*> texts;
        const char* filled;
    };
    const Case cases[] = {
        {"Status: %s", {"Passed"}, "Status: Passed"},
        {"%s", {"Failed"}, "Failed"},
        {"no places", {"unused"}, "no places"},
        {"", {"unused"}, ""},
        // The places take the texts in order; a place without a text gives nothing.
        {"%s / %s", {"1 GB", "Passed"}, "1 GB / Passed"},
        {"%s and %s", {"one"}, "one and "},
        {"%s%s%s", {}, ""},
        // A text is never read again, whatever it holds.
        {"[%s]", {"%s %d %n 100%"}, "[%s %d %n 100%]"},
        // Printf's other conversions are plain text: nothing is read for them, nothing written.
        {"%d items", {"7"}, "%d items"},
        {"%n%s", {"x"}, "%nx"},
        {"%5s|%-3s|%.2s", {"a"}, "%5s|%-3s|%.2s"},
        {"%x %p %f %c", {}, "%x %p %f %c"},
        // "%%" is one "%"; a lone "%" at the end stays.
        {"100%", {"unused"}, "100%"},
        {"100%%", {}, "100%"},
        {"%s at 100%%", {"Fan"}, "Fan at 100%"},
        {"%%s", {"x"}, "%s"},
        {"%%%s", {"x"}, "%x"},
        {"%", {}, "%"},
        {"50% %s", {"done"}, "50% done"},
        // UTF-8 passes untouched.
        {"Prüfung: %s ✓", {"bestanden"}, "Prüfung: bestanden ✓"},
    };
    for (const Case& c : cases)
    {
        std::vector<String> texts;
        for (const char* text : c.texts)
            texts.push_back(String(text));
        EXPECT_STREQ(c.filled, FillSkinText(String(c.skin), texts).GetCString())
            << "skin \"" << c.skin << "\" with " << c.texts.size() << " texts";
    }
}

TEST(SkinText, TheListFormTakesTheTextsInOrder)
{
    EXPECT_STREQ("a-b", FillSkinText(String("%s-%s"), {String("a"), String("b")}).GetCString());
    EXPECT_STREQ("-", FillSkinText(String("%s-%s"), {}).GetCString());
    // Empty texts are texts: they take their place.
    EXPECT_STREQ("-b", FillSkinText(String("%s-%s"), {String(), String("b")}).GetCString());
}

} // namespace
