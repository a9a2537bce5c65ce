/*
 * Exercises a settings manager that opens files by path and section and hands out handles, which
 * every getter and setter takes. Values change in memory and are written as a property-list XML
 * document on save, or on close with saving, and only once something has changed. The section name
 * becomes a dict under the root with dots turned into underscores, next to an Application entry.
 * Getters convert types or fall back to the given default. Refused text and missing keys give -1,
 * and stale or null handles give -3. Each test works in its own FixtureDir folder.
 */
#include "QZFramework/System/IniFileManager.h"

#include "FixtureDir.h"
#include "StderrCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using QZ::IniFileHandle;
using QZ::String;

// The prolog every saved file starts with; a hand-written fixture file carries it too, so that it
// parses.
constexpr const char* kHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                "<!DOCTYPE plist PUBLIC \"-//Apple Computer//DTD PLIST 1.0//EN\" "
                                "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                                "<plist version=\"1.0\">\n";

class IniFileManagerTest : public ::testing::Test
{
protected:
    // Opens a file in the fixture folder and expects 0. If the open fails the handle stays null,
    // and later calls then meet an invalid handle.
    IniFileHandle Open(const std::string& name, const char* section = "1.0.0", const char* app = "")
    {
        IniFileHandle handle = nullptr;
        EXPECT_EQ(0, manager->OpenIniFile(String((dir / name).c_str()), String(section), String(app), handle));
        return handle;
    }

    QZTest::FixtureDir dir;
    // A fresh manager for each test keeps handles from one test out of another.
    QZ::RCPtr<QZ::LIniFileManager> manager{new QZ::LIniFileManager()};
};

TEST_F(IniFileManagerTest, NewFileIsWrittenInTheSettingsLayoutOnlyOnceChanged)
{
    EXPECT_EQ(0, manager->Initialize(String()));
    IniFileHandle handle = Open("Settings.plist");
    ASSERT_NE(nullptr, handle);
    EXPECT_EQ(0, manager->SaveIniFile(handle));
    EXPECT_FALSE(dir.Exists("Settings.plist")); // nothing set, nothing written

    IniFileHandle again = nullptr;
    // Opening an already open path returns 1 and the existing handle, even with a different
    // section and application name.
    EXPECT_EQ(1, manager->OpenIniFile(String((dir / "Settings.plist").c_str()), String("2.0"), String(), again));
    EXPECT_EQ(handle, again);

    // Setting a value marks the file changed, so the next save writes it. Section 1.0.0 appears as
    // key 1_0_0, and the Application key is written even when it is empty.
    EXPECT_EQ(0, manager->SetInt(handle, String("CurrentSkinIndex"), 0));
    EXPECT_EQ(0, manager->SaveIniFile(handle));
    EXPECT_EQ(std::string(kHeader)
                  + "<dict>\n"
                    "\t<key>Application</key><string></string>\n"
                    "\t<key>1_0_0</key><dict>\n"
                    "\t\t<key>CurrentSkinIndex</key><integer>0</integer>\n"
                    "\t</dict>\n"
                    "</dict>\n"
                    "</plist>\n",
              dir.ReadFile("Settings.plist"));
}

TEST_F(IniFileManagerTest, ValuesAreReadBackAfterReopening)
{
    IniFileHandle handle = Open("Limits.plist", "1.0.0", "Factory");
    // A dotted key makes Group a nested dict that holds Value.
    EXPECT_EQ(0, manager->SetInt(handle, String("Group.Value"), -17));
    EXPECT_EQ(0, manager->SetString(handle, String("Name"), String("Level <L> & \"R\"")));
    // Writing index 3 of a new array fills the slots before it with empty strings, so the count
    // becomes 4.
    EXPECT_EQ(0, manager->SetArrayString(handle, String("List"), 3, String("fourth")));
    EXPECT_EQ(0, manager->SetArrayString(handle, String("List"), 0, String("first")));
    // Closing with true saves the changes before the handle is released.
    EXPECT_EQ(0, manager->CloseIniFile(handle, true));

    handle = Open("Limits.plist", "1.0.0");
    std::int32_t value = 0;
    // Lookup ignores case, so group.VALUE finds the value stored under Group.Value.
    EXPECT_EQ(0, manager->GetInt(handle, String("group.VALUE"), 5, value));
    EXPECT_EQ(-17, value);
    String text;
    EXPECT_EQ(0, manager->GetString(handle, String("Name"), String("x"), text));
    // Markup characters in a value survive the save and reload unchanged.
    EXPECT_STREQ("Level <L> & \"R\"", text.GetCString());
    std::int32_t count = 0;
    EXPECT_EQ(0, manager->GetArrayCount(handle, String("List"), count));
    EXPECT_EQ(4, count);
    const char* items[] = {"first", "", "", "fourth"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(0, manager->GetArrayString(handle, String("List"), i, text));
        EXPECT_STREQ(items[i], text.GetCString());
    }
    // The section lives under the root with dots made underscores; Group is a dict in it.
    EXPECT_EQ(0, manager->GetChildCount(handle, String(), count));
    EXPECT_EQ(3, count);
    // Children are listed in the order they were first set.
    const char* keys[] = {"Group", "Name", "List"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(0, manager->GetChildKey(handle, String(), i, text));
        EXPECT_STREQ(keys[i], text.GetCString());
    }
    // An index past the last child returns -1 and clears the output text.
    EXPECT_EQ(-1, manager->GetChildKey(handle, String(), 3, text));
    EXPECT_TRUE(text.IsEmpty());
    // KeyExists answers 1 or 0 rather than an error code.
    EXPECT_EQ(1, manager->KeyExists(handle, String("Group.Value")));
    EXPECT_EQ(0, manager->KeyExists(handle, String("Group.Other")));
    // The saved text holds the application name and the nested Group dict under the section.
    EXPECT_NE(std::string::npos, dir.ReadFile("Limits.plist").find("<key>Application</key><string>Factory</string>"));
    EXPECT_NE(std::string::npos, dir.ReadFile("Limits.plist").find("\t<key>1_0_0</key><dict>\n\t\t<key>Group</key><dict>\n"));
}

// Text a settings file cannot hold (control characters, bytes that are not UTF-8) is refused with
// -1 and a trace line; the stored value stays and the saved file reads back.
TEST_F(IniFileManagerTest, TextAFileCannotHoldIsRefused)
{
    IniFileHandle handle = Open("Texts.plist");
    // Tab and line breaks are accepted, unlike the bell and escape characters tried below.
    EXPECT_EQ(0, manager->SetString(handle, String("Name"), String("kept\tas is\r\n")));
    EXPECT_EQ(0, manager->SetArrayString(handle, String("List"), 0, String("first")));
    QZTest::StderrCapture err;
    for (const char* text : {"bell\x07", "latin-1 \xE9", "escape \x1B[0m"}) {
        EXPECT_EQ(-1, manager->SetString(handle, String("Name"), String(text))) << text;
        EXPECT_EQ(-1, manager->SetArrayString(handle, String("List"), 0, String(text))) << text;
        // A refused array write to a missing key does not create that key, as the reopen shows.
        EXPECT_EQ(-1, manager->SetArrayString(handle, String("Other"), 2, String(text))) << text;
    }
    EXPECT_NE(std::string::npos, err.Text().find("refused a text with characters a settings file cannot hold for the key Name"));
    // The earlier accepted values are still saved after the refusals.
    EXPECT_EQ(0, manager->CloseIniFile(handle, true));

    handle = Open("Texts.plist");
    String text;
    EXPECT_EQ(0, manager->GetString(handle, String("Name"), String(), text));
    EXPECT_STREQ("kept\tas is\r\n", text.GetCString());
    EXPECT_EQ(0, manager->GetArrayString(handle, String("List"), 0, text));
    EXPECT_STREQ("first", text.GetCString());
    EXPECT_EQ(0, manager->KeyExists(handle, String("Other")));
}

TEST_F(IniFileManagerTest, GettersConvertOrFallBack)
{
    // Hand-written file with one value of each kind under section s, so that every getter
    // conversion can be checked.
    dir.WriteFile("typed.plist", std::string(kHeader)
                                     + "<dict><key>s</key><dict>"
                                       "<key>str</key><string>5</string><key>up</key><real>2.9</real>"
                                       "<key>down</key><real>-2.9</real><key>yes</key><true/>"
                                       "<key>int</key><integer>12</integer><key>list</key><array><integer>1</integer></array>"
                                       "</dict></dict></plist>\n");
    IniFileHandle handle = Open("typed.plist", "s");
    struct
    {
        const char* key;
        std::int32_t expected;
    } ints[] = {{"missing", 99}, {"str", 0}, {"up", 2}, {"down", -2}, {"yes", 1}, {"int", 12}, {"list", 0}};
    for (const auto& c : ints) {
        std::int32_t value = 0;
        EXPECT_EQ(0, manager->GetInt(handle, String(c.key), 99, value)) << c.key;
        EXPECT_EQ(c.expected, value) << c.key;
    }
    String text;
    EXPECT_EQ(0, manager->GetString(handle, String("int"), String("default"), text));
    EXPECT_TRUE(text.IsEmpty()); // an integer node has no text
    EXPECT_EQ(0, manager->GetString(handle, String("missing"), String("default"), text));
    EXPECT_STREQ("default", text.GetCString());
    std::int32_t count = 7;
    // A key that is not an array returns -1 and resets the count to 0.
    EXPECT_EQ(-1, manager->GetArrayCount(handle, String("int"), count));
    EXPECT_EQ(0, count);
    // A missing key has no children, so the call returns -1.
    EXPECT_EQ(-1, manager->GetChildCount(handle, String("missing"), count));
    // An array item that is not a string still returns 0, with empty text; an index past the end
    // returns -1.
    EXPECT_EQ(0, manager->GetArrayString(handle, String("list"), 0, text));
    EXPECT_TRUE(text.IsEmpty()); // not a string item
    EXPECT_EQ(-1, manager->GetArrayString(handle, String("list"), 1, text));
}

TEST_F(IniFileManagerTest, ArraysGrowShrinkAndLoseItems)
{
    IniFileHandle handle = Open("a.plist");
    EXPECT_EQ(0, manager->SetString(handle, String("arr"), String("was a string")));
    // SetArrayCount turns an existing string value into an array of three items.
    EXPECT_EQ(0, manager->SetArrayCount(handle, String("arr"), 3));
    std::int32_t count = 0;
    manager->GetArrayCount(handle, String("arr"), count);
    EXPECT_EQ(3, count);
    for (int i = 0; i < 3; ++i)
        manager->SetArrayString(handle, String("arr"), i, String(std::to_string(i).c_str()));
    // Index 3 is past the end of a three-item array and is refused.
    EXPECT_EQ(-1, manager->RemoveArrayItem(handle, String("arr"), 3));
    // Removing index 1 shifts the later items down, so index 1 then holds "2".
    EXPECT_EQ(0, manager->RemoveArrayItem(handle, String("arr"), 1));
    String text;
    manager->GetArrayString(handle, String("arr"), 1, text);
    EXPECT_STREQ("2", text.GetCString());
    // Shrinking to one item drops the rest.
    EXPECT_EQ(0, manager->SetArrayCount(handle, String("arr"), 1));
    manager->GetArrayCount(handle, String("arr"), count);
    EXPECT_EQ(1, count);
    EXPECT_EQ(-1, manager->RemoveArrayItem(handle, String("missing"), 0));
    // Setting a value over an array drops it.
    EXPECT_EQ(0, manager->SetInt(handle, String("arr"), 4));
    EXPECT_EQ(-1, manager->GetArrayCount(handle, String("arr"), count));
}

TEST_F(IniFileManagerTest, InvalidHandlesAndClosedFiles)
{
    IniFileHandle handle = Open("h.plist");
    manager->SetInt(handle, String("v"), 1);
    // SaveAll writes the file and also gives up the handle, so this copy is stale afterwards.
    IniFileHandle stale = handle;
    EXPECT_EQ(0, manager->SaveAll());
    EXPECT_TRUE(dir.Exists("h.plist"));
    // A stale handle and a null one are treated alike: every call returns -3, KeyExists answers 0,
    // and getters still copy the default into their output.
    for (IniFileHandle bad : {stale, static_cast<IniFileHandle>(nullptr)}) {
        std::int32_t value = 0;
        String text;
        EXPECT_EQ(-3, manager->SaveIniFile(bad));
        EXPECT_EQ(0, manager->KeyExists(bad, String("v")));
        EXPECT_EQ(-3, manager->CloseIniFile(bad, true));
        EXPECT_EQ(-3, manager->GetInt(bad, String("v"), 8, value));
        EXPECT_EQ(8, value);
        EXPECT_EQ(-3, manager->SetInt(bad, String("v"), 1));
        EXPECT_EQ(-3, manager->GetString(bad, String("v"), String("d"), text));
        EXPECT_STREQ("d", text.GetCString());
        EXPECT_EQ(-3, manager->SetString(bad, String("v"), String()));
        EXPECT_EQ(-3, manager->GetChildCount(bad, String(), value));
        EXPECT_EQ(-3, manager->GetChildKey(bad, String(), 0, text));
        EXPECT_EQ(-3, manager->GetArrayCount(bad, String("v"), value));
        EXPECT_EQ(-3, manager->SetArrayCount(bad, String("v"), 1));
        EXPECT_EQ(-3, manager->GetArrayString(bad, String("v"), 0, text));
        EXPECT_EQ(-3, manager->SetArrayString(bad, String("v"), 0, text));
        EXPECT_EQ(-3, manager->RemoveArrayItem(bad, String("v"), 0));
    }
    // An application name holding markup is stored as text in the first document: the file opens.
    IniFileHandle named = nullptr;
    // The markup in the application name does not stop the open.
    EXPECT_EQ(0, manager->OpenIniFile(String((dir / "x.plist").c_str()), String("s"), String("A & B <"), named));
    EXPECT_NE(nullptr, named);
}

TEST_F(IniFileManagerTest, AnUnreadableFileIsKeptAsideBeforeItIsReplaced)
{
    const std::string damaged = "<dict><key>Precious</key><string>half a fi";
    dir.WriteFile("Damaged.plist", damaged);
    QZTest::StderrCapture capture;
    // A file that does not parse still opens, as an empty document.
    IniFileHandle handle = Open("Damaged.plist");
    ASSERT_NE(nullptr, handle);
    EXPECT_EQ(0, manager->KeyExists(handle, String("Precious")));
    EXPECT_EQ(0, manager->CloseIniFile(handle, true)); // unchanged: nothing written, nothing moved
    EXPECT_EQ(damaged, dir.ReadFile("Damaged.plist"));

    handle = Open("Damaged.plist");
    EXPECT_EQ(0, manager->SetInt(handle, String("v"), 2));
    // Once changed, the save keeps the unreadable bytes in a copy with .unreadable appended and
    // writes the new document under the original name.
    EXPECT_EQ(0, manager->SaveIniFile(handle));
    EXPECT_EQ(damaged, dir.ReadFile("Damaged.plist.unreadable"));
    EXPECT_NE(std::string::npos, dir.ReadFile("Damaged.plist").find("<integer>2</integer>"));
    capture.Stop();
}

TEST_F(IniFileManagerTest, AFailedSaveIsReportedAndRetried)
{
    IniFileHandle handle = Open("later/s.plist");
    EXPECT_EQ(0, manager->SetInt(handle, String("v"), 3));
    QZTest::StderrCapture capture;
    EXPECT_EQ(-1, manager->SaveIniFile(handle)); // the folder does not exist yet
    // A failed save returns -1 and writes a trace line saying the settings were not saved.
    EXPECT_NE(std::string::npos, capture.Stop().find("settings not saved"));
    dir.MakeDir("later");
    EXPECT_EQ(0, manager->SaveIniFile(handle)); // still marked changed: written now
    EXPECT_TRUE(dir.Exists("later/s.plist"));
    EXPECT_EQ(0, manager->CloseIniFile(handle, true));

    handle = Open("never/s.plist");
    manager->SetInt(handle, String("v"), 3);
    QZTest::StderrCapture again;
    // SaveAll returns -1 when a file cannot be written, and the handle is gone afterwards, as the
    // -3 from the next save shows.
    EXPECT_EQ(-1, manager->SaveAll());
    again.Stop();
    EXPECT_EQ(-3, manager->SaveIniFile(handle));
}

} // namespace
