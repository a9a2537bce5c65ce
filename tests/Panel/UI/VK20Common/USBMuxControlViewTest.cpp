// The USB mux page on the simulated board: the label shows the position the state file gives
// ("unknown" for anything else, and for a file that cannot be read), a press switches a known
// position with the board's switch command, and the focus entering the page refreshes the label.
#include "Panel/UI/VK20Common/USBMuxControlView.h"

#include "Simulation/Board/SimulatedBoard.h"

#include "BoardPageFixture.h"
#include "StderrCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using QZ::RCPtr;
using QZ::String;
using Argv = std::vector<std::string>;

// Path of the multiplexer's state file on the simulated board; each case writes or removes it to
// set the position the page reads.
constexpr const char* kStateFile = "/sys/devices/platform/usb-mux/state";

// The page's "LABEL" text fills %s with the position; the "(100%)" after it stays literal, as
// every expected label shows.
QZTest::SkinControl MuxPage()
{
    return QZTest::Skin("TestApp.Diagnostic.USBMuxControlView", "usbMuxPage", 10, 10, 460, 300,
                        {QZTest::Button("toggleUSBMuxButton", 10, 10, 160, "SWITCH"),
                         QZTest::PlainLabel("usbMuxStateLabel", 10, 60, 300).Text("LABEL", "USB mux: %s (100%)")})
        .Looks("deviceLook");
}

class USBMuxPageTest : public QZTest::BoardPageTest
{
protected:
    // Registering the view class first lets the skin's class name build an LUSBMuxControlView when
    // the page is shown.
    void ShowMuxPage()
    {
        Register<QZ::LUSBMuxControlView>("TestApp.Diagnostic.USBMuxControlView");
        ASSERT_TRUE(ShowPage(MuxPage())) << SkinError();
        mView = Find<QZ::LUSBMuxControlView>("viewDevice/usbMuxPage");
        ASSERT_TRUE(mView);
    }
    std::string Label() { return mView->FindChildByName(String("usbMuxStateLabel"))->GetText().GetCString(); }
    void Press() { Click(*mView->FindChildByName(String("toggleUSBMuxButton"))); }

    QZTest::StderrCapture mTraces;
    QZSim::SimulatedBoard mBoard;
    RCPtr<QZ::LUSBMuxControlView> mView;
};

TEST_F(USBMuxPageTest, APressSwitchesOnlyAKnownPosition)
{
    struct Case
    {
        const char* name;
        const char* state; // nullptr: no state file
        const char* before;
        // Argument lists expected of the switch command during this case's press alone; empty
        // means it must not run.
        std::vector<Argv> switches;
        const char* after;
    };
    const Case cases[] = {
        {"internal", "internal\n", "USB mux: internal (100%)", {{"external"}}, "USB mux: external (100%)"},
        {"external", "external\n", "USB mux: external (100%)", {{"internal"}}, "USB mux: internal (100%)"},
        {"other text", "sideways\n", "USB mux: unknown (100%)", {}, "USB mux: unknown (100%)"},
        {"empty", "", "USB mux: unknown (100%)", {}, "USB mux: unknown (100%)"},
        {"unreadable", nullptr, "USB mux: unknown (100%)", {}, "USB mux: unknown (100%)"},
    };
    ShowMuxPage();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The board keeps its record of switch calls across cases, so the count taken here marks
        // where this case's calls begin.
        const std::size_t before = mBoard.ToolCalls("vk20-usbmux-switch").size();
        if (c.state != nullptr)
            mBoard.WriteFile(kStateFile, c.state);
        else
            std::remove(mBoard.Path(kStateFile).c_str());
        // Writing the file does not refresh the label by itself, so it is read again before the
        // press.
        mView->UpdateStateLabel();
        EXPECT_EQ(c.before, Label());
        Press();
        const auto calls = mBoard.ToolCalls("vk20-usbmux-switch");
        // For the "internal" case the slice past the earlier calls must hold exactly {"external"}.
        EXPECT_EQ(c.switches, std::vector<Argv>(calls.begin() + static_cast<std::ptrdiff_t>(before), calls.end()));
        // The label after the press shows the position the switch command wrote back into the
        // state file.
        EXPECT_EQ(c.after, Label()) << "as read back";
        Picture(c.name);
    }
}

// The focus entering the page refreshes the label and traces the activation; leaving it traces
// the deactivation only.
TEST_F(USBMuxPageTest, TheFocusEnteringThePageRefreshesTheLabel)
{
    ShowMuxPage();
    // Showing the page gives it the focus, so the label already holds the initial "internal"
    // position.
    ASSERT_TRUE(mView->ContainsFocus()) << FocusedName();
    EXPECT_EQ("USB mux: internal (100%)", Label());
    // The fixture's capture is stopped and a fresh one started, so only the traces of leaving and
    // re-entering are checked.
    mTraces.Stop();
    QZTest::StderrCapture traces;
    mRoot->ReleaseFocusAndHover();
    mBoard.WriteFile(kStateFile, "external\n");
    EXPECT_EQ("USB mux: internal (100%)", Label()) << "not refreshed while the focus is away";
    // Focusing a child button counts as the focus entering the page.
    mView->FindChildByName(String("toggleUSBMuxButton"))->SetFocus(true);
    EXPECT_EQ("USB mux: external (100%)", Label());
    const std::string lines = traces.Stop();
    const std::size_t deactivates = lines.find("USB MUX CONTROL page deactivates");
    const std::size_t activates = lines.find("USB MUX CONTROL page activates");
    EXPECT_NE(std::string::npos, deactivates) << lines;
    EXPECT_NE(std::string::npos, activates) << lines;
    // Leaving is traced before entering, matching the order of the two focus changes.
    EXPECT_LT(deactivates, activates);
}

} // namespace
