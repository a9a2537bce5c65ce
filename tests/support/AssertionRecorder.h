#pragma once
// Records every framework assertion (QZ::LogAssertion) fired while it lives, so that a test can
// check which assertion fired: EXPECT_TRUE(asserts.Fired("QZFramework/ObjectBase/RefCountedObject", 251)).
// Thread-safe; one recorder at a time.

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace QZTest {

class AssertionRecorder
{
public:
    struct Record
    {
        std::string path;
        int line;
        bool operator==(const Record& other) const { return path == other.path && line == other.line; }
    };

    AssertionRecorder();
    ~AssertionRecorder();
    AssertionRecorder(const AssertionRecorder&) = delete;
    AssertionRecorder& operator=(const AssertionRecorder&) = delete;

    std::vector<Record> Records() const;
    size_t Count() const;
    bool Fired(const std::string& path, int line) const;
    void Clear();

private:
    static void OnAssertion(void* context, const char* path, int line);

    mutable std::mutex mLock;
    std::vector<Record> mRecords;
};

// "path:line" lines, for readable failure messages.
std::string Describe(const std::vector<AssertionRecorder::Record>& records);

} // namespace QZTest
