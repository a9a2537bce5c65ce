// The main control: a view's write reaches the model, the value the model reports reaches the view
// bound to its id, and the view's report of the value it is being given is not written back (on the
// applying thread only).
#include "Panel/UI/DriverCommon/MainControl.h"

#include "QZFramework/Notification/NotificationClient.h"
#include "QZFramework/Notification/NotificationIds.h"

#include "../TestAppCommon/ValueRoadFixture.h"
#include "AssertionRecorder.h"
#include "StderrCapture.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using QZ::ParamDescriptor;
using QZ::RCPtr;
using QZ::Variant;
using QZTest::kIOFirstID;

constexpr const char* kSource = "Panel/UI/DriverCommon/MainControl";

Variant List(std::vector<Variant> items)
{
    Variant v;
    v.SetArray(items.data(), static_cast<unsigned>(items.size()));
    return v;
}

void Post(const RCPtr<QZ::LRefCountedObject>& payload)
{
    QZ::LNotificationClient::PostNotification(QZ::NID_PARAM_MODULE_STATE_CHANGE, payload, QZTest::ModelRoad::Center());
    QZTest::ModelRoad::Drain();
}

class MainControl : public QZTest::ValueRoadTest
{
protected:
    void SetUp() override { ASSERT_TRUE(ShowMain()) << SkinError(); }
};

TEST_F(MainControl, AWriteGoesToTheDeviceAndComesBackToTheViewOfItsId)
{
    EXPECT_TRUE(mMain->GetDevice()) << "the device view is the device module";
    EXPECT_EQ(kIOFirstID, mIO->GetFirstParamID()) << "the tree is bound from the engine's first id";
    mIO->mReceived.clear();
    const std::uint32_t before = mModel->Writes();
    mMain->OnValueChangedInternal(ParamDescriptor(kIOFirstID + 2), Variant(std::int8_t(3)), 2);
    EXPECT_EQ(before + 1, mModel->Writes());
    ASSERT_TRUE(mModel->DrainUntil([&] { return !mIO->mReceived.empty(); }));
    EXPECT_EQ(kIOFirstID + 2, mIO->mReceived.back().descriptor.mID);
    EXPECT_TRUE(mIO->mReceived.back().value == Variant(std::int8_t(3)));
    EXPECT_TRUE(mModel->Value(kIOFirstID + 2) == Variant(std::int8_t(3)));
}

// While the IO view is given a value, what it reports is written only when it is not that very
// descriptor reported on the applying thread.
TEST_F(MainControl, TheEchoOfTheValueBeingAppliedIsNotWrittenBack)
{
    struct Case
    {
        const char* what;
        ParamDescriptor reported;
        bool fromOtherThread;
        bool written;
    };
    const Variant subKey(std::int32_t(7));
    const Case cases[] = {
        {"the same id and sub-key", ParamDescriptor(kIOFirstID, subKey), false, false},
        {"the same id, another sub-key", ParamDescriptor(kIOFirstID, Variant(std::int32_t(8))), false, true},
        {"the same id, no sub-key", ParamDescriptor(kIOFirstID), false, true},
        {"another id", ParamDescriptor(kIOFirstID + 1, subKey), false, true},
        {"the same descriptor from another thread", ParamDescriptor(kIOFirstID, subKey), true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::uint32_t writesDuring = 0;
        mIO->mOnValue = [&](const ParamDescriptor&, const Variant&) {
            const std::uint32_t before = mModel->Writes();
            const auto report = [&] { mMain->OnValueChangedInternal(c.reported, Variant(std::int8_t(1)), 2); };
            if (c.fromOtherThread)
                std::thread(report).join();
            else
                report();
            writesDuring = mModel->Writes() - before;
            mIO->mOnValue = nullptr;
        };
        Post(RCPtr<QZ::LRefCountedObject>(
            new LRootModuleEngine::ParamPair(ParamDescriptor(kIOFirstID, subKey), Variant(std::int8_t(2)))));
        EXPECT_EQ(c.written ? 1u : 0u, writesDuring);
        mModel->Settle();
    }
    // Once applied, the same descriptor is an ordinary write again.
    const std::uint32_t before = mModel->Writes();
    mMain->OnValueChangedInternal(ParamDescriptor(kIOFirstID, subKey), Variant(std::int8_t(1)), 2);
    EXPECT_EQ(before + 1, mModel->Writes());
}

TEST_F(MainControl, PairsAndListsAreAppliedInOrderAndOddEntriesAreTraced)
{
    mModel->Settle();
    mIO->mReceived.clear();
    const Variant odd = List({Variant(std::int8_t(1)), Variant(std::int32_t(kIOFirstID))});
    const Variant list = List({List({Variant(std::int8_t(2)), Variant(std::int32_t(kIOFirstID + 1)), Variant()}), odd,
                               List({Variant(std::int8_t(4)), Variant(std::int32_t(kIOFirstID + 3)), Variant()})});
    QZTest::StderrCapture trace;
    Post(RCPtr<QZ::LRefCountedObject>(new LRootModuleEngine::ParamList(QZ::ParamValues(list))));
    const std::string text = trace.Stop();
    ASSERT_EQ(2u, mIO->mReceived.size());
    EXPECT_EQ(kIOFirstID + 1, mIO->mReceived[0].descriptor.mID);
    EXPECT_TRUE(mIO->mReceived[0].value == Variant(std::int8_t(2)));
    EXPECT_EQ(kIOFirstID + 3, mIO->mReceived[1].descriptor.mID);
    EXPECT_NE(std::string::npos, text.find("MainControl Received value T_NONE for ParamID = -1"))
        << "an entry that is not three items applies id -1 with an empty value";

    // An id outside the tree: the root's assertion, then the trace.
    {
        QZTest::AssertionRecorder asserts;
        QZTest::StderrCapture outside;
        Post(RCPtr<QZ::LRefCountedObject>(new LRootModuleEngine::ParamPair(ParamDescriptor(400), Variant(std::int8_t(1)))));
        EXPECT_NE(std::string::npos, outside.Stop().find("MainControl No Module for Received ParamID = 400, value = "));
        EXPECT_EQ(1u, asserts.Count());
    }
    // Another payload: asserted, nothing applied.
    {
        QZTest::AssertionRecorder asserts;
        Post(RCPtr<QZ::LRefCountedObject>());
        EXPECT_TRUE(asserts.Fired(kSource, 174));
    }
    // A module that refuses the value: asserted; the next value is applied as usual.
    {
        QZTest::AssertionRecorder asserts;
        mIO->mAnswer = -1;
        Post(RCPtr<QZ::LRefCountedObject>(new LRootModuleEngine::ParamPair(ParamDescriptor(kIOFirstID), Variant(std::int8_t(1)))));
        EXPECT_TRUE(asserts.Fired(kSource, 152));
        mIO->mAnswer = 0;
    }
    EXPECT_EQ(3u, mIO->mReceived.size());
}

class MainControlSkins : public QZTest::ValueRoadTest
{
};

TEST_F(MainControlSkins, WithoutTheDeviceViewTheErrorIsTracedAndAssertedAndNothingIsRouted)
{
    QZTest::AssertionRecorder asserts;
    QZTest::StderrCapture trace;
    ASSERT_TRUE(ShowMain(false)) << SkinError();
    EXPECT_NE(std::string::npos,
              trace.Stop().find("Null Pointer : LMainControl couldn't find viewDevice :  : Panel/UI/DriverCommon/MainControl : Line 39"));
    EXPECT_TRUE(asserts.Fired(kSource, 57));
    EXPECT_FALSE(mMain->GetDevice());
}

} // namespace


