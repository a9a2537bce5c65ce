#pragma once
// QZ::TestEntry: a test-sequence view's entry for one row of its sequence table: where the row's
// result and log live among the view's parameters, the engine that runs its test and the controls
// that show it. QZ::TestEntryArrayT holds the entries in table order and finds them by engine
// name, control or parameter offset (each lookup copies the first match out and answers whether
// there was one).

#include "Panel/Engine/TestAppCommon/TestEngine.h"
#include "Panel/UI/TestAppCommon/TestStatusMultiLookLabel.h"
#include "QZFramework/Controls/Button.h"
#include "QZFramework/Utilities/Storage/QZArray.h"

#include <cstdint>

namespace QZ {

struct TestEntry
{
    std::int32_t mResultParamOffset = 0;
    std::int32_t mLogParamOffset = 0;
    RCPtr<LTestEngine> mTestEngineRCPtr;
    RCPtr<LTestStatusMultiLookLabel> mStatusLabelRCPtr;
    RCPtr<LButton> mButtonRCPtr; // empty when the row has no button
};

template <class T>
class TestEntryArrayT : public Array<T>
{
public:
    bool FindByTestName(const StringT<char, unsigned short>& name, T& out) const
    {
        return Find([&](const T& e) { return e.mTestEngineRCPtr && e.mTestEngineRCPtr->GetName() == name; }, out);
    }
    bool FindByButton(const LControl* control, T& out) const
    {
        return Find([&](const T& e) { return e.mButtonRCPtr && e.mButtonRCPtr.Get() == control; }, out);
    }
    bool FindByStatusLabel(const LControl* control, T& out) const
    {
        return Find([&](const T& e) { return e.mStatusLabelRCPtr && e.mStatusLabelRCPtr.Get() == control; }, out);
    }
    bool FindByResultParam(std::int32_t offset, T& out) const
    {
        return Find([&](const T& e) { return e.mResultParamOffset == offset; }, out);
    }
    bool FindByLogParam(std::int32_t offset, T& out) const
    {
        return Find([&](const T& e) { return e.mLogParamOffset == offset; }, out);
    }

private:
    template <class Match>
    bool Find(Match match, T& out) const
    {
        for (std::uint32_t i = 0; i < this->GetCount(); ++i)
            if (match(this->GetAt(i)))
            {
                out = this->GetAt(i);
                return true;
            }
        return false;
    }
};

extern template class Array<TestEntry>;
extern template class TestEntryArrayT<TestEntry>;

} // namespace QZ
