/*
 * Builds the program's two id-keyed registries: the engine registry gets one creator per id of
 * kEngineOrder, each making an engine named after its id, and the test registry gets one creator
 * per id of kTestOrder, each passing its call to a separate creator registry that holds the dummy
 * test and the hardware tests.
 */
#include "Panel/Main/TestRegistries.h"

#include "Panel/Engine/TestAppCommon/DummyTest.h"
#include "Panel/Engine/VK20Common/HardwareTestCreators.h"

namespace TestRegistries {

const char* const kEngineOrder[kTestIdCount] = {
    "TID_DUMMY", "TID_RAM", "TID_MEDIA_EMMC", "TID_MEDIA_USB_TOP_1", "TID_MEDIA_USB_BACK_2",
    "TID_MEDIA_USB_BACK_3", "TID_MEDIA_SATA", "TID_MEDIA_EXTERNAL_SD", "TID_IO_ETHERNET", "TID_IO_WIFI",
    "TID_IO_BLUETOOTH", "TID_IO_USBB", "TID_FAN_FULL_SPEED", "TID_FAN_LOW_SPEED",
};

const char* const kTestOrder[kTestIdCount] = {
    "TID_DUMMY", "TID_RAM", "TID_MEDIA_EMMC", "TID_MEDIA_USB_TOP_1", "TID_MEDIA_USB_BACK_2",
    "TID_MEDIA_USB_BACK_3", "TID_MEDIA_SATA", "TID_MEDIA_EXTERNAL_SD", "TID_IO_ETHERNET", "TID_IO_WIFI",
    "TID_IO_BLUETOOTH", "TID_FAN_FULL_SPEED", "TID_FAN_LOW_SPEED", "TID_IO_USBB",
};

QZ::RCPtr<QZ::LTestEngineFactory> CreateTestEngineRegistry()
{
    QZ::RCPtr<QZ::LTestEngineFactory> registry = QZ::LTestEngineFactory::Create();
    for (const char* id : kEngineOrder) {
        // Captured by value, so each creator keeps its own id after the loop moves on.
        const QZ::String testId(id);
        // A refused registration leaves the first one in place.
        registry->RegisterTestEngine(testId, [testId] { return QZ::RCPtr<QZ::LTestEngine>(new QZ::LTestEngine(testId)); });
    }
    return registry;
}

QZ::RCPtr<QZ::LTestFactory> CreateTestRegistry()
{
    // The creators come from the hardware tests' own table; they are registered here in the
    // program's order, each handing its call on to that table.
    QZ::RCPtr<QZ::LTestFactory> creators = QZ::LTestFactory::Create();
    creators->RegisterTest(kDummyTestId, [] {
        // LDummyTest's pointer is rewrapped as an LThreadedTest pointer.
        return QZ::RCPtr<QZ::LThreadedTest>(QZ::LDummyTest::Create(kDummyTestSleepMs, kDummyTestResult).Get());
    });
    QZ::VK20::RegisterHardwareTests(*creators);

    QZ::RCPtr<QZ::LTestFactory> registry = QZ::LTestFactory::Create();
    for (const char* id : kTestOrder) {
        const QZ::String testId(id);
        // Each lambda holds its own RCPtr to creators, the only place that registry is kept once
        // this returns.
        registry->RegisterTest(testId, [creators, testId] { return creators->CreateTest(testId); });
    }
    return registry;
}

} // namespace TestRegistries
