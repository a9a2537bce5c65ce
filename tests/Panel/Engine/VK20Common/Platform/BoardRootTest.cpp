#include "Panel/Engine/VK20Common/Platform/BoardRoot.h"

#include "FixtureDir.h"
#include "StderrCapture.h"

#include <gtest/gtest.h>

using namespace QZ::VK20;

namespace {

struct BoardRootGuard
{
    ~BoardRootGuard() { SetBoardRoot("/"); }
};

} // namespace

TEST(BoardRoot, PathsGoBelowTheSimulatedRootAndBackToSlash)
{
    BoardRootGuard restore;
    EXPECT_EQ(GetBoardRoot(), "/");
    EXPECT_EQ(BoardPath("/sys/class/gpio"), "/sys/class/gpio");

    SetBoardRoot("/tmp/board/");
    EXPECT_EQ(GetBoardRoot(), "/tmp/board");
    EXPECT_EQ(BoardPath("/sys/class/gpio"), "/tmp/board/sys/class/gpio");
    EXPECT_EQ(BoardPath("relative/name"), "relative/name");
    EXPECT_TRUE(IsSimulatedBoard());
    EXPECT_FALSE(IsRealBoard());

    SetBoardRoot("");
    EXPECT_EQ(GetBoardRoot(), "/");
    EXPECT_FALSE(IsSimulatedBoard());
}

// Tests run as root on real machines: off the board and without a simulated board, every call
// that would change the machine must be refused.
TEST(BoardRoot, GuardRefusesHostChangesOffTheBoard)
{
    BoardRootGuard restore;
    ASSERT_FALSE(IsRealBoard()) << "these tests must not run on the unit's board";
    QZTest::StderrCapture err;
    EXPECT_FALSE(MayChangeBoard("mount /dev/sda1"));
    EXPECT_NE(err.Stop().find("Refused off the board: mount /dev/sda1"), std::string::npos);

    QZTest::FixtureDir board;
    SetBoardRoot(board.Path());
    EXPECT_TRUE(MayChangeBoard("mount /dev/sda1"));
}

TEST(BoardRoot, RealBoardIsRecognisedByTheDevicetreeOnlyAtRootSlash)
{
    BoardRootGuard restore;
    // A simulated board whose devicetree names the unit is still a simulated board.
    QZTest::FixtureDir board;
    board.WriteFile("sys/firmware/devicetree/base/compatible", std::string("velmora,xq36\0velmora,vk20\0", 26));
    SetBoardRoot(board.Path());
    EXPECT_FALSE(IsRealBoard());
    EXPECT_TRUE(IsSimulatedBoard());
}

// A root that names the host's own "/" in another spelling is not a simulated board: paths below
// it are the host's files, so changes stay refused.
TEST(BoardRoot, RootThatResolvesToSlashIsTheHost)
{
    BoardRootGuard restore;
    QZTest::FixtureDir dir;
    dir.MakeLink("to-root", "/");
    for (const std::string& root : {std::string("/."), std::string("/tmp/.."), std::string("//"), dir / "to-root",
             dir / "to-root/."}) {
        SetBoardRoot(root);
        EXPECT_FALSE(IsSimulatedBoard()) << root;
        QZTest::StderrCapture err;
        EXPECT_FALSE(MayChangeBoard("USB gadget")) << root;
        EXPECT_NE(err.Stop().find("Refused off the board: USB gadget"), std::string::npos) << root;
    }
    SetBoardRoot(dir.Path());
    EXPECT_TRUE(IsSimulatedBoard());
}
