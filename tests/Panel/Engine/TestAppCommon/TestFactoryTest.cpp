// The two registries (tests and engines) share their rules; each case runs against both.
#include "Panel/Engine/TestAppCommon/TestFactory.h"

#include "Panel/Engine/TestAppCommon/TestEngineFactory.h"

#include "AssertionRecorder.h"
#include "tests/Panel/Engine/TestAppCommon/TestEngineSupport.h"

#include <gtest/gtest.h>

namespace {

using QZ::RCPtr;
using QZTest::String;

// Uniform access to either registry; each creator builds a product that carries its tag.
template <class Registry>
struct RegistryAccess;

// Test registry: the product is a ScriptedTest whose body returns the tag.
template <>
struct RegistryAccess<QZ::LTestFactory>
{
    static constexpr const char* kSource = "Panel/Engine/TestAppCommon/TestFactory";
    // The source and number that Fired expects when a lookup misses in this registry.
    static constexpr int kLine = 43;
    using Product = QZ::LThreadedTest;
    static RCPtr<Product> Make(int tag)
    {
        return RCPtr<Product>(QZTest::MakeScripted([tag](QZTest::ScriptedTest&) { return tag; }));
    }
    // The tag is what the body returns.
    static int TagOf(const RCPtr<Product>& product)
    {
        // The cast holds because every creator registered in these tests is built by Make, which
        // makes a ScriptedTest.
        auto* test = static_cast<QZTest::ScriptedTest*>(product.Get());
        // Calls the body directly on this thread to read the tag back, without starting a worker.
        return test->mBody(*test);
    }
    static QZ::QZRESULT Register(QZ::LTestFactory& r, const char* id, int tag)
    {
        return r.RegisterTest(String(id), [tag] { return Make(tag); });
    }
    static RCPtr<Product> Create(QZ::LTestFactory& r, const char* id) { return r.CreateTest(String(id)); }
    static QZ::QZRESULT Unregister(QZ::LTestFactory& r, const char* id) { return r.UnregisterTest(String(id)); }
};

template <>
struct RegistryAccess<QZ::LTestEngineFactory>
{
    // Engine registry: the tag is carried in the engine's name, so tag 12 gives "TID_12".
    static constexpr const char* kSource = "Panel/Engine/TestAppCommon/TestEngineFactory";
    static constexpr int kLine = 40;
    using Product = QZ::LTestEngine;
    // The tag travels in the engine's name.
    static RCPtr<Product> Make(int tag) { return RCPtr<Product>(new Product(String::Format("TID_%d", tag))); }
    // Skips the four characters of "TID_" and parses the rest, so "TID_12" gives 12.
    static int TagOf(const RCPtr<Product>& product) { return std::atoi(product->GetName().GetCString() + 4); }
    static QZ::QZRESULT Register(QZ::LTestEngineFactory& r, const char* id, int tag)
    {
        return r.RegisterTestEngine(String(id), [tag] { return Make(tag); });
    }
    static RCPtr<Product> Create(QZ::LTestEngineFactory& r, const char* id) { return r.CreateTestEngine(String(id)); }
    static QZ::QZRESULT Unregister(QZ::LTestEngineFactory& r, const char* id)
    {
        return r.UnregisterTestEngine(String(id));
    }
};

template <class Registry>
class RegistryTest : public ::testing::Test
{
protected:
    using Access = RegistryAccess<Registry>;
    // Each test gets its own registry, apart from the application's.
    RCPtr<Registry> registry = Registry::Create();
};

using Registries = ::testing::Types<QZ::LTestFactory, QZ::LTestEngineFactory>;
// Every TYPED_TEST below runs once for each registry type.
TYPED_TEST_SUITE(RegistryTest, Registries);

TYPED_TEST(RegistryTest, ADuplicateRegistrationKeepsTheFirstCreator)
{
    using Access = typename TestFixture::Access;
    QZTest::AssertionRecorder asserts;
    EXPECT_EQ(QZ::kResultOk, Access::Register(*this->registry, "TID_RAM", 1));
    // The second registration fails and leaves creator 1 in place, as the tag check below shows.
    EXPECT_EQ(QZ::kResultFailed, Access::Register(*this->registry, "TID_RAM", 2));
    EXPECT_EQ(0u, asserts.Count()) << "a duplicate is refused quietly";

    auto first = Access::Create(*this->registry, "TID_RAM");
    auto second = Access::Create(*this->registry, "TID_RAM");
    ASSERT_NE(nullptr, first.Get());
    ASSERT_NE(nullptr, second.Get());
    EXPECT_EQ(1, Access::TagOf(first));
    EXPECT_NE(first.Get(), second.Get()) << "every create call builds a new object";
}

TYPED_TEST(RegistryTest, IdsMatchExactlyByTheirBytes)
{
    using Access = typename TestFixture::Access;
    Access::Register(*this->registry, "TID_RAM", 1);
    // A lower-case copy, a trailing space, a truncation and an empty id all miss, each with the
    // lookup assertion.
    for (const char* id : {"tid_ram", "TID_RAM ", "TID_RA", ""}) {
        SCOPED_TRACE(id);
        QZTest::AssertionRecorder asserts;
        EXPECT_EQ(nullptr, Access::Create(*this->registry, id).Get());
        EXPECT_TRUE(asserts.Fired(Access::kSource, Access::kLine)) << QZTest::Describe(asserts.Records());
    }
}

TYPED_TEST(RegistryTest, UnregisteringRemovesPresentIdsAndAcceptsAbsentOnes)
{
    using Access = typename TestFixture::Access;
    Access::Register(*this->registry, "TID_FAN_FULL_SPEED", 1);
    Access::Register(*this->registry, "TID_FAN_LOW_SPEED", 2);
    // An id that was never registered unregisters with kResultOk.
    EXPECT_EQ(QZ::kResultOk, Access::Unregister(*this->registry, "TID_NOT_THERE"));
    EXPECT_EQ(QZ::kResultOk, Access::Unregister(*this->registry, "TID_FAN_FULL_SPEED"));
    QZTest::AssertionRecorder asserts;
    EXPECT_EQ(nullptr, Access::Create(*this->registry, "TID_FAN_FULL_SPEED").Get());
    EXPECT_EQ(2, Access::TagOf(Access::Create(*this->registry, "TID_FAN_LOW_SPEED")));
    // Once removed, the id can be registered again.
    EXPECT_EQ(QZ::kResultOk, Access::Register(*this->registry, "TID_FAN_FULL_SPEED", 3)) << "free again";
}

} // namespace
