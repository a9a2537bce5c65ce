// The set-up panel: the configuration's picture and text (per chosen measuring device), the
// message as given, and its required labels.
#include "Panel/UI/TestAppCommon/AQT2HardwareSetupView.h"

#include "AQT2PageFixture.h"
#include "AssertionRecorder.h"

#include <gtest/gtest.h>

namespace {

using QZ::RCPtr;
using QZ::String;
using QZ::AQT2::LHardwareSetupView;

// Copies the shared set-up skin under a new name at the origin and drops the child named leaveOut.
// Every other child keeps its skin and its order.
QZTest::SkinControl Panel(const std::string& name, const std::string& leaveOut = "")
{
    QZTest::SkinControl panel = QZTest::HardwareSetupSkin();
    panel.name = name;
    panel.x = 0;
    panel.y = 0;
    std::vector<QZTest::SkinControl> kept;
    for (const QZTest::SkinControl& child : panel.children)
        if (child.name != leaveOut)
            kept.push_back(child);
    panel.children = kept;
    return panel;
}

class HardwareSetup : public QZTest::ViewTest
{
protected:
    HardwareSetup()
        : ViewTest(600, 140)
    {
        // Gives the provider the test table with no warm-up and two alternative devices, so
        // SelectAlternativeDevice(0) and SelectAlternativeDevice(1) below have devices to pick.
        QZ::AQT2::ConfigurationProvider::ResetInstance(QZTest::TestDeviceTable(0, 2));
        Register<LHardwareSetupView>("TestApp.Device.AutomaticAudioQualityTestView.HardwareSetupView");
        std::vector<QZTest::SkinControl> tops = {Panel("panel")};
        for (const char* child : {"infoLabel", "messageLabel", "controlsLabel"})
            tops.push_back(Panel(std::string("without-") + child, child));
        // In HardwareSetupSkin's order, children[0] is controlsLabel. It keeps its name but
        // becomes a panel, and creation then fails just as if it were missing.
        QZTest::SkinControl wrongClass = Panel("plainControlsLabel");
        wrongClass.children[0].classKey = "Framework.Panel";
        tops.push_back(wrongClass);
        // The result is only stored here. Each test asserts it first and prints SkinError on
        // failure.
        mSkinRead = ReadSkin(tops, QZTest::AudioQualityResources());
    }

    // Reaches the label through the shown panel, so mPanel must be set first.
    std::string Text(const char* label) { return QZTest::TextOf(*mPanel->FindChildByName(String(label))); }
    int Look() { return mPanel->FindChildByName(String("controlsLabel"))->GetActiveLookIndex(); }

    QZTest::FixtureDir mDir;
    // Declared after mDir, so it is built after the folder it uses and destroyed before it.
    QZTest::ProviderScope mScope{mDir};
    bool mSkinRead = false;
    RCPtr<LHardwareSetupView> mPanel;
};

TEST_F(HardwareSetup, ShowsTheTextAndPictureOfTheConfigurationForTheChosenDevice)
{
    ASSERT_TRUE(mSkinRead) << SkinError();
    mPanel = Show<LHardwareSetupView>("panel");
    ASSERT_TRUE(mPanel);
    // Right after creation: configuration 0, no device chosen, no message.
    EXPECT_EQ(QZTest::SetupText(0), Text("infoLabel"));
    EXPECT_EQ(0, Look());
    EXPECT_EQ("", Text("messageLabel"));
    auto& provider = QZ::AQT2::ConfigurationProvider::GetInstance();
    struct Case
    {
        int device;        // -1: the default device
        int configuration;
        std::string text;  // LABEL_CONFIGURATION_<i+1>[_DEVICE_<d+2>]
    };
    // Device d selects the text "for device d+2": device 1 expects SetupText(2, 3) and device 0
    // expects SetupText(0, 2). The value -1 restores the default configurations, whose text has no
    // device part.
    const Case cases[] = {{-1, 2, QZTest::SetupText(2)},
                          {1, 2, QZTest::SetupText(2, 3)},
                          {0, 0, QZTest::SetupText(0, 2)},
                          {-1, 9, QZTest::SetupText(9)}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        if (c.device < 0)
            provider.SelectDefaultConfigurations();
        else
            provider.SelectAlternativeDevice(static_cast<std::uint32_t>(c.device));
        // Called after the device choice, and the info text it sets reflects that choice.
        mPanel->SetConfiguration(c.configuration);
        EXPECT_EQ(c.text, Text("infoLabel"));
        EXPECT_EQ(c.configuration, Look());
        const auto picture = Picture("configuration " + std::to_string(c.configuration));
        // The point (20, 20) lies inside controlsLabel (x 4 to 144, y 4 to 136), so it shows that
        // configuration's picture look.
        EXPECT_EQ(QZTest::SetupColour(c.configuration), Pixel(picture, 20, 20));
    }
    // Configuration index 2 with alternative device 1 gives the numbers 3 and 3: the index plus
    // one and the device plus two.
    EXPECT_EQ(QZ::AQT2::HardwareSetupTextKey(2, 1), "LABEL_CONFIGURATION_3_DEVICE_3");

    // Hint texts, each followed by a line feed, are shown as given.
    mPanel->SetMessage(String("Check the left cable\nLevel too high\n"));
    EXPECT_EQ("Check the left cable\nLevel too high\n", Text("messageLabel"));
    Picture("message");

    // A key the skin lacks: an assertion and an empty text.
    QZTest::AssertionRecorder asserts;
    // The skin defines texts only for configurations 0 to 9, so 10 has no key.
    mPanel->SetConfiguration(10);
    EXPECT_EQ("", Text("infoLabel"));
    EXPECT_FALSE(asserts.Records().empty());
}

TEST_F(HardwareSetup, MissingLabelsStopTheCreation)
{
    ASSERT_TRUE(mSkinRead) << SkinError();
    const std::vector<std::pair<std::string, int>> cases = {
        {"infoLabel", 33}, {"messageLabel", 36}, {"controlsLabel", 39}};
    for (const auto& c : cases)
        EXPECT_EQ("Runtime Error : Null Pointer : Cannot find child " + c.first +
                      " :  : Panel/UI/TestAppCommon/AQT2HardwareSetupView : Line " + std::to_string(c.second),
                  QZTest::RaisedText([&] { Create(("without-" + c.first).c_str()); }));
    // A controlsLabel of the wrong class fails at the same line as a missing one.
    EXPECT_EQ("Runtime Error : Null Pointer : Cannot find child controlsLabel :  : "
              "Panel/UI/TestAppCommon/AQT2HardwareSetupView : Line 39",
              QZTest::RaisedText([&] { Create("plainControlsLabel"); }));
}

} // namespace
