// The application access: the root-module engine that start-up or a test stores.
#include "Panel/Engine/TestAppCommon/ApplicationAccess.h"

#include "Panel/Engine/TestAppCommon/RootModuleEngine.h"
#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/Utilities/Threading/Mutex.h"

namespace QZ {

namespace {

// Where the application frame reports a missing application object.
constexpr const char* kApplicationSourcePath = "QZFramework/Application/ApplicationBaseJuce";
constexpr int kLineNoApplication = 723;

struct StoredRootModuleEngine
{
    Mutex mutex;
    RCPtr<LRootModuleEngine> engine;
};

// Never destroyed: clients released during exit may still ask.
StoredRootModuleEngine& ApplicationAccessRootModuleEngineStored()
{
    static StoredRootModuleEngine* const stored = new StoredRootModuleEngine();
    return *stored;
}

} // namespace

RCPtr<LRootModuleEngine> ApplicationAccess::GetRootModuleEngine()
{
    RCPtr<LRootModuleEngine> engine;
    {
        StoredRootModuleEngine& stored = ApplicationAccessRootModuleEngineStored();
        ScopedMutexLock lock(&stored.mutex);
        engine = stored.engine;
    }
    if (!engine)
        LogAssertion(kApplicationSourcePath, kLineNoApplication);
    return engine;
}

void ApplicationAccess::SetRootModuleEngine(const RCPtr<LRootModuleEngine>& engine)
{
    StoredRootModuleEngine& stored = ApplicationAccessRootModuleEngineStored();
    RCPtr<LRootModuleEngine> previous;
    {
        ScopedMutexLock lock(&stored.mutex);
        previous = stored.engine;
        stored.engine = engine;
    }
    // The previous engine is released here, outside the lock: its shutdown may take a while.
}

} // namespace QZ
