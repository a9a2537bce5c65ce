#pragma once
// The conditions in which the program makes its main control, for the tests that make whole trees
// of the program's views: the simulated board the pages read from (there before the first page and
// after the last; its eMMC answers a size of 4 GiB), the simulated unit and the parameter model
// (UnitViewFixture.h), the look names and both test registries as start-up leaves them.

#include "Panel/Main/LookRegistry.h"
#include "Panel/Main/TestRegistries.h"

#include "Panel/Engine/TestAppCommon/ApplicationAccess.h"
#include "Simulation/Board/FakeDeviceCalls.h"
#include "Simulation/Board/SimulatedBoard.h"

#include "../UI/TestAppCommon/UnitViewFixture.h"
#include "StderrCapture.h"

#include <cerrno>
#include <cstdint>
#include <linux/fs.h>
#include <string>

namespace QZTest {

class ProgramBoardHolder
{
protected:
    ProgramBoardHolder()
    {
        mDevices.AddDevice(mBoard.Path("/dev/mmcblk1")).ioctl = [](unsigned long request, void* argument) {
            if (request != BLKGETSIZE64) {
                errno = ENOTTY;
                return -1;
            }
            *static_cast<std::uint64_t*>(argument) = std::uint64_t(1) << 32;
            return 0;
        };
    }

    QZSim::SimulatedBoard mBoard;
    QZSim::FakeDeviceCalls mDevices;
};

class ProgramTreeTest : protected ProgramBoardHolder, public UnitViewTest
{
protected:
    explicit ProgramTreeTest(int width = 640, int height = 400)
        : UnitViewTest(width, height)
    {
        ::LookRegistry::RegisterLooks(*mFactory);
        QZ::ApplicationAccess::SetTestEngineFactory(::TestRegistries::CreateTestEngineRegistry());
        QZ::ApplicationAccess::SetTestFactory(::TestRegistries::CreateTestRegistry());
    }
    ~ProgramTreeTest() override
    {
        QZ::ApplicationAccess::SetTestEngineFactory(QZ::RCPtr<QZ::LTestEngineFactory>());
        QZ::ApplicationAccess::SetTestFactory(QZ::RCPtr<QZ::LTestFactory>());
    }

    // Makes the main control as the program does once start-up is done, lets the model settle and
    // keeps its picture; what the making wrote to standard error (empty when it failed).
    std::string MakeMainControl()
    {
        StderrCapture capture;
        const bool made = mRoot->SetRootControlByName(QZ::String("mainControl")) == 0;
        const std::string trace = capture.Stop();
        mMain = QZ::RCPtr<QZ::LMainControl>(dynamic_cast<QZ::LMainControl*>(RootControl()));
        EXPECT_TRUE(made && mMain) << trace;
        if (!made || !mMain)
            return std::string();
        mTops.push_back(QZ::RCPtr<QZ::LControl>(mMain.Get()));
        mModel->Settle();
        Picture("main control");
        return trace;
    }
};

} // namespace QZTest
