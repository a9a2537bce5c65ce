/*
 * Checks that RegisterHardwareTests fills a factory so that each hardware test id creates a new
 * instance of its expected class, with the result not-run. It also checks that the creators for
 * the two back USB sockets each look for their own disk path, using the bench's run of the id.
 */
#include "Panel/Engine/VK20Common/HardwareTestCreators.h"

#include "Panel/Engine/VK20Common/BluetoothTest2.h"
#include "Panel/Engine/VK20Common/EthernetTestImpl.h"
#include "Panel/Engine/VK20Common/RAMTest.h"
#include "Panel/Engine/VK20Common/StorageTestMedia.h"
#include "Panel/Engine/VK20Common/USBBTestImpl.h"
#include "Panel/Engine/VK20Common/WiFiCMTest.h"
#include "Panel/Engine/VK20Common/XQ31FanTest.h"

#include "HardwareTestSupport.h"
#include "StderrCapture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using QZ::LThreadedTest;

// True when the test's dynamic type is T or derives from it, so the map can hold one class check
// per id.
template <class T>
bool Is(LThreadedTest* test)
{
    return dynamic_cast<T*>(test) != nullptr;
}

// Every id makes a new test of its class, not yet run, on every call.
TEST(HardwareTestCreatorsTest, EveryIdMakesANewTestOfItsClass)
{
    const std::map<std::string, std::function<bool(LThreadedTest*)>> classes = {
        {"TID_FAN_FULL_SPEED", Is<QZ::LXQ31FanTest>}, {"TID_FAN_LOW_SPEED", Is<QZ::LXQ31FanTest>},
        {"TID_MEDIA_EMMC", Is<QZ::VK20::LStorageTestInternalFlash>},
        {"TID_MEDIA_USB_TOP_1", Is<QZ::VK20::LStorageTestUSB>}, {"TID_MEDIA_USB_BACK_2", Is<QZ::VK20::LStorageTestUSB>},
        {"TID_MEDIA_USB_BACK_3", Is<QZ::VK20::LStorageTestUSB>}, {"TID_MEDIA_SATA", Is<QZ::VK20::LStorageTestSATA>},
        {"TID_MEDIA_EXTERNAL_SD", Is<QZ::VK20::LStorageTestExternalSD>}, {"TID_RAM", Is<QZ::VK20::LRAMTest>},
        {"TID_IO_USBB", Is<QZ::VK20::LUSBBTestImpl>}, {"TID_IO_BLUETOOTH", Is<QZ::VK20::LBluetoothTest2>},
        {"TID_IO_ETHERNET", Is<QZ::VK20::LEthernetTestImpl>}, {"TID_IO_WIFI", Is<QZ::VK20::LWiFiCMTest>}};
    // Equal sizes, together with the throwing at() below, make sure that each id has exactly one
    // class check.
    ASSERT_EQ(QZTest::HardwareTestIds().size(), classes.size());
    QZ::RCPtr<QZ::LTestFactory> factory = QZ::LTestFactory::Create();
    QZ::VK20::RegisterHardwareTests(*factory);
    for (const std::string& id : QZTest::HardwareTestIds()) {
        SCOPED_TRACE(id);
        QZ::RCPtr<LThreadedTest> first = factory->CreateTest(id.c_str());
        QZ::RCPtr<LThreadedTest> second = factory->CreateTest(id.c_str());
        ASSERT_TRUE(first);
        ASSERT_TRUE(second);
        // Two calls must give two distinct objects; a creator that cached and reused its test
        // would fail here.
        EXPECT_NE(first.Get(), second.Get());
        EXPECT_TRUE(classes.at(id)(first.Get()));
        EXPECT_EQ(LThreadedTest::kResultNotRun, first->GetResult());
    }
}

// The two back sockets' creators look for their own disks (hub ports 2 and 1).
TEST(HardwareTestCreatorsTest, BackSocketsLookForTheirOwnDisks)
{
    QZTest::StderrCapture capture;
    // The two disk paths differ only in the hub port: 1.2 for BACK_2 and 1.1 for BACK_3.
    for (const auto& socket : {std::make_pair("TID_MEDIA_USB_BACK_2", "platform-ff500000.usb-usb-0:1.2:1.0-scsi-0:0:0:0"),
             std::make_pair("TID_MEDIA_USB_BACK_3", "platform-ff500000.usb-usb-0:1.1:1.0-scsi-0:0:0:0")}) {
        SCOPED_TRACE(socket.first);
        QZTest::HardwareBench bench;
        bench.board.Write("/sys/devices/platform/usb-mux/state", "internal\n");
        const QZTest::HardwareOutcome outcome = bench.Run(socket.first);
        // The second body line is the disk-path lookup; at() fails the test cleanly if the body is
        // shorter.
        EXPECT_EQ(std::string("Looking for block device with disk path: ") + socket.second, outcome.body.at(1));
    }
}

} // namespace
