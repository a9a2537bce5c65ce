#pragma once
// The program's two registries from test id to engine creator and to test creator, filled in the
// order the program registers them. Every creator call makes a new object: an engine named after
// its test id, or the test with the parameters fixed for this unit (the hardware tests' creators
// come from QZ::VK20::RegisterHardwareTests, "TID_DUMMY" runs 1000 ms and succeeds).

#include "Panel/Engine/TestAppCommon/TestEngineFactory.h"
#include "Panel/Engine/TestAppCommon/TestFactory.h"

#include <cstddef>

namespace TestRegistries {

constexpr std::size_t kTestIdCount = 14;
// The engine registry's order; the test registry's differs only in "TID_IO_USBB" coming last.
extern const char* const kEngineOrder[kTestIdCount];
extern const char* const kTestOrder[kTestIdCount];

constexpr const char* kDummyTestId = "TID_DUMMY";
constexpr std::int32_t kDummyTestSleepMs = 1000;
constexpr std::int32_t kDummyTestResult = 0;

// A new engine registry with the 14 engine creators.
QZ::RCPtr<QZ::LTestEngineFactory> CreateTestEngineRegistry();
// A new test registry with the 14 test creators.
QZ::RCPtr<QZ::LTestFactory> CreateTestRegistry();

} // namespace TestRegistries
