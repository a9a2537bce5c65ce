// The serial-number page in the window over the parameter model and the simulated unit: a scanned
// code programmed into the control surface and the boot loader and read back from both, the
// results of binding and reset, the entry's limits, and codes that must reach neither place.
#include "Panel/UI/TestAppCommon/SerialTestView.h"

#include "Panel/Engine/TestAppCommon/MidiManufacturingData.h"
#include "QZFramework/Controls/Button.h"
#include "QZFramework/Controls/TextBox.h"
#include "Simulation/Board/SimulatedBoard.h"

#include "../../Engine/VK20Common/Platform/BoardFixture.h"
#include "../VK20Common/BoardPageFixture.h"
#include "SerialPageSkin.h"
#include "AssertionRecorder.h"
#include "StderrCapture.h"
#include "TestModuleStandIns.h"
#include "UnitOnSeams.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using QZ::RCPtr;
using QZ::String;
using QZTest::kSerialFirstID;
using QZTest::kSerialNotReady;
using QZTest::kSerialReady;
using QZTest::SerialPageSkin;
using SerialData = std::array<unsigned char, 16>;

constexpr const char* kSerialUnitDefault = "XQ36SIM00000001"; // what the simulated control surface holds
SerialData SerialBytesOf(const std::string& text)
{
    SerialData data{};
    std::memcpy(data.data(), text.data(), std::min<std::size_t>(text.size(), 15));
    return data;
}

// The page below the main control, with the unit on the seams and the boot loader's tools played by
// a fake launcher (or, for SerialPageOnSimulatedBoard, by the simulated board's stand-ins).
class SerialPage : protected QZTest::UnitOnSeams, public QZTest::BoardPageTest
{
protected:
    explicit SerialPage(const std::function<void(QZSim::SimulatedUnitSettings&)>& adjust = {})
        : QZTest::UnitOnSeams(adjust)
        , mBoard(std::make_unique<QZTest::BoardFixture>())
    {
        Register<QZ::LSerialTestView>("TestApp.System.SerialTestView");
    }

    void ShowSerialPage()
    {
        ASSERT_TRUE(ShowPage(SerialPageSkin())) << SkinError();
        mView = Find<QZ::LSerialTestView>("viewDevice/serialTest");
        ASSERT_TRUE(mView);
        mInput = Find<QZ::LTextBox>("viewDevice/serialTest/serialNumberInputTextBox");
        mButton = Find<QZ::LButton>("viewDevice/serialTest/programmSerialButton");
        mUnitLabel = Find<QZ::LControl>("viewDevice/serialTest/midiDeviceSerialTestStatusLabel");
        mBootLabel = Find<QZ::LControl>("viewDevice/serialTest/bootloaderSerialTestStatusLabel");
        Settle();
    }
    // Lets every stored value come back and every refold of TestStatus settle.
    void Settle()
    {
        for (int i = 0; i < 4; ++i)
            mModel->Settle();
    }
    // The operator's side: the entry offered, the text box focused, the code typed by the scanner.
    void Scan(const std::string& code)
    {
        mView->ShowReadyForScan(true);
        mInput->SetFocus();
        Type(code);
    }
    void TapProgram()
    {
        Click(*mButton);
        Settle();
    }
    // The boot loader's environment as fw_printenv prints it (nullptr: "serial#" not defined).
    void BootHolds(const char* serial)
    {
        if (serial != nullptr)
            mBoard->commands.ExpectOutput("fw_printenv serial#", std::string("serial#=") + serial + "\n", 0);
        else
            mBoard->commands.ExpectOutput("fw_printenv serial#", "## Error: \"serial#\" not defined\n", 1);
    }
    std::vector<int> Codes() { return {ModelResult(kSerialFirstID), ModelResult(kSerialFirstID + 1), ModelResult(kSerialFirstID + 2)}; }
    std::string TextOf(const RCPtr<QZ::LControl>& control) const { return control->GetText().GetCString(); }
    std::vector<std::vector<std::string>> SetenvCalls() const
    {
        std::vector<std::vector<std::string>> calls;
        for (const auto& argv : mBoard->commands.ArgvCalls())
            if (!argv.empty() && argv[0] == "fw_setenv")
                calls.push_back(argv);
        return calls;
    }
    // The manufacturing-data messages the control surface received.
    std::size_t MfgWrites() const
    {
        std::size_t count = 0;
        for (const auto& message : mUnit->Midi().Received(QZSim::kControlSurfaceName))
            if (message.size() == 25 && message[0] == 0xF0 && message[7] == 0x79)
                ++count;
        return count;
    }
    std::string UnitSerial() const
    {
        const SerialData data = mUnit->Midi().ManufacturingData(QZSim::kControlSurfaceName);
        return std::string(reinterpret_cast<const char*>(data.data()), 15);
    }

    std::unique_ptr<QZTest::BoardFixture> mBoard;
    RCPtr<QZ::LSerialTestView> mView;
    RCPtr<QZ::LTextBox> mInput;
    RCPtr<QZ::LButton> mButton;
    RCPtr<QZ::LControl> mUnitLabel;
    RCPtr<QZ::LControl> mBootLabel;
};

TEST_F(SerialPage, BindingReadsBothPlacesAndTheEntryWaitsUntilTheUnitIsReady)
{
    QZTest::StderrCapture traces;
    BootHolds(nullptr);
    ShowSerialPage();
    EXPECT_EQ(kSerialFirstID, mView->GetFirstParamID());
    EXPECT_EQ((std::vector<int>{0, 2, 0}), Codes()) << "a number in one place passes it; the fold is untested";
    EXPECT_EQ(0, mView->GetTestResult());
    EXPECT_EQ(std::string("Control surface ") + kSerialUnitDefault + " (100%)", TextOf(mUnitLabel))
        << "the skin text is filled literally";
    EXPECT_EQ("Boot loader: none", TextOf(mBootLabel));
    EXPECT_EQ(kSerialNotReady, TextOf(Find("viewDevice/serialTest/instructionsLabel")));
    EXPECT_FALSE(mInput->IsVisible(false));
    EXPECT_FALSE(mButton->IsVisible(false));
    EXPECT_EQ(19, mInput->GetMaxLength());
    const auto picture = Picture("not ready");
    EXPECT_EQ(QZTest::kBoardResultColours[2], PixelOf(picture, *mUnitLabel, 3, 3));
    EXPECT_EQ(QZTest::kBoardResultColours[0], PixelOf(picture, *mBootLabel, 3, 3));
    EXPECT_NE(std::string::npos, traces.Stop().find("ISerialTest::TestStatus: ")) << "each refold is traced";
}

// A scan of 18 characters shows no button, the 19th does, a 20th is refused; a tap programs
// characters 5 to 19 into both places, reads both back and passes them; the entry empties.
TEST_F(SerialPage, AScannedCodeIsProgrammedIntoBothPlacesAndReadBack)
{
    BootHolds(nullptr);
    ShowSerialPage();
    Scan("ABCDXQ36PRD0000042"); // 18 characters
    EXPECT_TRUE(mInput->IsVisible(false));
    EXPECT_EQ(kSerialReady, TextOf(Find("viewDevice/serialTest/instructionsLabel")));
    EXPECT_FALSE(mButton->IsVisible(false));
    Type("7Z");
    EXPECT_EQ("ABCDXQ36PRD00000427", std::string(mInput->GetText().GetCString())) << "the 20th character is refused";
    EXPECT_TRUE(mButton->IsVisible(false));
    Picture("ready with a code");

    mBoard->commands.ExpectOutput("fw_setenv serial# XQ36PRD00000427", "", 0);
    BootHolds("XQ36PRD00000427");
    TapProgram();
    EXPECT_EQ((std::vector<std::vector<std::string>>{{"fw_setenv", "serial#", "XQ36PRD00000427"}}), SetenvCalls());
    EXPECT_EQ(SerialBytesOf("XQ36PRD00000427"), mUnit->Midi().ManufacturingData(QZSim::kControlSurfaceName))
        << "the 15 characters and a 0";
    EXPECT_EQ((std::vector<int>{2, 2, 2}), Codes());
    EXPECT_EQ(2, mView->GetTestResult());
    EXPECT_EQ("Control surface XQ36PRD00000427 (100%)", TextOf(mUnitLabel));
    EXPECT_EQ("Boot loader XQ36PRD00000427", TextOf(mBootLabel));
    EXPECT_EQ("", std::string(mInput->GetText().GetCString()));
    EXPECT_FALSE(mButton->IsVisible(false)) << "programming again needs a new scan";
    const auto picture = Picture("passed");
    EXPECT_EQ(QZTest::kBoardResultColours[2], PixelOf(picture, *mUnitLabel, 3, 3));
    EXPECT_EQ(QZTest::kBoardResultColours[2], PixelOf(picture, *mBootLabel, 3, 3));
}

// A unit that ignores or alters the write fails its place; the boot loader is still programmed. A
// boot-loader tool that exits with 1 fails its place even when the environment already holds the
// same number.
TEST_F(SerialPage, APlaceThatDoesNotTakeTheNumberFails)
{
    BootHolds(nullptr);
    ShowSerialPage();
    struct Case
    {
        QZSim::ManufacturingDataWrites unit;
        int setenvExit;
        std::vector<int> codes;
        const char* unitText;
    };
    const Case cases[] = {
        {QZSim::ManufacturingDataWrites::Ignore, 0, {1, 1, 2}, "Control surface XQ36SIM00000001 (100%)"},
        {QZSim::ManufacturingDataWrites::Alter, 0, {1, 1, 2}, "Control surface #Q36PRD00000001 (100%)"},
        {QZSim::ManufacturingDataWrites::Store, 1, {1, 2, 1}, "Control surface XQ36PRD00000001 (100%)"},
    };
    for (const Case& c : cases)
    {
        mUnit->Midi().SetManufacturingDataWrites(QZSim::kControlSurfaceName, c.unit);
        mBoard->commands.ExpectOutput("fw_setenv serial# XQ36PRD00000001", "", c.setenvExit);
        BootHolds("XQ36PRD00000001"); // the value the tool is asked to store is read back every time
        Scan("0000XQ36PRD00000001");
        TapProgram();
        EXPECT_EQ(c.codes, Codes()) << static_cast<int>(c.unit) << " exit " << c.setenvExit;
        EXPECT_EQ(c.unitText, TextOf(mUnitLabel));
    }
    EXPECT_EQ(3u, SetenvCalls().size()) << "the boot loader's step runs whatever the control surface's gave";
    Picture("failed");
}

// The scanned text is outside input: anything but letters, digits and "._/-" in the serial number
// writes nothing and fails both places; bytes outside printable ASCII never enter the text box.
TEST_F(SerialPage, CodesThatAreNoSerialNumberReachNeitherPlace)
{
    BootHolds(kSerialUnitDefault);
    ShowSerialPage();
    ASSERT_EQ((std::vector<int>{2, 2, 2}), Codes());
    const std::vector<std::string> typed = {"ABCDXQ36'PRD00\"0001", "ABCDXQ36;poweroff;1", "ABCD$(reboot)000001",
                                            "ABCDXQ36 PRD 000001", "ABCD`id`SIM00000001", "ABCDXQ36PRD00000\\n1"};
    QZTest::StderrCapture traces;
    for (const std::string& code : typed)
    {
        mInput->SetText(String());
        Scan(code.substr(0, 19));
        ASSERT_EQ(19u, mInput->GetText().GetLength()) << code;
        TapProgram();
        EXPECT_EQ((std::vector<int>{1, 1, 1}), Codes()) << code;
        EXPECT_EQ("", std::string(mInput->GetText().GetCString()));
    }
    EXPECT_NE(std::string::npos, traces.Stop().find("refused serial number"));

    // High bytes and UTF-8 are not typed into the box ...
    mInput->SetText(String());
    Scan("ABCDXQ36PRD\xE9\xC3\xA9" "0000042");
    EXPECT_EQ("ABCDXQ36PRD0000042", std::string(mInput->GetText().GetCString()));
    EXPECT_FALSE(mButton->IsVisible(false));
    // ... and a text that got there some other way is refused when programming.
    for (const char* placed : {"ABCDXQ36PRD\xC3\xA9" "000001", "ABCDXQ36PRD\x01\x02\x03\x04" "0000"})
    {
        mInput->SetText(String(placed));
        ASSERT_TRUE(mButton->IsVisible(false)) << placed;
        TapProgram();
        EXPECT_EQ((std::vector<int>{1, 1, 1}), Codes());
    }
    EXPECT_EQ(0u, MfgWrites()) << "no manufacturing data was sent";
    EXPECT_TRUE(SetenvCalls().empty()) << "fw_setenv never ran";
    EXPECT_EQ(kSerialUnitDefault, UnitSerial());
}

// Reset compares the two places; binding does not.
TEST_F(SerialPage, ResetPassesOnlyTwoPlacesThatHoldTheSameNumber)
{
    BootHolds(nullptr);
    ShowSerialPage();
    struct Case
    {
        bool unitSilent;
        const char* boot;
        std::vector<int> reset;
        std::vector<int> init;
    };
    const Case cases[] = {
        {false, kSerialUnitDefault, {2, 2, 2}, {2, 2, 2}},
        {false, "XQ36SIM00000009", {1, 1, 1}, {2, 2, 2}},
        {false, nullptr, {1, 1, 1}, {0, 2, 0}},
        {true, kSerialUnitDefault, {1, 1, 1}, {0, 0, 2}},
        {true, nullptr, {0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        mUnit->Midi().SetSilent(QZSim::kControlSurfaceName, c.unitSilent);
        BootHolds(c.boot);
        mInput->SetText(String("ABC"));
        mView->ResetTest();
        Settle();
        EXPECT_EQ(c.reset, Codes()) << "reset, boot " << (c.boot ? c.boot : "none") << " silent " << c.unitSilent;
        EXPECT_EQ("", std::string(mInput->GetText().GetCString()));
        mView->Init(mView->GetUpstream(), kSerialFirstID, 0);
        Settle();
        EXPECT_EQ(c.init, Codes()) << "init, boot " << (c.boot ? c.boot : "none") << " silent " << c.unitSilent;
    }
    EXPECT_EQ("Control surface: none", TextOf(mUnitLabel));
    EXPECT_EQ("Boot loader: none", TextOf(mBootLabel));
}

TEST_F(SerialPage, EnterIsConsumedAndReadinessLeavesTheButtonAlone)
{
    BootHolds(nullptr);
    ShowSerialPage();
    Scan("0000XQ36PRD00000001");
    QZTest::StderrCapture traces;
    Key(0x0D);
    Settle();
    EXPECT_NE(std::string::npos, traces.Stop().find("LSerialTestView::OnUnhandledChildKey handling"));
    EXPECT_EQ(0u, MfgWrites());
    EXPECT_TRUE(SetenvCalls().empty());
    EXPECT_EQ(19u, mInput->GetText().GetLength());

    mView->SetReadyForSerialScan(false); // the device view's call when a result went bad
    EXPECT_FALSE(mInput->IsVisible(false));
    EXPECT_TRUE(mButton->IsVisible(false)) << "the button stays as it was";
    EXPECT_EQ(kSerialNotReady, TextOf(Find("viewDevice/serialTest/instructionsLabel")));
}

// Data that a place holds is shown up to its first byte that is not printable.
class SerialPageOddUnit : public SerialPage
{
protected:
    SerialPageOddUnit()
        : SerialPage([](QZSim::SimulatedUnitSettings& settings) {
            settings.midi.devices[0].mfgData = SerialBytesOf("XQ36\x01SIM0000001");
        })
    {
    }
};

TEST_F(SerialPageOddUnit, ASerialTextEndsAtItsFirstUnprintableByte)
{
    BootHolds("XQ36");
    ShowSerialPage();
    EXPECT_EQ("Control surface XQ36 (100%)", TextOf(mUnitLabel));
    mView->ResetTest();
    Settle();
    EXPECT_EQ((std::vector<int>{2, 2, 2}), Codes()) << "the texts are compared, as read up to the byte";

    using Bytes = QZ::LSerialTestView::SerialBytes;
    const auto text = [](std::vector<int> bytes) {
        Bytes array;
        for (int b : bytes)
            array.Append(static_cast<signed char>(b));
        return std::string(QZ::LSerialTestView::SerialBytesToText(array).GetCString());
    };
    EXPECT_EQ("AB", text({'A', 'B', 0x00, 'C'}));
    EXPECT_EQ("AB", text({'A', 'B', 0x7F, 'C'}));
    EXPECT_EQ("A~", text({'A', '~', 0xC3, 0xA9}));
    EXPECT_EQ("", text({0x20 - 1, 'A'}));
    EXPECT_EQ("", text({}));
}

TEST_F(SerialPage, CreationFailsForEachMissingChild)
{
    struct Case
    {
        const char* child;
        int line;
    };
    const Case cases[] = {{"instructionsLabel", 73},
                          {"serialNumberInputTextBox", 76},
                          {"programmSerialButton", 81},
                          {"midiDeviceSerialTestStatusLabel", 87},
                          {"bootloaderSerialTestStatusLabel", 97}};
    std::vector<QZTest::SkinControl> tops;
    for (const Case& c : cases)
    {
        tops.push_back(SerialPageSkin(std::string("without_") + c.child));
        auto& children = tops.back().children;
        for (auto it = children.begin(); it != children.end(); ++it)
            if (it->name == c.child)
            {
                children.erase(it);
                break;
            }
    }
    ASSERT_TRUE(ReadSkin(tops, QZTest::BoardPageResources())) << SkinError();
    for (const Case& c : cases)
    {
        std::string error = "<created>";
        try
        {
            Create((std::string("without_") + c.child).c_str());
        }
        catch (const std::exception& e)
        {
            error = e.what();
        }
        EXPECT_EQ(std::string("Runtime Error : Null Pointer : Cannot find child ") + c.child +
                      " :  : Panel/UI/TestAppCommon/SerialTestView : Line " + std::to_string(c.line),
                  error);
    }
}

// Without a root-module engine the page cannot know its result.
TEST_F(SerialPage, WithoutAnEngineTheResultIsOutsideTheCodes)
{
    BootHolds(nullptr);
    ShowSerialPage();
    const RCPtr<LRootModuleEngine> engine = QZ::ApplicationAccess::GetRootModuleEngine();
    QZ::ApplicationAccess::SetRootModuleEngine(RCPtr<LRootModuleEngine>());
    QZTest::AssertionRecorder asserts;
    EXPECT_EQ(5, mView->GetTestResult());
    EXPECT_TRUE(asserts.Fired("Panel/UI/TestAppCommon/SerialTestView", 129));
    QZ::ApplicationAccess::SetRootModuleEngine(engine);
}

// The whole run against the stand-in fw_setenv and fw_printenv of the simulated board.
class SerialPageOnSimulatedBoard : public SerialPage
{
protected:
    SerialPageOnSimulatedBoard()
    {
        mBoard.reset();
        mSimulatedBoard = std::make_unique<QZSim::SimulatedBoard>();
    }
    ~SerialPageOnSimulatedBoard() override { mSimulatedBoard.reset(); }
    std::unique_ptr<QZSim::SimulatedBoard> mSimulatedBoard;
};

TEST_F(SerialPageOnSimulatedBoard, TheBoardToolsStoreAndReadTheNumber)
{
    QZTest::StderrCapture traces;
    ShowSerialPage();
    EXPECT_EQ((std::vector<int>{0, 2, 0}), Codes());
    mView->ShowReadyForScan(true);
    mInput->SetFocus();
    Type("9999XQ36PRD00000777");
    TapProgram();
    EXPECT_EQ((std::vector<std::vector<std::string>>{{"serial#", "XQ36PRD00000777"}}), mSimulatedBoard->ToolCalls("fw_setenv"));
    EXPECT_NE(std::string::npos, mSimulatedBoard->ReadFile("/var/fw_env").find("serial#=XQ36PRD00000777"));
    EXPECT_EQ((std::vector<int>{2, 2, 2}), Codes());
    EXPECT_EQ("Boot loader XQ36PRD00000777", TextOf(mBootLabel));
    const std::string log = traces.Stop();
    for (const char* line : {"Programming control surface serial number", "Reading back control surface serial number",
                             "Control surface serial: XQ36PRD00000777", "Programming bootloader serial number",
                             "Reading back bootloader serial number", "Bootloader Serial: XQ36PRD00000777"})
        EXPECT_NE(std::string::npos, log.find(line)) << line;
    EXPECT_LT(log.find("Control surface serial:"), log.find("Programming bootloader")) << "the control surface first";
}

} // namespace
