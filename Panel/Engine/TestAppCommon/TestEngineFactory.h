#pragma once
// The registry from test id to the creator of that test's engine: the sequence executer asks it
// for one engine per sequence entry, a view that runs a single test for its own. Start-up code
// registers every id once. Same rules as QZ::LTestFactory (TestFactory.h).

#include "Panel/Engine/TestAppCommon/TestEngine.h"
#include "Panel/Engine/TestAppCommon/TestFactory.h"
#include "QZFramework/ObjectBase/RefCountedObject.h"
#include "QZFramework/ObjectBase/Result.h"
#include "QZFramework/Utilities/Storage/StringT.h"

#include <functional>

namespace QZ {

class LTestEngineFactory : public virtual LRefCountedObject
{
public:
    using String = StringT<char, unsigned short>;
    using Creator = std::function<RCPtr<LTestEngine>()>;

    // A new, empty registry.
    static RCPtr<LTestEngineFactory> Create();

    // 0 when added; 0x80000008 when the id is registered already (the first creator stays,
    // nothing is asserted) or the creator is empty.
    QZRESULT RegisterTestEngine(const String& id, const Creator& creator);
    // A new engine from the id's creator; an empty pointer, with an assertion, for an id that is
    // not registered.
    RCPtr<LTestEngine> CreateTestEngine(const String& id) const;
    // Removes the id when present. Always 0.
    QZRESULT UnregisterTestEngine(const String& id);

private:
    TestIdRegistryT<LTestEngine> mRegistry;
};

} // namespace QZ
