// The GPIO page in a window: each tap flips its own button, a button that sets its own value on a
// click is flipped back, and the page's result stays untested whatever the buttons show.
#include "Panel/UI/GPIOTestView.h"

#include "QZFramework/Controls/Button.h"

#include "TestAppCommon/TestModuleStandIns.h"
#include "ViewTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using QZ::RCPtr;

// The fill of the toggle looks 0 to 6. States expects this colour or kGpioOn depending on the
// button's value, so the two colours must differ for the picture check to mean anything.
constexpr std::uint32_t kGpioOff = 0xFF505860u;
constexpr std::uint32_t kGpioOn = 0xFF30A040u;
// The index into this array is shared by Button(i), the skin's rows and the States vector. Index 0
// is the top button at y 10, index 1 is at y 60 and index 2 is at y 110.
const char* const kGpioButtons[] = {"togglePhantomPowerButton", "toggleXLRGroundLiftButton", "toggleTRSAttenuatorButton"};

// Builds the page skin with its toggles stacked 50 pixels apart. The button named by without is
// left out, and the others keep their places; for example, leaving out the second button still
// puts the third at y 110.
QZTest::SkinControl GpioPageSkin(const std::string& name, const std::string& without = "")
{
    QZTest::SkinControl page = QZTest::Skin("TestApp.Diagnostic.GPIOTestView", name, 10, 10, 300, 200).Looks("gpioPage");
    int y = 10;
    for (const char* button : kGpioButtons)
    {
        if (without != button)
            page.Add(QZTest::Skin("Framework.Button", button, 10, y, 200, 40).Looks("gpioToggle").Text("LABEL", button));
        // y advances even for a left-out button, so the remaining buttons keep their usual rows.
        y += 50;
    }
    return page;
}

std::string GpioResources()
{
    // Seven unchecked looks come first. The resize below keeps them and appends seven more, for 14
    // looks in all.
    std::vector<QZTest::SolidLook> looks(7, QZTest::SolidLook{kGpioOff, 0, 3, 0xFFFFFFFFu});
    looks.resize(14, QZTest::SolidLook{kGpioOn, 0, 3, 0xFFFFFFFFu}); // looks 7 to 13: checked
    return QZTest::SolidLookList("gpioPage", {QZTest::SolidLook{0xFF202030u}}) + QZTest::SolidLookList("gpioToggle", looks) +
           QZTest::SolidLookList("gpioMain", {QZTest::SolidLook{0xFF101018u}});
}

class GpioPage : public QZTest::ViewTest
{
protected:
    GpioPage()
    {
        // Both class keys are registered when the fixture is built, before ShowGpioPage reads the
        // skin that names them.
        Register<QZ::LGPIOTestView>("TestApp.Diagnostic.GPIOTestView");
        Register<QZ::LControl>("Test.GpioMain");
    }
    void ShowGpioPage()
    {
        // Only "main" is shown. The three without_ variants are read as further top controls so
        // that CreationFailsForEachMissingButton can create them by name later.
        std::vector<QZTest::SkinControl> tops = {
            QZTest::Skin("Test.GpioMain", "main", 0, 0, 480, 320, {GpioPageSkin("gpioTest")}).Looks("gpioMain")};
        for (const char* button : kGpioButtons)
            tops.push_back(GpioPageSkin(std::string("without_") + button, button));
        ASSERT_TRUE(ReadSkin(tops, GpioResources())) << SkinError();
        ASSERT_TRUE(Show("main"));
        mView = Find<QZ::LGPIOTestView>("gpioTest");
        ASSERT_TRUE(mView);
        // From here on the listener records each result the view announces. TearDown undoes this
        // registration.
        mListener->Listen(mView.Get());
    }
    void TearDown() override { mListener->UnregisterAll(); }
    // Looks the button up again by its path on each call; for example, Button(2) finds
    // "gpioTest/toggleTRSAttenuatorButton".
    RCPtr<QZ::LButton> Button(int i) const { return Find<QZ::LButton>(std::string("gpioTest/") + kGpioButtons[i]); }
    // The checked states, as the values say and as the picture shows them.
    std::vector<int> States()
    {
        const auto picture = Picture("states");
        std::vector<int> states;
        for (int i = 0; i < 3; ++i)
        {
            // Reads one pixel at offset (5, 5) inside the button from the picture taken above.
            // This way the drawn look is checked as well as the value.
            const std::uint32_t seen = PixelOf(picture, *Button(i), 5, 5);
            // A value of 0.5 or more counts as checked: 1.0 expects kGpioOn and 0.0 expects
            // kGpioOff.
            EXPECT_EQ(Button(i)->GetValue() >= 0.5 ? kGpioOn : kGpioOff, seen) << kGpioButtons[i];
            states.push_back(Button(i)->GetValue() >= 0.5 ? 1 : 0);
        }
        return states;
    }

    RCPtr<QZ::LGPIOTestView> mView;
    RCPtr<QZTest::ResultListener> mListener{new QZTest::ResultListener()};
};

TEST_F(GpioPage, EachTapFlipsItsOwnButton)
{
    ShowGpioPage();
    EXPECT_EQ((std::vector<int>{0, 0, 0}), States());
    Click(*Button(0));
    EXPECT_EQ((std::vector<int>{1, 0, 0}), States());
    Click(*Button(2));
    EXPECT_EQ((std::vector<int>{1, 0, 1}), States());
    Click(*Button(0));
    EXPECT_EQ((std::vector<int>{0, 0, 1}), States()) << "two taps restore the state";
    Click(*Button(1));
    EXPECT_EQ((std::vector<int>{0, 1, 1}), States());

    // The flips change only the buttons: the page's result stays 0 and the page lists no child
    // modules.
    EXPECT_EQ(0, mView->GetTestResult()) << "no button is a test module";
    EXPECT_TRUE(mView->GetChildTestModuleList().GetCount() == 0);
    EXPECT_TRUE(mListener->mResults.empty()) << "a tap announces no result";
    // The reset announces a single 0 to the listener and leaves every button's value as it was.
    mView->ResetTest();
    EXPECT_EQ((std::vector<int>{0}), mListener->mResults) << "a reset only tells the parent";
    EXPECT_EQ((std::vector<int>{0, 1, 1}), States()) << "and keeps the buttons";
}

TEST_F(GpioPage, AButtonThatSetsItsOwnValueIsFlippedBack)
{
    ShowGpioPage();
    // With this set, the button changes its own value on a click. The page flips it back, so after
    // each click the button reads unchecked again.
    Button(1)->SetAutoValueSet(true);
    Click(*Button(1));
    EXPECT_EQ((std::vector<int>{0, 0, 0}), States());
    Click(*Button(1));
    EXPECT_EQ((std::vector<int>{0, 0, 0}), States());
    Click(*Button(0));
    EXPECT_EQ((std::vector<int>{1, 0, 0}), States()) << "the others still flip";
}

TEST_F(GpioPage, CreationFailsForEachMissingButton)
{
    ShowGpioPage();
    // The line expected in each raised message, one per missing button, in the order of
    // kGpioButtons.
    const int lines[] = {28, 32, 36};
    for (int i = 0; i < 3; ++i)
    {
        // Stays "<created>" if Create throws nothing, so the comparison below fails with a
        // readable value.
        std::string error = "<created>";
        try
        {
            Create((std::string("without_") + kGpioButtons[i]).c_str());
        }
        catch (const std::exception& e)
        {
            error = e.what();
        }
        // The message names the missing child, then the source path and the line of the lookup.
        EXPECT_EQ(std::string("Runtime Error : Null Pointer : Cannot find child ") + kGpioButtons[i] +
                      " :  : Panel/UI/GPIOTestView : Line " + std::to_string(lines[i]),
                  error);
    }
}

} // namespace
