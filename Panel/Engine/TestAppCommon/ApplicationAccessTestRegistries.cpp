// The application access: the test registries part, kept under a lock of its own because engines
// may ask for them from any thread while start-up code or a test replaces them.
#include "Panel/Engine/TestAppCommon/ApplicationAccess.h"

#include "Panel/Engine/TestAppCommon/TestEngineFactory.h"
#include "Panel/Engine/TestAppCommon/TestFactory.h"
#include "QZFramework/Utilities/Threading/Mutex.h"

#include <utility>

namespace QZ {
namespace {

struct TestRegistries
{
    Mutex mMutex;
    RCPtr<LTestFactory> mTestFactoryRCPtr;
    RCPtr<LTestEngineFactory> mTestEngineFactoryRCPtr;
};

// Never destroyed: engines may still ask while static objects go at exit.
TestRegistries& Registries()
{
    static TestRegistries* registries = new TestRegistries();
    return *registries;
}

} // namespace

RCPtr<LTestFactory> ApplicationAccess::GetTestFactory()
{
    ScopedMutexLock lock(&Registries().mMutex);
    return Registries().mTestFactoryRCPtr;
}

RCPtr<LTestEngineFactory> ApplicationAccess::GetTestEngineFactory()
{
    ScopedMutexLock lock(&Registries().mMutex);
    return Registries().mTestEngineFactoryRCPtr;
}

void ApplicationAccess::SetTestFactory(const RCPtr<LTestFactory>& factory)
{
    RCPtr<LTestFactory> previous = factory;
    {
        ScopedMutexLock lock(&Registries().mMutex);
        std::swap(previous, Registries().mTestFactoryRCPtr);
    }
    // The previous registry (and the creators it captured) goes outside the lock.
}

void ApplicationAccess::SetTestEngineFactory(const RCPtr<LTestEngineFactory>& factory)
{
    RCPtr<LTestEngineFactory> previous = factory;
    {
        ScopedMutexLock lock(&Registries().mMutex);
        std::swap(previous, Registries().mTestEngineFactoryRCPtr);
    }
}

} // namespace QZ
