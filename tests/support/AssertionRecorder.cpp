/*
 * Sets a static callback as the framework's assertion hook, with this recorder as its context, for
 * as long as the recorder lives. The callback appends each reported path and line under a mutex,
 * so assertions fired on any thread are kept. The queries copy, count or search that list under
 * the same lock.
 */
#include "AssertionRecorder.h"

#include "QZFramework/ObjectBase/Assertion.h"

#include <algorithm>

namespace QZTest {

AssertionRecorder::AssertionRecorder() { QZ::SetAssertionHook(&AssertionRecorder::OnAssertion, this); }

// Clears whatever hook is installed, not only this recorder's, which is why only one recorder may
// live at a time.
AssertionRecorder::~AssertionRecorder() { QZ::SetAssertionHook(nullptr, nullptr); }

void AssertionRecorder::OnAssertion(void* context, const char* path, int line)
{
    auto* self = static_cast<AssertionRecorder*>(context);
    std::lock_guard<std::mutex> guard(self->mLock);
    // A null path is stored as an empty string, so the record can still be compared and described.
    self->mRecords.push_back({path != nullptr ? path : "", line});
}

std::vector<AssertionRecorder::Record> AssertionRecorder::Records() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return mRecords;
}

size_t AssertionRecorder::Count() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return mRecords.size();
}

bool AssertionRecorder::Fired(const std::string& path, int line) const
{
    std::lock_guard<std::mutex> guard(mLock);
    // Matches only when both the path and the line are equal to what the assertion reported.
    return std::find(mRecords.begin(), mRecords.end(), Record{path, line}) != mRecords.end();
}

void AssertionRecorder::Clear()
{
    std::lock_guard<std::mutex> guard(mLock);
    mRecords.clear();
}

std::string Describe(const std::vector<AssertionRecorder::Record>& records)
{
    std::string text;
    for (const auto& r : records)
        text += r.path + ":" + std::to_string(r.line) + "\n";
    // An empty list gives "(no assertions)", so a failure message never ends blank.
    return text.empty() ? "(no assertions)" : text;
}

} // namespace QZTest
