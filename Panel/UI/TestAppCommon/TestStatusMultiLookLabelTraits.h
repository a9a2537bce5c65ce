#pragma once
// How a result label turns a test-module result into one of its looks. A tag type
// selects the translation; QZ::GenericTestStatusLabelTag is the one of the generic result label
// (QZ::LFixedTestStatusMultiLookLabel<QZ::GenericTestStatusLabelTag>, TestStatusMultiLookLabel.h):
//
//   result 0 untested -> look 0, 1 failed -> 1, 2 passed -> 2, 3 testing and 4 inconclusive -> 3;
//   any other result is asserted (this header, line 46) and shows look 0.
//
// So a skin for the generic label gives four looks: untested, failed, passed, and one shared by
// testing and inconclusive.

#include "Panel/Engine/TestAppCommon/TestModule.h"
#include "QZFramework/ObjectBase/Assertion.h"

#include <cstdint>

namespace QZ {

namespace TestStatusMultiLookLabelTraitsTexts {
constexpr const char* kSourcePath = "Panel/UI/TestAppCommon/TestStatusMultiLookLabelTraits";
constexpr int kLineUnknownResult = 46;
} // namespace TestStatusMultiLookLabelTraitsTexts

// The tag of the generic translation; it carries no data.
struct GenericTestStatusLabelTag
{
};

template <class Tag>
struct TestStatusMultiLookLabelTraits;

template <>
struct TestStatusMultiLookLabelTraits<GenericTestStatusLabelTag>
{
    static std::int32_t GetLookIndex(std::int32_t result)
    {
        switch (result)
        {
        case ITestModule::kTestResultUntested:
            return 0;
        case ITestModule::kTestResultFailed:
            return 1;
        case ITestModule::kTestResultPassed:
            return 2;
        case ITestModule::kTestResultTesting:
        case ITestModule::kTestResultInconclusive:
            return 3;
        default:
            LogAssertion(TestStatusMultiLookLabelTraitsTexts::kSourcePath,
                         TestStatusMultiLookLabelTraitsTexts::kLineUnknownResult);
            return 0;
        }
    }
};

} // namespace QZ
