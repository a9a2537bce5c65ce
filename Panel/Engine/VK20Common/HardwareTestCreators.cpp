/*
 * Registers one creator per hardware test id with the test factory. Each creator builds a fresh
 * test with the parameters fixed here and returns it as RCPtr<LThreadedTest>. Tests made through a
 * Create function pass through AsTest; the others are constructed directly.
 */
#include "Panel/Engine/VK20Common/HardwareTestCreators.h"

#include "Panel/Engine/VK20Common/BluetoothTest2.h"
#include "Panel/Engine/VK20Common/EthernetTestImpl.h"
#include "Panel/Engine/VK20Common/RAMTest.h"
#include "Panel/Engine/VK20Common/StorageTestMedia.h"
#include "Panel/Engine/VK20Common/USBBTestImpl.h"
#include "Panel/Engine/VK20Common/WiFiCMTest.h"
#include "Panel/Engine/VK20Common/XQ31FanTest.h"

namespace QZ {
namespace VK20 {
namespace {

// Rewraps the raw pointer of a derived test in an RCPtr of the base test type that the creators
// return.
template <class T>
RCPtr<LThreadedTest> AsTest(const RCPtr<T>& test)
{
    return RCPtr<LThreadedTest>(test.Get());
}

} // namespace

void RegisterHardwareTests(LTestFactory& factory)
{
    // The four numbers are passed to Create unchanged; the full-speed and low-speed ids differ
    // only in them.
    factory.RegisterTest("TID_FAN_FULL_SPEED", [] { return AsTest(LXQ31FanTest::Create(100, 3980, 10000, 15)); });
    factory.RegisterTest("TID_FAN_LOW_SPEED", [] { return AsTest(LXQ31FanTest::Create(30, 894, 1610, 5)); });
    factory.RegisterTest("TID_MEDIA_EMMC", [] { return AsTest(LStorageTestInternalFlash::Create()); });
    struct UsbSocket
    {
        const char* id;
        const char* diskPath;
    };
    // Each USB socket id gets its own storage test for the disk path paired with it.
    for (const UsbSocket& socket : {UsbSocket{"TID_MEDIA_USB_TOP_1", "platform-ff500000.usb-usb-0:1.5:1.0-scsi-0:0:0:0"},
             UsbSocket{"TID_MEDIA_USB_BACK_2", "platform-ff500000.usb-usb-0:1.2:1.0-scsi-0:0:0:0"},
             UsbSocket{"TID_MEDIA_USB_BACK_3", "platform-ff500000.usb-usb-0:1.1:1.0-scsi-0:0:0:0"}}) {
        // Copied into a String captured by value, so each creator keeps its path after this loop's
        // temporary list is gone.
        const String diskPath(socket.diskPath);
        factory.RegisterTest(socket.id, [diskPath] { return AsTest(LStorageTestUSB::Create(diskPath)); });
    }
    factory.RegisterTest("TID_MEDIA_SATA", [] { return AsTest(LStorageTestSATA::Create()); });
    factory.RegisterTest("TID_MEDIA_EXTERNAL_SD", [] { return AsTest(LStorageTestExternalSD::Create()); });
    factory.RegisterTest("TID_RAM", [] { return AsTest(LRAMTest::Create()); });
    factory.RegisterTest("TID_IO_USBB", [] {
        // Two port status requirements, each USB3Connection, are built anew on every call and
        // handed with 1 to the test's constructor.
        Array<LUSBBTestImpl::PortStatusRequirement> requirements;
        requirements.Add({0, LUSBBTestImpl::USB3Connection});
        requirements.Add({4, LUSBBTestImpl::USB3Connection});
        return RCPtr<LThreadedTest>(new LUSBBTestImpl(requirements, 1));
    });
    factory.RegisterTest("TID_IO_BLUETOOTH", [] { return RCPtr<LThreadedTest>(new LBluetoothTest2()); });
    factory.RegisterTest("TID_IO_ETHERNET", [] { return RCPtr<LThreadedTest>(new LEthernetTestImpl()); });
    factory.RegisterTest("TID_IO_WIFI", [] { return RCPtr<LThreadedTest>(new LWiFiCMTest()); });
}

} // namespace VK20
} // namespace QZ
