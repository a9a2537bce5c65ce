/*
 * Tests how the control factory loads string tables from an application file and a framework file
 * written to a temporary folder. The tests cover which locale id the factory settles on, what text
 * it collects, how the tables it hands out behave, and how unreadable files or built-in paths
 * fail. Each test builds its XML with TablesFor or inline strings and loads it with
 * LoadStringTables. It then reads the result back through GetStringTables or the per-table
 * getters. Assertion reports are checked through an AssertionRecorder, which is created before the
 * load it observes.
 */
#include "QZFramework/ControlBase/ControlFactory.h"

#include "AssertionRecorder.h"
#include "FixtureDir.h"
#include "SkinFixture.h"
#include "TestControl.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using QZ::LControlFactory;
using QZ::RCPtr;
using QZ::String;
using QZTest::AssertionRecorder;

// Source path under which the factory's assertion reports are recorded; Fired matches on it
// together with a line constant.
constexpr const char* kStringsFactorySource = "QZFramework/ControlBase/ControlFactory";

// A string-table document with one text per locale.
std::string TablesFor(const std::vector<int>& locales, const char* tableId = "|App")
{
    // Every locale goes under one String with ID HELLO, and each text is "text " followed by its
    // id, so a lookup result names the locale that won; for {9, 1033} the document holds "text 9"
    // and "text 1033".
    std::string text = std::string("<StringTables><StringTable ID=\"") + tableId + "\"><String ID=\"HELLO\">";
    for (int lcid : locales)
        text += "<Locale LCID=\"" + std::to_string(lcid) + "\">text " + std::to_string(lcid) + "</Locale>";
    return text + "</String></StringTable></StringTables>";
}

// Returns the collected text, or the marker "<no table>" or "<no string>", so a missing table and
// a missing key show up as distinct expected values instead of breaking the comparison.
std::string Lookup(const LControlFactory& factory, const char* tableId, const char* key)
{
    const auto table = factory.GetStringTables().find(String(tableId));
    if (table == factory.GetStringTables().end())
        return "<no table>";
    const auto value = table->second.find(String(key));
    return value == table->second.end() ? "<no string>" : value->second.GetCString();
}

TEST(StringTables, LocaleFallback)
{
    // One row per asked id: the locales each file holds, the id the factory reports in use,
    // whether that is the one asked for, the HELLO text expected from the |App table, and whether
    // any assertion fires.
    struct Case
    {
        int asked;
        std::vector<int> applicationLocales;
        std::vector<int> frameworkLocales;
        int inUse;
        bool requested;
        const char* text;
        bool reported;
    };
    // Rows with equal asked and in-use ids take the exact match; 1033 and 2057 fall back to their
    // low byte, 0x409 & 0xFF and 0x809 & 0xFF both being 9; the rows for 3076, 1028, 5124 and 2052
    // expect the in-use id listed; in the last two rows the framework file lacks 1031, so the id
    // in use is 9, it counts as not requested and an assertion fires.
    const Case cases[] = {
        {9, {9, 1033}, {9}, 9, true, "text 9", false},
        {1033, {1033, 9}, {1033}, 1033, true, "text 1033", false},
        {1033, {9}, {9}, 9, true, "text 9", false},                // primary language
        {2057, {9, 1031}, {9}, 9, true, "text 9", false},          // 0x809 & 0xFF
        {3076, {31748, 9}, {31748}, 31748, true, "text 31748", false},
        {1028, {31748}, {31748}, 31748, true, "text 31748", false},
        {5124, {31748}, {31748}, 31748, true, "text 31748", false},
        {2052, {4, 9}, {4}, 4, true, "text 4", false},            // simplified Chinese: the low byte
        {1031, {1033}, {1033}, 9, false, "<no string>", true},     // nothing matches, not even the forced 9
        {1031, {1031}, {9}, 9, false, "text 1031", true},          // the framework file forces 9
    };
    for (const Case& c : cases)
    {
        // A fresh folder, recorder and factory per row, so neither files nor counted assertions
        // carry over between rows.
        QZTest::FixtureDir dir;
        AssertionRecorder asserts;
        RCPtr<LControlFactory> factory(new LControlFactory(String("App")));
        const std::string app = dir.WriteFile("app.xml", TablesFor(c.applicationLocales));
        const std::string framework = dir.WriteFile("fw.xml", TablesFor(c.frameworkLocales, "Framework"));
        // LoadStringTables answers 0 in every row, even those that fire an assertion, so failing
        // to match the asked locale is not a load error.
        EXPECT_EQ(0, factory->LoadStringTables(String(app.c_str()), String(framework.c_str()), c.asked));
        const std::string what = "asked " + std::to_string(c.asked);
        EXPECT_EQ(c.inUse, factory->GetLocaleId()) << what;
        EXPECT_EQ(c.requested, factory->IsRequestedLocale()) << what;
        EXPECT_EQ(c.text, Lookup(*factory, "|App", "HELLO")) << what;
        EXPECT_EQ(c.reported, asserts.Count() > 0) << what;
    }
}

TEST(StringTables, TextIsCollectedAsDelivered)
{
    QZTest::FixtureDir dir;
    // The K entry covers entity decoding, a kept newline and tab, a hex LCID 0x0009 that still
    // matches 9, a non-matching 1033 that is skipped, and a second table with the same ID A.
    const std::string app = dir.WriteFile(
        "app.xml", "<T><StringTable ID=\"A\"><String ID=\"K\"><Locale LCID=\"9\">one &amp; two\n\tthree</Locale>"
                   "<Locale LCID=\"1033\">skipped</Locale><Locale LCID=\"0x0009\">+more</Locale></String>"
                   "<String ID=\"EMPTY\"><Locale LCID=\"7\">other</Locale></String></StringTable>"
                   "<StringTable ID=\"A\"><String ID=\"K\"><Locale LCID=\"9\">!</Locale></String></StringTable></T>");
    const std::string framework = dir.WriteFile("fw.xml", TablesFor({9}, "Framework"));
    RCPtr<LControlFactory> factory(new LControlFactory(String("App")));
    ASSERT_EQ(0, factory->LoadStringTables(String(app.c_str()), String(framework.c_str()), 9));
    // Matching pieces are concatenated in document order, including the piece from the repeated
    // table A, rather than the later one replacing the earlier.
    EXPECT_EQ("one & two\n\tthree+more!", Lookup(*factory, "A", "K"));
    EXPECT_EQ("<no string>", Lookup(*factory, "A", "EMPTY")); // a locale that does not match adds nothing
}

TEST(StringTables, TablesHandedOutAreCopies)
{
    QZTest::FixtureDir dir;
    // The factory below is built with an empty name, yet the lookups find |Factory and
    // Factory|mainControl, so the expectations rely on the name given by this Application element.
    const std::string app = dir.WriteFile(
        "app.xml", "<T><Application Name=\"Factory\"/><StringTable ID=\"|Factory\"><String ID=\"A\"><Locale "
                   "LCID=\"9\">app</Locale></String></StringTable><StringTable ID=\"Factory|mainControl\"><String "
                   "ID=\"B\"><Locale LCID=\"9\">main</Locale></String></StringTable><StringTable "
                   "ID=\"TestApp.Main|okButton\"><String ID=\"C\"><Locale LCID=\"9\">ok</Locale></String>"
                   "</StringTable></T>");
    const std::string framework = dir.WriteFile("fw.xml", TablesFor({9}, "Framework"));
    RCPtr<LControlFactory> factory(new LControlFactory(String()));
    ASSERT_EQ(0, factory->LoadStringTables(String(app.c_str()), String(framework.c_str()), 9));
    String value;
    ASSERT_TRUE(factory->GetApplicationStringTable());
    EXPECT_TRUE(factory->GetApplicationStringTable()->Lookup(String("A"), value));
    ASSERT_TRUE(factory->GetFrameworkStringTable());
    EXPECT_TRUE(factory->GetFrameworkStringTable()->Lookup(String("HELLO"), value));
    // With no parent, the control table is looked up by the control name alone and comes from
    // Factory|mainControl.
    RCPtr<QZ::LStringTable> main = factory->GetControlStringTable(nullptr, String("mainControl"));
    ASSERT_TRUE(main);
    // Changing the returned table and asking again still yields main, so each call hands out its
    // own copy rather than the stored table.
    main->SetString(String("B"), String("changed"));
    factory->GetControlStringTable(nullptr, String("mainControl"))->Lookup(String("B"), value);
    EXPECT_STREQ("main", value.GetCString());

    // The parent's descriptor class TestApp.Main is what selects TestApp.Main|okButton for the
    // child okButton; a child name with no such table gives a null pointer.
    RCPtr<QZ::LControlDescriptor> parentDescriptor(
        new QZ::LControlDescriptor(String("TestApp.Main"), String("mainControl"), nullptr));
    RCPtr<QZTest::TestControl> parent(new QZTest::TestControl(nullptr, String("mainControl"), "parent"));
    parent->ApplyDescriptor(parentDescriptor);
    ASSERT_TRUE(factory->GetControlStringTable(parent.Get(), String("okButton")));
    EXPECT_FALSE(factory->GetControlStringTable(parent.Get(), String("other")));
}

TEST(StringTables, UnreadableFilesAndBuiltInPaths)
{
    QZTest::FixtureDir dir;
    const std::string good = dir.WriteFile("good.xml", TablesFor({9}));
    // Names a file that is never written.
    const String missing((dir / "missing.xml").c_str());
    {
        AssertionRecorder asserts;
        RCPtr<LControlFactory> factory(new LControlFactory(String()));
        // A missing file fails the load in either position and is reported under
        // kLineResourceUnreadable.
        EXPECT_EQ(QZ::kResultFailed, factory->LoadStringTables(missing, String(good.c_str()), 9));
        EXPECT_EQ(QZ::kResultFailed, factory->LoadStringTables(String(good.c_str()), missing, 9));
        EXPECT_TRUE(asserts.Fired(kStringsFactorySource, QZ::ControlFactoryTexts::kLineResourceUnreadable));
    }
    struct Case
    {
        const char* application;
        const char* framework;
        const char* text;
    };
    // The built-in names ::APP_STRINGS and ::FRAMEWORK_STRINGS make the load throw runtime_error,
    // whose message must equal the matching text constant.
    const Case cases[] = {
        {"::APP_STRINGS", good.c_str(), QZ::ControlFactoryTexts::kBadAppStringsPath},
        {good.c_str(), "::FRAMEWORK_STRINGS", QZ::ControlFactoryTexts::kBadFrameworkStringsPath},
    };
    for (const Case& c : cases)
    {
        RCPtr<LControlFactory> factory(new LControlFactory(String()));
        try
        {
            factory->LoadStringTables(String(c.application), String(c.framework), 9);
            // Reached only if the load returned instead of throwing.
            ADD_FAILURE() << "no exception for " << c.application << ", " << c.framework;
        }
        catch (const std::runtime_error& error)
        {
            EXPECT_STREQ(c.text, error.what());
        }
    }
}

} // namespace
