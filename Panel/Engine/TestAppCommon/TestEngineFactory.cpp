/*
 * Registers and creates test engines by delegating to the shared registry template. It supplies
 * this file's source path and its own not-registered constant for the assertion.
 * UnregisterTestEngine returns success whether or not the id was present.
 */
#include "Panel/Engine/TestAppCommon/TestEngineFactory.h"

namespace QZ {
namespace {

constexpr const char* kTestEngineFactorySourcePath = "Panel/Engine/TestAppCommon/TestEngineFactory";
constexpr int kTestEngineFactoryLineNotRegistered = 40;

} // namespace

RCPtr<LTestEngineFactory> LTestEngineFactory::Create()
{
    return RCPtr<LTestEngineFactory>(new LTestEngineFactory());
}

QZRESULT LTestEngineFactory::RegisterTestEngine(const String& id, const Creator& creator)
{
    return mRegistry.Register(id, creator);
}

RCPtr<LTestEngine> LTestEngineFactory::CreateTestEngine(const String& id) const
{
    return mRegistry.Create(id, kTestEngineFactorySourcePath, kTestEngineFactoryLineNotRegistered);
}

QZRESULT LTestEngineFactory::UnregisterTestEngine(const String& id)
{
    mRegistry.Unregister(id);
    return kResultOk;
}

} // namespace QZ
