// The MAC address page in the window over the parameter model: a settled entry of twelve digits is
// programmed once (the tools take the six bytes as arguments, never the typed text), the boot
// loader's copy read back decides, and anything that is not a unit's own address runs nothing.
#include "Panel/UI/VK20Common/MACTestView.h"

#include "Panel/Engine/VK20Common/Platform/BoardRoot.h"
#include "QZFramework/Controls/TextBox.h"
#include "Simulation/Board/SimulatedBoard.h"

#include "../../Engine/VK20Common/Platform/BoardFixture.h"
#include "../TestAppCommon/TestModuleStandIns.h"
#include "AssertionRecorder.h"
#include "BoardPageFixture.h"
#include "StderrCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using QZ::RCPtr;
using QZ::String;
using QZTest::kMACFirstID;
using Argv = std::vector<std::string>;

QZTest::SkinControl MACPage()
{
    return QZTest::Skin("TestApp.System.MACTestView", "macTest", 10, 10, 460, 300,
                        {QZTest::PlainLabel("instructionsLabel", 10, 10, 440).Text("LABEL", "Type the address"),
                         QZTest::Skin("Framework.TextBox", "ethernetMACInputTextBox", 10, 44, 200, 28).Looks("input"),
                         QZTest::StatusLabel("ethernetCurrentMACLabel", 10, 84, 360, "Interface %s"),
                         QZTest::StatusLabel("ethernetPermanentMACLabel", 10, 120, 360, "Stored %s (100%)")})
        .Looks("deviceLook");
}

class MACPageTest : public QZTest::BoardPageTest
{
protected:
    void ShowMACPage()
    {
        Register<QZ::LMACTestView>("TestApp.System.MACTestView");
        ASSERT_TRUE(ShowPage(MACPage())) << SkinError();
        mView = Find<QZ::LMACTestView>("viewDevice/macTest");
        ASSERT_TRUE(mView);
        mInput = Find<QZ::LTextBox>("viewDevice/macTest/ethernetMACInputTextBox");
        mStored = Find<QZ::LControl>("viewDevice/macTest/ethernetPermanentMACLabel");
        mModel->Settle();
        mInput->SetFocus(true);
        // The stored-address label's look each time the page announces a result.
        mListener->Listen(mView.Get());
        mListener->mOnResult = [this] { mLooks.push_back(mStored->GetActiveLookIndex()); };
    }
    void TearDown() override { mListener->UnregisterAll(); }

    std::string Text(const char* name) { return mView->FindChildByName(String(name))->GetText().GetCString(); }
    // Types the entry quickly and lets 300 ms pass after the last key.
    void Enter(const std::string& entry)
    {
        mInput->SetText(String());
        Type(entry, 40);
        Run(1, 300);
        mModel->Settle();
    }

    RCPtr<QZ::LMACTestView> mView;
    RCPtr<QZ::LTextBox> mInput;
    RCPtr<QZ::LControl> mStored;
    RCPtr<QZTest::ResultListener> mListener{new QZTest::ResultListener()};
    std::vector<int> mLooks;
};

// On the simulated board with its stand-in tools: typed key by key, the address is programmed
// once, 300 ms after the last key, into the environment and onto eth0.
class MACOnSimulatedBoard : public MACPageTest
{
protected:
    QZSim::SimulatedBoard mBoard;
};

TEST_F(MACOnSimulatedBoard, ATypedAddressIsProgrammedOnce300MsAfterTheLastKey)
{
    QZTest::StderrCapture traces;
    ShowMACPage();
    EXPECT_EQ(kMACFirstID, mView->GetFirstParamID());
    EXPECT_EQ(0, mView->GetTestResult()) << "no address in the environment yet";
    EXPECT_EQ("Interface 02:5A:14:00:10:01", Text("ethernetCurrentMACLabel"));
    EXPECT_EQ("Stored UNKNOWN (100%)", Text("ethernetPermanentMACLabel")) << "the skin text is filled literally";
    Picture("before");

    Type("0011aabbccdd", 120);
    Tick(179);
    EXPECT_TRUE(mBoard.ToolCalls("fw_setenv").empty()) << "299 ms after the last key";
    Tick(1);
    mModel->Settle();
    EXPECT_EQ((std::vector<Argv>{{"ethaddr", "00:11:AA:BB:CC:DD"}}), mBoard.ToolCalls("fw_setenv"));
    EXPECT_EQ((std::vector<Argv>{{"eth0", "down"}, {"eth0", "hw", "ether", "00:11:AA:BB:CC:DD"}, {"eth0", "up"}}),
              mBoard.ToolCalls("ifconfig"));
    EXPECT_EQ("00:11:aa:bb:cc:dd\n", mBoard.ReadFile("/sys/class/net/eth0/address"));
    EXPECT_EQ(2, ModelResult(kMACFirstID));
    EXPECT_EQ((std::vector<int>{3, 2}), mLooks) << "testing, then passed, as the model hands them back";
    EXPECT_EQ("Interface 00:11:AA:BB:CC:DD", Text("ethernetCurrentMACLabel"));
    EXPECT_EQ("Stored 00:11:AA:BB:CC:DD (100%)", Text("ethernetPermanentMACLabel"));
    EXPECT_NE(std::string::npos, traces.Stop().find("Starting MAC address setting"));
    const auto picture = Picture("programmed");
    EXPECT_EQ(QZTest::kBoardResultColours[2], PixelOf(picture, *mStored, 3, 3));

    Run(20, 100);
    EXPECT_EQ(1u, mBoard.ToolCalls("fw_setenv").size()) << "nothing more without a new entry";
    Enter("0211AABBCCDE");
    EXPECT_EQ(2u, mBoard.ToolCalls("fw_setenv").size()) << "a new valid entry programs again";
    EXPECT_EQ("Stored 02:11:AA:BB:CC:DE (100%)", Text("ethernetPermanentMACLabel"));
}

// Entries that are not twelve hexadecimal digits, or not an address a unit may own, run no tool
// and leave the result as it was. Typed text never reaches a tool, whatever it holds.
TEST_F(MACOnSimulatedBoard, EntriesThatAreNoUnitAddressRunNothing)
{
    ShowMACPage();
    Enter("0011aabbccdd");
    ASSERT_EQ(2, ModelResult(kMACFirstID));
    const std::string logBefore = mBoard.ToolLog();
    const char* const entries[] = {
        "00:11:AA:BB:CC:DD", "0011aabbccd", "0011aabbccdde", "0011AABBCCDG", // not twelve hex digits
        "000000000000",                                                    // all zero
        "0111aabbccdd", "ffffffffffff",                                    // group addresses
        "0011\"; ls;'x", "$(reboot)0000",                                  // shell text
    };
    for (const char* entry : entries)
    {
        SCOPED_TRACE(entry);
        Enter(entry);
        EXPECT_EQ(logBefore, mBoard.ToolLog());
        EXPECT_EQ(2, ModelResult(kMACFirstID));
    }
}

// With the fake launcher: the read-back decides, and only a read that succeeded with six bytes
// equal to the entry passes; a failed fw_setenv, a cut or missing "ethaddr" fail.
TEST_F(MACPageTest, OnlyAWholeEqualReadBackPasses)
{
    struct Case
    {
        const char* name;
        const char* entry;
        int setenvExit;
        std::string printenv;
        int printenvExit;
        int result;
    };
    const Case cases[] = {
        {"read back equal", "001122AABBCC", 0, "ethaddr=00:11:22:AA:BB:CC\n", 0, 2},
        {"fw_setenv fails", "001122AABBCC", 1, "ethaddr=02:00:00:00:00:01\n", 0, 1},
        {"cut read-back", "001122000000", 0, "ethaddr=00:11:22\n", 0, 1},
        {"no ethaddr", "001122000000", 0, "## Error: \"ethaddr\" not defined\n", 1, 1},
        {"other address", "001122AABBCC", 0, "ethaddr=00:11:22:AA:BB:CD\n", 0, 1},
    };
    QZTest::StderrCapture traces;
    QZTest::BoardFixture board;
    board.Write("/sys/class/net/eth0/address", "02:00:00:00:00:01\n");
    board.commands.ExpectOutput("fw_printenv ethaddr", "ethaddr=02:00:00:00:00:01\n");
    ShowMACPage();
    EXPECT_EQ(2, ModelResult(kMACFirstID)) << "the same non-zero address in both places";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        board.commands.ExpectOutput("fw_printenv ethaddr", c.printenv, c.printenvExit);
        board.commands.ExpectOutput("ifconfig eth0 down", "");
        board.commands.ExpectOutput("ifconfig eth0 up", "");
        std::string bytes;
        for (int i = 0; i < 12; i += 2)
            bytes += std::string(i == 0 ? "" : ":") + std::string(c.entry + i, 2);
        board.commands.ExpectOutput("ifconfig eth0 hw ether " + bytes, "");
        board.commands.ExpectOutput("fw_setenv ethaddr " + bytes, "", c.setenvExit);
        Enter(c.entry);
        EXPECT_EQ(c.result, ModelResult(kMACFirstID));
        EXPECT_EQ(c.result == 2 ? 2 : 1, mStored->GetActiveLookIndex());
    }
    Picture("failed");
}

// Init seeds passed only for an equal pair of read, non-zero addresses; else untested. Nothing
// is programmed.
struct InitCase
{
    const char* name;
    std::string stored;
    int storedExit;
    std::string current;
    int result;
};

class MACInitialResult : public MACPageTest, public ::testing::WithParamInterface<InitCase>
{
protected:
    QZTest::StderrCapture mTraces;
    QZTest::BoardFixture mBoard;
};

TEST_P(MACInitialResult, PassedOnlyForTheSameNonZeroAddressInBothPlaces)
{
    mBoard.Write("/sys/class/net/eth0/address", GetParam().current);
    mBoard.commands.ExpectOutput("fw_printenv ethaddr", GetParam().stored, GetParam().storedExit);
    ShowMACPage();
    EXPECT_EQ(GetParam().result, ModelResult(kMACFirstID));
    for (const std::string& call : mBoard.commands.Calls())
        EXPECT_EQ("fw_printenv ethaddr", call);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MACInitialResult,
    ::testing::Values(InitCase{"equal", "ethaddr=02:00:00:00:00:01\n", 0, "02:00:00:00:00:01\n", 2},
                      InitCase{"different", "ethaddr=02:00:00:00:00:02\n", 0, "02:00:00:00:00:01\n", 0},
                      InitCase{"allZero", "ethaddr=00:00:00:00:00:00\n", 0, "00:00:00:00:00:00\n", 0},
                      InitCase{"missing", "## Error: \"ethaddr\" not defined\n", 1, "02:00:00:00:00:01\n", 0},
                      InitCase{"cutPair", "ethaddr=02:00:00\n", 0, "02:00:00\n", 0}),
    [](const ::testing::TestParamInfo<InitCase>& info) { return std::string(info.param.name); });

// Return in the input is consumed (and traced); a reset empties and focuses the input and keeps
// the result.
TEST_F(MACOnSimulatedBoard, ReturnIsConsumedAndAResetKeepsTheResult)
{
    ShowMACPage();
    Enter("0011aabbccdd");
    ASSERT_EQ(2, ModelResult(kMACFirstID));
    QZTest::StderrCapture traces;
    Key(0x0D);
    EXPECT_NE(std::string::npos, traces.Stop().find("LMACTestView::OnUnhandledChildKey handling"));
    EXPECT_EQ(mInput.Get(), Focused());
    mRoot->ReleaseFocusAndHover();
    ASSERT_NE(mInput.Get(), Focused());
    const std::size_t writes = mModel->Writes();
    mView->ResetTest();
    Run(1, 400);
    EXPECT_EQ("", std::string(mInput->GetText().GetCString()));
    EXPECT_EQ(mInput.Get(), Focused());
    EXPECT_EQ(2, ModelResult(kMACFirstID));
    EXPECT_EQ(writes, mModel->Writes()) << "a reset writes no result";
}

// The settling wait across the counter's sign change and its wrap: the entry is still programmed
// 300 ms after the last key.
TEST_F(MACOnSimulatedBoard, TheWaitHoldsAcrossTheCountersSignAndWrap)
{
    for (std::uint32_t start : {0x7FFFFF00u, 0xFFFFFF00u})
    {
        SCOPED_TRACE(start);
        StartClockAt(start);
        if (!mView)
            ShowMACPage();
        const std::size_t before = mBoard.ToolCalls("fw_setenv").size();
        mInput->SetText(String());
        Type(start == 0x7FFFFF00u ? "0011aabbccdd" : "0211aabbccdd", 20);
        Run(1, 100);
        EXPECT_EQ(before, mBoard.ToolCalls("fw_setenv").size());
        Run(1, 200);
        EXPECT_EQ(before + 1, mBoard.ToolCalls("fw_setenv").size());
    }
}

} // namespace
