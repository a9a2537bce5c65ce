// A configuration page over the parameter model: its rows from the provider's configuration, the
// subtest states the model hands back, the fold into the page's result, the reset through the
// model, and limits read again when the page becomes visible.
#include "Panel/UI/TestAppCommon/AQT2ConfigurationView.h"

#include "AQT2PageFixture.h"
#include "Panel/UI/TestAppCommon/AQT2ViewSupport.h"
#include "TestModuleStandIns.h"

#include <gtest/gtest.h>

namespace {

using QZ::RCPtr;
using QZ::String;
using QZ::Variant;
using QZTest::AQT2PageTest;

TEST(AQT2ConfigurationTexts, NumbersLimitsAndMeasuredValues)
{
    EXPECT_EQ(String("01"), QZ::AQT2::SubtestIdText(0));
    EXPECT_EQ(String("10"), QZ::AQT2::SubtestIdText(9));
    EXPECT_EQ(String("-0.500"), QZ::AQT2::SubtestValueText(-0.5));
    EXPECT_EQ(String("12.000"), QZ::AQT2::SubtestValueText(12.0));
    struct Case
    {
        double value;
        std::uint32_t result;
        const char* text;
    };
    const Case cases[] = {{1.23456, 2, "1.235"}, {-71.2, 1, "-71.200"}, {1.23456, 0, ""},
                          {0.0, 3, "TESTING"},   {5.0, 4, ""},          {5.0, 9, ""}};
    for (const Case& c : cases)
        EXPECT_EQ(String(c.text), QZ::AQT2::MeasuredValueText(c.value, c.result)) << c.value << " " << c.result;
}

class ConfigurationPage : public AQT2PageTest
{
protected:
    // Writes subtest states of configuration 0 as the page would, and lets them come back.
    void WriteStates(const std::vector<Variant>& states)
    {
        const std::int32_t first = Configuration(0)->GetFirstParamID();
        for (std::size_t i = 0; i < states.size(); ++i)
            mMain->OnValueChangedInternal(QZ::ParamDescriptor(first + 1, Variant(static_cast<std::uint32_t>(i))),
                                          states[i]);
        Settle();
    }
};

TEST_F(ConfigurationPage, RowsShowTheConfigurationsSubtests)
{
    Start({});
    for (int c : {0, 8})
    {
        const QZ::AQT2::Configuration described = ConfigurationOf(c);
        SCOPED_TRACE(c);
        ASSERT_EQ(described.subtests.size(), Configuration(c)->GetSubtestList()->GetSubtestCount());
        EXPECT_EQ(mPage->GetFirstParamID() + 2 * c, Configuration(c)->GetFirstParamID());
        for (std::size_t j = 0; j < described.subtests.size(); ++j)
        {
            char id[16];
            std::snprintf(id, sizeof id, "%02d", static_cast<int>(j) + 1);
            EXPECT_EQ(id, LabelText(c, static_cast<int>(j), "idLabel"));
            EXPECT_EQ(described.subtests[j].name.GetCString(), LabelText(c, static_cast<int>(j), "nameLabel"));
            char limit[32];
            std::snprintf(limit, sizeof limit, "%.3f", described.subtests[j].minValue);
            EXPECT_EQ(limit, LabelText(c, static_cast<int>(j), "minValueToPassLabel"));
            std::snprintf(limit, sizeof limit, "%.3f", described.subtests[j].maxValue);
            EXPECT_EQ(limit, LabelText(c, static_cast<int>(j), "maxValueToPassLabel"));
            EXPECT_EQ("", MeasuredText(c, static_cast<int>(j)));
            EXPECT_EQ(0, MeasuredLook(c, static_cast<int>(j)));
        }
    }
    EXPECT_EQ("10", LabelText(8, 9, "idLabel"));
    // The rows stand under the header, 26 pixels apart.
    EXPECT_DOUBLE_EQ(QZTest::kHeaderHeight, Row(0, 0)->GetRect().y);
    EXPECT_DOUBLE_EQ(QZTest::kHeaderHeight + 4 * QZTest::kRowHeight, Row(0, 4)->GetRect().y);
    Picture("configuration 0");
}

TEST_F(ConfigurationPage, TheFoldOfTheStoredStatesIsThePagesResult)
{
    Start({});
    RCPtr<QZTest::ResultListener> listener(new QZTest::ResultListener());
    listener->Listen(Configuration(0).Get());
    auto state = [](double value, int result) { return QZ::AQT2::SubtestState(value, static_cast<std::int8_t>(result)); };
    struct Case
    {
        const char* what;
        std::vector<Variant> states;
        int result;
    };
    const Case cases[] = {
        {"one failed among untested", {state(1.0, 1), state(0, 0), state(0, 0), state(0, 0), state(0, 0)}, 1},
        {"all passed", {state(1, 2), state(2, 2), state(3, 2), state(4, 2), state(5, 2)}, 2},
        {"one testing", {state(1, 2), state(2, 2), state(0, 3), state(4, 2), state(5, 2)}, 0},
        {"a value of another shape", {state(1, 2), state(2, 2), Variant(3.0), state(4, 2), state(5, 2)}, 0},
        {"a failure beside a test in progress", {state(1, 2), state(0, 3), state(3, 1), state(4, 2), state(5, 2)}, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        WriteStates({state(0, 0), state(0, 0), state(0, 0), state(0, 0), state(0, 0)});
        listener->mResults.clear();
        WriteStates(c.states);
        EXPECT_EQ(c.result, Configuration(0)->GetTestResult());
        // The model reports a changed result only: the page announces it when it comes back.
        if (c.result != 0)
        {
            ASSERT_FALSE(listener->mResults.empty());
            EXPECT_EQ(c.result, listener->mResults.back());
        }
    }
    // The last case on the rows: the value with three decimals, "TESTING", each in its look.
    EXPECT_EQ("1.000", MeasuredText(0, 0));
    EXPECT_EQ(2, MeasuredLook(0, 0));
    EXPECT_EQ("TESTING", MeasuredText(0, 1));
    EXPECT_EQ(3, MeasuredLook(0, 1));
    EXPECT_EQ("3.000", MeasuredText(0, 2));
    EXPECT_EQ(1, MeasuredLook(0, 2));
    // (The all-passed case moved the operator on to configuration 1: back to 0 for the picture.)
    Tabs()->SelectTab(0);
    const auto picture = Picture("mixed states");
    EXPECT_EQ(QZTest::kMeasuredColours[3], PixelOf(picture, *Row(0, 1)->GetMeasuredValueLabel(), 3, 3));
    EXPECT_EQ(QZTest::kMeasuredColours[1], PixelOf(picture, *Row(0, 2)->GetMeasuredValueLabel(), 3, 3));

    // A value of another shape leaves its row as it was.
    WriteStates({state(1.23456, 2)});
    WriteStates({Variant(7.0)});
    EXPECT_EQ("1.235", MeasuredText(0, 0));

    // The reset writes every subtest back to untested through the model.
    Configuration(0)->ResetTest();
    Settle();
    for (int j = 0; j < 5; ++j)
    {
        EXPECT_EQ("", MeasuredText(0, j));
        EXPECT_EQ(0, MeasuredLook(0, j));
    }
    EXPECT_EQ(0, Configuration(0)->GetTestResult());
    listener->UnregisterAll();
}

TEST_F(ConfigurationPage, ALimitChangedInTheDeviceSettingsShowsWhenThePageBecomesVisible)
{
    Options options;
    options.testTable = true;
    options.alternatives = 2;
    options.storedDevice = 1;
    Start(options);
    const QZ::AQT2::Configuration before = ConfigurationOf(1);
    // The operator's settings file of device 3 (alternative device 1) gets new limits.
    {
        QZ::IIniFileManager& manager = *mScope->settings->GetIniFileManager();
        QZ::IniFileHandle file = nullptr;
        ASSERT_GE(manager.OpenIniFile(Provider().GetDeviceSettingsPath(1), String("AppSettings"), String("XQ36"), file), 0);
        manager.SetString(file, QZ::AQT2::ConfigurationProvider::MakeMinKey(1, 0), String("-0.5"));
        manager.SetString(file, QZ::AQT2::ConfigurationProvider::MakeMaxKey(1, 0), String("12"));
        ASSERT_GE(manager.SaveIniFile(file), 0);
    }
    // The provider reads the device's file again when the device is chosen again.
    Provider().SelectAlternativeDevice(1);
    ASSERT_DOUBLE_EQ(-0.5, ConfigurationOf(1).subtests[0].minValue);
    char old[32];
    std::snprintf(old, sizeof old, "%.3f", before.subtests[0].minValue);
    EXPECT_EQ(old, LabelText(1, 0, "minValueToPassLabel")) << "a hidden page keeps what it showed";
    SelectConfiguration(1);
    EXPECT_EQ("-0.500", LabelText(1, 0, "minValueToPassLabel"));
    EXPECT_EQ("12.000", LabelText(1, 0, "maxValueToPassLabel"));
    EXPECT_EQ("01", LabelText(1, 0, "idLabel")) << "ids, names and values stay";
    Picture("new limits");
}

} // namespace
