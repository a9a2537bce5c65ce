// The memory test view in the window over the parameter model: its RAM and eMMC rows show the size
// of what they test before the status, from creation on and read again at every update; the eMMC's
// size comes from the simulated board's block device, the RAM's is the host's.
#include "Panel/UI/VK20Common/MemoryTestView.h"

#include "Simulation/Board/FakeDeviceCalls.h"
#include "Simulation/Board/SimulatedBoard.h"

#include "AssertionRecorder.h"
#include "../TestAppCommon/SequenceViewFixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <linux/fs.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using QZ::Variant;

constexpr const char* kMemoryTestViewSource = "Panel/UI/VK20Common/MemoryTestView";

// The size text as a function of the byte count: single precision, units of 2^30, rounded up.
TEST(MemorySizeText, TheCountIsRoundedUpInSinglePrecision)
{
    struct Case
    {
        bool known;
        std::uint64_t bytes;
        const char* text;
    };
    const Case cases[] = {
        {true, 1ull << 32, "4 GB"},
        {true, 1900000000ull, "2 GB"},
        {true, (1ull << 31) + 1, "2 GB"},
        {true, 1, "1 GB"},
        {true, 0, "0 GB"},
        {false, 1ull << 32, "UNKNOWN"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(c.text), QZ::MemorySizeText(c.known, c.bytes).GetCString()) << c.bytes;
}

std::string HostRAMText()
{
    const std::uint64_t bytes =
        static_cast<std::uint64_t>(sysconf(_SC_PHYS_PAGES)) * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    return QZ::MemorySizeText(true, bytes).GetCString();
}

class MemoryView : public QZTest::SequenceViewTest<IMemoryTest>
{
public:
    // The eMMC's block device answers its size ioctl with this count.
    void AnswerEMMCSize(std::uint64_t bytes)
    {
        mDevices.AddDevice(mBoard.Path("/dev/mmcblk1")).ioctl = [bytes](unsigned long request, void* argument) {
            if (request != BLKGETSIZE64)
            {
                errno = ENOTTY;
                return -1;
            }
            *static_cast<std::uint64_t*>(argument) = bytes;
            return 0;
        };
    }

    QZSim::SimulatedBoard mBoard;
    QZSim::FakeDeviceCalls mDevices;
};

// The sizes show at creation, with the untested status; an eMMC whose size cannot be read shows
// "UNKNOWN" in its place, asserted.
TEST_F(MemoryView, SizesShowAtCreation)
{
    struct Case
    {
        const char* name;
        std::function<void(MemoryView&)> device;
        std::string emmc;
        bool asserted;
    };
    const Case cases[] = {
        {"4 GiB eMMC", [](MemoryView& v) { v.AnswerEMMCSize(1ull << 32); }, "eMMC 4 GB: UNTESTED", false},
        {"7.3 GiB eMMC", [](MemoryView& v) { v.AnswerEMMCSize(7818182656ull); }, "eMMC 8 GB: UNTESTED", false},
        {"size ioctl refused",
         [](MemoryView& v) {
             v.AnswerEMMCSize(1ull << 32);
             v.mDevices.FailAt(QZSim::FakeDeviceCalls::Step::Ioctl);
         },
         "eMMC UNKNOWN: UNTESTED", true},
    };
    mRegistries.Register("TID_RAM", QZTest::Body({}, QZ::LThreadedTest::kResultSucceeded));
    mRegistries.Register("TID_MEDIA_EMMC", QZTest::Body({}, QZ::LThreadedTest::kResultSucceeded));
    ASSERT_TRUE(ReadSkin({QZTest::SequenceViewSkin(LookName(), ViewName(), Rows())}, QZTest::SequenceViewResources()))
        << SkinError();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.device(*this);
        QZTest::AssertionRecorder asserts;
        const QZ::RCPtr<QZ::LControl> view = Create(ViewName());
        ASSERT_TRUE(view);
        EXPECT_EQ("RAM " + HostRAMText() + ": UNTESTED", view->FindChildByName(QZ::String("ramMultiTestLabel"))->GetText().GetCString());
        EXPECT_EQ(c.emmc, view->FindChildByName(QZ::String("eMMCMultiTestLabel"))->GetText().GetCString());
        EXPECT_EQ(c.asserted, asserts.Fired(kMemoryTestViewSource, 41));
        EXPECT_FALSE(asserts.Fired(kMemoryTestViewSource, 31));
    }
}

// A run: RAM first, then the eMMC; each update reads the size again.
TEST_F(MemoryView, TheRowsRunOneAfterTheOtherAndReadTheSizeAtEachUpdate)
{
    AnswerEMMCSize(1ull << 32);
    auto gate = std::make_shared<QZTest::Gate>();
    mRegistries.Register("TID_RAM", QZTest::GatedBody(gate, QZ::LThreadedTest::kResultSucceeded));
    mRegistries.Register("TID_MEDIA_EMMC", QZTest::Body({"written", "read back"}, QZ::LThreadedTest::kResultFailed));
    ASSERT_TRUE(ShowView()) << SkinError();
    Picture("untested");
    AnswerEMMCSize(1ull << 33);
    Click(Child("startTestButton"));
    ASSERT_TRUE(mModel->DrainUntil([&] { return LabelText("ramMultiTestLabel").find("TESTING") != std::string::npos; }));
    mModel->Settle();
    EXPECT_EQ("eMMC 8 GB: UNTESTED", LabelText("eMMCMultiTestLabel")) << "the reset read the new size";
    Picture("running");
    gate->Open();
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ((std::vector<std::string>{"RAM " + HostRAMText() + ": PASSED", "eMMC 8 GB: FAILED"}), Labels());
    EXPECT_EQ((std::vector<int>{0, 3, 1}), Written(2));
    EXPECT_EQ(QZ::ITestModule::kTestResultFailed, mView->GetTestResult());
    Picture("failed");
    // A reported pass shows the size read at that moment.
    mDevices.FailAt(QZSim::FakeDeviceCalls::Step::Ioctl);
    {
        QZTest::AssertionRecorder asserts;
        mView->SetParamValue(QZ::ParamDescriptor(First() + 2), Variant(std::int8_t(2)), true);
        EXPECT_TRUE(asserts.Fired(kMemoryTestViewSource, 41));
    }
    EXPECT_EQ("eMMC UNKNOWN: PASSED", LabelText("eMMCMultiTestLabel"));
}

} // namespace
