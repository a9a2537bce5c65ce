#pragma once
// Counted objects for tests of code that holds shared objects: each probe has a name, reports its
// reference count, and writes "release <name>" before every release and "delete <name>" when it
// is destroyed into a journal shared by the probes of one test, so a test checks which references
// were given back, how often and in which order. An optional hook runs at each release, to look at
// the holder at that moment. Probes are made with new and held by counted pointers.

#include "QZFramework/ObjectBase/RefCountedObject.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace QZTest {

// The ordered record of what happened to the probes of one test. Thread-safe.
class ProbeJournal
{
public:
    void Add(std::string entry)
    {
        std::lock_guard<std::mutex> lock(mLock);
        mEntries.push_back(std::move(entry));
    }
    std::vector<std::string> Entries() const
    {
        std::lock_guard<std::mutex> lock(mLock);
        return mEntries;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(mLock);
        mEntries.clear();
    }

private:
    mutable std::mutex mLock;
    std::vector<std::string> mEntries;
};

class CountedProbe : public virtual QZ::LRefCountedObject
{
public:
    explicit CountedProbe(std::string name, ProbeJournal* journal = nullptr)
        : mName(std::move(name))
        , mJournal(journal)
    {
    }
    ~CountedProbe() override
    {
        if (mJournal != nullptr)
            mJournal->Add("delete " + mName);
    }

    std::int32_t Release() override
    {
        if (mJournal != nullptr)
            mJournal->Add("release " + mName);
        if (mOnRelease)
            mOnRelease(*this);
        return QZ::LRefCountedObject::Release();
    }

    // A new probe named after this one with a "'" added, in the same journal.
    QZ::RCPtr<QZ::LRefCountedObject> CreateCopy() const override
    {
        return QZ::RCPtr<QZ::LRefCountedObject>(new CountedProbe(mName + "'", mJournal));
    }

    const std::string& Name() const { return mName; }
    std::int32_t Count() const { return RefCount.Get(); }

    // Runs at the start of every release, before the count drops.
    void OnRelease(std::function<void(const CountedProbe&)> hook) { mOnRelease = std::move(hook); }

private:
    std::string mName;
    ProbeJournal* mJournal;
    std::function<void(const CountedProbe&)> mOnRelease;
};

// Four probes "A" to "D" sharing one journal, each held once by the test.
struct FourProbes
{
    ProbeJournal journal;
    QZ::RCPtr<CountedProbe> a{new CountedProbe("A", &journal)};
    QZ::RCPtr<CountedProbe> b{new CountedProbe("B", &journal)};
    QZ::RCPtr<CountedProbe> c{new CountedProbe("C", &journal)};
    QZ::RCPtr<CountedProbe> d{new CountedProbe("D", &journal)};

    std::vector<int> Counts() const { return {a->Count(), b->Count(), c->Count(), d->Count()}; }
};

// An array of probes filled by Append, in order.
template <class Array>
Array ArrayOf(std::initializer_list<QZ::RCPtr<CountedProbe>> elements)
{
    Array array;
    for (const QZ::RCPtr<CountedProbe>& element : elements)
        array.Append(element);
    return array;
}

// The names of an array's probes in index order, "null" for an empty element.
template <class Array>
std::vector<std::string> NamesOf(const Array& array)
{
    std::vector<std::string> names;
    for (std::uint32_t i = 0; i < array.GetCount(); ++i)
        names.push_back(array.GetAt(i) ? array.GetAt(i)->Name() : "null");
    return names;
}

} // namespace QZTest
