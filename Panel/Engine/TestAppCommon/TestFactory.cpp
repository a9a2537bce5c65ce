/*
 * Delegates test registration, creation and removal to the shared registry template. It passes
 * this file's path and its not-registered constant, so a missing id is asserted under this
 * factory's name. Removing an unknown id still returns success.
 */
#include "Panel/Engine/TestAppCommon/TestFactory.h"

namespace QZ {
namespace {

constexpr const char* kTestFactorySourcePath = "Panel/Engine/TestAppCommon/TestFactory";
constexpr int kTestFactoryLineNotRegistered = 43;

} // namespace

RCPtr<LTestFactory> LTestFactory::Create()
{
    return RCPtr<LTestFactory>(new LTestFactory());
}

QZRESULT LTestFactory::RegisterTest(const String& id, const Creator& creator)
{
    return mRegistry.Register(id, creator);
}

RCPtr<LThreadedTest> LTestFactory::CreateTest(const String& id) const
{
    return mRegistry.Create(id, kTestFactorySourcePath, kTestFactoryLineNotRegistered);
}

QZRESULT LTestFactory::UnregisterTest(const String& id)
{
    mRegistry.Unregister(id);
    return kResultOk;
}

} // namespace QZ
