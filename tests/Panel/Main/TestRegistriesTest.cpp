// The program's two registries: every test id of both orders, an engine named after its id and a
// test of its class on every call, a new object each time.

#include "Panel/Main/TestRegistries.h"

#include "Panel/Engine/TestAppCommon/DummyTest.h"
#include "Panel/Engine/VK20Common/BluetoothTest2.h"
#include "Panel/Engine/VK20Common/EthernetTestImpl.h"
#include "Panel/Engine/VK20Common/RAMTest.h"
#include "Panel/Engine/VK20Common/StorageTestMedia.h"
#include "Panel/Engine/VK20Common/USBBTestImpl.h"
#include "Panel/Engine/VK20Common/WiFiCMTest.h"
#include "Panel/Engine/VK20Common/XQ31FanTest.h"

#include "AssertionRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using QZ::LThreadedTest;

// True only when the test's dynamic type is T or derives from it; one instantiation per class
// fills the map below.
template <class T>
bool Is(LThreadedTest* test)
{
    return dynamic_cast<T*>(test) != nullptr;
}

// The test class of every id.
const std::map<std::string, std::function<bool(LThreadedTest*)>>& Classes()
{
    // Built once on first call; std::map keeps the keys sorted, so they serve directly as the
    // expected sorted set of ids, and several ids share a class (three USB storage ids, two fan
    // ids).
    static const std::map<std::string, std::function<bool(LThreadedTest*)>> classes = {
        {"TID_DUMMY", Is<QZ::LDummyTest>},
        {"TID_RAM", Is<QZ::VK20::LRAMTest>},
        {"TID_MEDIA_EMMC", Is<QZ::VK20::LStorageTestInternalFlash>},
        {"TID_MEDIA_USB_TOP_1", Is<QZ::VK20::LStorageTestUSB>},
        {"TID_MEDIA_USB_BACK_2", Is<QZ::VK20::LStorageTestUSB>},
        {"TID_MEDIA_USB_BACK_3", Is<QZ::VK20::LStorageTestUSB>},
        {"TID_MEDIA_SATA", Is<QZ::VK20::LStorageTestSATA>},
        {"TID_MEDIA_EXTERNAL_SD", Is<QZ::VK20::LStorageTestExternalSD>},
        {"TID_IO_ETHERNET", Is<QZ::VK20::LEthernetTestImpl>},
        {"TID_IO_WIFI", Is<QZ::VK20::LWiFiCMTest>},
        {"TID_IO_BLUETOOTH", Is<QZ::VK20::LBluetoothTest2>},
        {"TID_FAN_FULL_SPEED", Is<QZ::LXQ31FanTest>},
        {"TID_FAN_LOW_SPEED", Is<QZ::LXQ31FanTest>},
        {"TID_IO_USBB", Is<QZ::VK20::LUSBBTestImpl>},
    };
    return classes;
}

// The array reference parameter accepts only arrays of exactly kTestIdCount entries, so an order
// of any other length fails to compile here.
std::vector<std::string> Ids(const char* const (&order)[TestRegistries::kTestIdCount])
{
    return std::vector<std::string>(std::begin(order), std::end(order));
}

TEST(TestRegistriesTest, BothOrdersHoldTheFourteenIdsWithTheUSBBTestInDifferentPlaces)
{
    const std::vector<std::string> engines = Ids(TestRegistries::kEngineOrder);
    const std::vector<std::string> tests = Ids(TestRegistries::kTestOrder);
    // USBB sits at index 11 (the twelfth engine) but comes last among the tests; the rest of the
    // test checks only that both orders hold the same ids.
    EXPECT_EQ(11, std::find(engines.begin(), engines.end(), "TID_IO_USBB") - engines.begin());
    EXPECT_EQ("TID_IO_USBB", tests.back());
    // Comparing each sorted order with the map's unique sorted keys shows every id appears exactly
    // once, with none missing and none extra.
    std::vector<std::string> sortedEngines(engines), sortedTests(tests), known;
    std::sort(sortedEngines.begin(), sortedEngines.end());
    std::sort(sortedTests.begin(), sortedTests.end());
    for (const auto& entry : Classes())
        known.push_back(entry.first);
    EXPECT_EQ(known, sortedEngines);
    EXPECT_EQ(known, sortedTests);
}

TEST(TestRegistriesTest, EveryIdMakesANewEngineNamedAfterIt)
{
    QZ::RCPtr<QZ::LTestEngineFactory> registry = TestRegistries::CreateTestEngineRegistry();
    for (const char* id : TestRegistries::kEngineOrder) {
        SCOPED_TRACE(id);
        QZ::RCPtr<QZ::LTestEngine> first = registry->CreateTestEngine(QZ::String(id));
        QZ::RCPtr<QZ::LTestEngine> second = registry->CreateTestEngine(QZ::String(id));
        ASSERT_TRUE(first && second);
        // Distinct pointers from two calls with the same id show the registry makes a fresh engine
        // on each call rather than reusing one.
        EXPECT_NE(first.Get(), second.Get());
        EXPECT_STREQ(id, first->GetName().GetCString());
    }
    // The recorder is made after the loop, so the single assertion it counts belongs to the
    // unknown id, which also yields a null engine.
    QZTest::AssertionRecorder asserts;
    EXPECT_FALSE(registry->CreateTestEngine(QZ::String("TID_UNKNOWN")));
    EXPECT_EQ(1u, asserts.Count());
}

TEST(TestRegistriesTest, EveryIdMakesANewTestOfItsClassNotYetRun)
{
    QZ::RCPtr<QZ::LTestFactory> registry = TestRegistries::CreateTestRegistry();
    for (const char* id : TestRegistries::kTestOrder) {
        SCOPED_TRACE(id);
        QZ::RCPtr<LThreadedTest> first = registry->CreateTest(QZ::String(id));
        QZ::RCPtr<LThreadedTest> second = registry->CreateTest(QZ::String(id));
        ASSERT_TRUE(first && second);
        EXPECT_NE(first.Get(), second.Get());
        // at() throws for an id with no entry in the map, so an id in kTestOrder lacking an
        // expected class fails here as well.
        EXPECT_TRUE(Classes().at(id)(first.Get()));
        EXPECT_EQ(LThreadedTest::kResultNotRun, first->GetResult());
    }
}

TEST(TestRegistriesTest, TheDummyTestSucceeds)
{
    QZ::RCPtr<LThreadedTest> test = TestRegistries::CreateTestRegistry()->CreateTest(QZ::String("TID_DUMMY"));
    ASSERT_TRUE(test);
    // Runs the dummy test straight away, on this thread, and expects a result of 0.
    EXPECT_EQ(0, test->RunTest());
}

} // namespace
