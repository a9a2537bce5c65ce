#pragma once
// A test's own board: a fixture folder that the board services use as their root, a fake command
// launcher and fake device calls, all undone when the fixture goes. Tests write exactly the board
// files they need.

#include "Panel/Engine/VK20Common/Platform/BoardRoot.h"
#include "Simulation/Board/FakeCommandLauncher.h"
#include "Simulation/Board/FakeDeviceCalls.h"

#include "FixtureDir.h"

#include <string>

namespace QZTest {

class BoardFixture
{
public:
    BoardFixture() { QZ::VK20::SetBoardRoot(mDir.Path()); }
    ~BoardFixture() { QZ::VK20::SetBoardRoot("/"); }

    // Writes a board file ("/sys/...").
    void Write(const std::string& boardPath, const std::string& content) const
    {
        mDir.WriteFile(boardPath.substr(1), content);
    }
    std::string Read(const std::string& boardPath) const { return mDir.ReadFile(boardPath.substr(1)); }
    bool Exists(const std::string& boardPath) const { return mDir.Exists(boardPath.substr(1)); }
    // A link at a board path to another board path.
    void Link(const std::string& boardPath, const std::string& targetBoardPath) const
    {
        mDir.MakeLink(boardPath.substr(1), mDir / targetBoardPath.substr(1));
    }
    void MakeDir(const std::string& boardPath) const { mDir.MakeDir(boardPath.substr(1)); }
    // The host path of a board path.
    std::string Host(const std::string& boardPath) const { return mDir / boardPath.substr(1); }

    QZSim::FakeCommandLauncher commands;
    QZSim::FakeDeviceCalls devices;

private:
    FixtureDir mDir;
};

} // namespace QZTest
