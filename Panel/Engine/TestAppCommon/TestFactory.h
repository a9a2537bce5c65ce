#pragma once
// The registry from test id ("TID_RAM", "TID_IO_WIFI", ...) to the creator of that test's threaded
// test object. Start-up code registers every id once; afterwards the test engines ask it for a
// fresh test on every start. QZ::LTestEngineFactory (TestEngineFactory.h) is its twin for engines.
//
// No lock: registration happens on the message thread before any engine exists, afterwards the
// map is only read (every create call comes from the message thread).

#include "Panel/Engine/TestAppCommon/ThreadedTest.h"
#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/RefCountedObject.h"
#include "QZFramework/ObjectBase/Result.h"
#include "QZFramework/Utilities/Storage/StringT.h"

#include <cstring>
#include <functional>
#include <map>

namespace QZ {

// Orders test ids by their bytes (case-sensitive); two ids that share one buffer are equal at once.
struct TestIdLess
{
    bool operator()(const StringT<char, unsigned short>& a, const StringT<char, unsigned short>& b) const
    {
        return a.GetCString() != b.GetCString() && std::strcmp(a.GetCString(), b.GetCString()) < 0;
    }
};

// The map both registries keep: id to creator, the registry's own copies of both.
template <class Product>
class TestIdRegistryT
{
public:
    using String = StringT<char, unsigned short>;
    using Creator = std::function<RCPtr<Product>()>;

    // 0 when added; 0x80000008 when the id is registered already (the first creator stays) or
    // the creator is empty.
    QZRESULT Register(const String& id, const Creator& creator)
    {
        if (!creator)
            return kResultFailed;
        return mCreators.emplace(id, creator).second ? kResultOk : kResultFailed;
    }
    // The creator's product; empty, with the registry's assertion, for an id that is not
    // registered.
    RCPtr<Product> Create(const String& id, const char* sourcePath, int line) const
    {
        const auto entry = mCreators.find(id);
        if (entry == mCreators.end()) {
            LogAssertion(sourcePath, line);
            return RCPtr<Product>();
        }
        return entry->second();
    }
    void Unregister(const String& id) { mCreators.erase(id); }

private:
    std::map<String, Creator, TestIdLess> mCreators;
};

class LTestFactory : public virtual LRefCountedObject
{
public:
    using String = StringT<char, unsigned short>;
    using Creator = std::function<RCPtr<LThreadedTest>()>;

    // A new, empty registry.
    static RCPtr<LTestFactory> Create();

    // 0 when added; 0x80000008 when the id is registered already (the first creator stays,
    // nothing is asserted) or the creator is empty.
    QZRESULT RegisterTest(const String& id, const Creator& creator);
    // A new test from the id's creator; an empty pointer, with an assertion, for an id that is
    // not registered.
    RCPtr<LThreadedTest> CreateTest(const String& id) const;
    // Removes the id when present. Always 0.
    QZRESULT UnregisterTest(const String& id);

private:
    TestIdRegistryT<LThreadedTest> mRegistry;
};

} // namespace QZ
