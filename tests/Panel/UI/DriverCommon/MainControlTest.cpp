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

// Source name that AssertionRecorder::Fired matches, together with a place in that source, to tell
// which MainControl assertion went off.
constexpr const char* kMainControlSource = "Panel/UI/DriverCommon/MainControl";

// Builds an array Variant from the items in order; arrays nest, so a list of such arrays makes the
// entries of a ParamList.
Variant VariantList(std::vector<Variant> items)
{
    Variant v;
    v.SetArray(items.data(), static_cast<unsigned>(items.size()));
    return v;
}

// Posts the payload as a module state change on the model road's center, then drains the road so
// the main control has handled it before the caller checks anything.
void Post(const RCPtr<QZ::LRefCountedObject>& payload)
{
    QZ::LNotificationClient::PostNotification(QZ::NID_PARAM_MODULE_STATE_CHANGE, payload, QZTest::ModelRoad::Center());
    QZTest::ModelRoad::Drain();
}

class MainControl : public QZTest::ValueRoadTest
{
protected:
    // ASSERT in SetUp stops the test at once when the skin fails, so no test body runs without
    // mMain, mIO and mModel shown.
    void SetUp() override { ASSERT_TRUE(ShowMain()) << SkinError(); }
};

TEST_F(MainControl, AWriteGoesToTheDeviceAndComesBackToTheViewOfItsId)
{
    EXPECT_TRUE(mMain->GetDevice()) << "the device view is the device module";
    EXPECT_EQ(kIOFirstID, mIO->GetFirstParamID()) << "the tree is bound from the engine's first id";
    mIO->mReceived.clear();
    const std::uint32_t before = mModel->Writes();
    // One write through the main control must become exactly one model write, then come back to
    // the IO view bound to kIOFirstID + 2.
    mMain->OnValueChangedInternal(ParamDescriptor(kIOFirstID + 2), Variant(std::int8_t(3)), 2);
    EXPECT_EQ(before + 1, mModel->Writes());
    // ASSERT, not EXPECT, because back() on an empty list would be undefined.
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
        // Counts only the writes made while the IO view is handling the posted value, not those of
        // the post itself.
        std::uint32_t writesDuring = 0;
        // Runs inside the applying of the value: it reports c.reported to the main control as the
        // view would, then clears itself so later values do not report again.
        mIO->mOnValue = [&](const ParamDescriptor&, const Variant&) {
            const std::uint32_t before = mModel->Writes();
            const auto report = [&] { mMain->OnValueChangedInternal(c.reported, Variant(std::int8_t(1)), 2); };
            // The other thread is joined at once, so only the reporting thread differs from the
            // same-thread cases.
            if (c.fromOtherThread)
                std::thread(report).join();
            else
                report();
            writesDuring = mModel->Writes() - before;
            mIO->mOnValue = nullptr;
        };
        // Every case applies the same descriptor, kIOFirstID with sub-key 7, so the cases differ
        // only in what is reported back.
        Post(RCPtr<QZ::LRefCountedObject>(
            new LRootModuleEngine::ParamPair(ParamDescriptor(kIOFirstID, subKey), Variant(std::int8_t(2)))));
        EXPECT_EQ(c.written ? 1u : 0u, writesDuring);
        // Lets the model finish this case's traffic so it is not counted in the next case.
        mModel->Settle();
    }
    // Once applied, the same descriptor is an ordinary write again.
    const std::uint32_t before = mModel->Writes();
    // Outside any applying, the same descriptor counts as one ordinary write.
    mMain->OnValueChangedInternal(ParamDescriptor(kIOFirstID, subKey), Variant(std::int8_t(1)), 2);
    EXPECT_EQ(before + 1, mModel->Writes());
}

TEST_F(MainControl, PairsAndListsAreAppliedInOrderAndOddEntriesAreTraced)
{
    mModel->Settle();
    // Cleared after settling so mReceived holds only what this test's post delivers.
    mIO->mReceived.clear();
    // Two items instead of value, id and a third item: the main control traces it as id -1 rather
    // than applying it to kIOFirstID.
    const Variant odd = VariantList({Variant(std::int8_t(1)), Variant(std::int32_t(kIOFirstID))});
    // Three entries in order: kIOFirstID + 1 with value 2, the odd one, then kIOFirstID + 3 with
    // value 4; only the first and last reach the view.
    const Variant list =
        VariantList({VariantList({Variant(std::int8_t(2)), Variant(std::int32_t(kIOFirstID + 1)), Variant()}), odd,
                     VariantList({Variant(std::int8_t(4)), Variant(std::int32_t(kIOFirstID + 3)), Variant()})});
    QZTest::StderrCapture trace;
    Post(RCPtr<QZ::LRefCountedObject>(new LRootModuleEngine::ParamList(QZ::ParamValues(list))));
    const std::string text = trace.Stop();
    // ASSERT before indexing [1], so a short list fails cleanly instead of reading past the end.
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
        // Id 400 is not bound to any view, so the root asserts once and the main control traces
        // the id instead of applying it.
        Post(RCPtr<QZ::LRefCountedObject>(new LRootModuleEngine::ParamPair(ParamDescriptor(400), Variant(std::int8_t(1)))));
        EXPECT_NE(std::string::npos, outside.Stop().find("MainControl No Module for Received ParamID = 400, value = "));
        EXPECT_EQ(1u, asserts.Count());
    }
    // Another payload: asserted, nothing applied.
    {
        QZTest::AssertionRecorder asserts;
        // A null payload is neither a pair nor a list.
        Post(RCPtr<QZ::LRefCountedObject>());
        EXPECT_TRUE(asserts.Fired(kMainControlSource, 174));
    }
    // A module that refuses the value: asserted; the next value is applied as usual.
    {
        QZTest::AssertionRecorder asserts;
        // -1 makes the IO view refuse the value; it is set back to 0 so the rest of the test sees
        // the usual answer.
        mIO->mAnswer = -1;
        Post(RCPtr<QZ::LRefCountedObject>(new LRootModuleEngine::ParamPair(ParamDescriptor(kIOFirstID), Variant(std::int8_t(1)))));
        EXPECT_TRUE(asserts.Fired(kMainControlSource, 152));
        mIO->mAnswer = 0;
    }
    // Two from the list plus the refused value make three: the view records a value even when it
    // refuses it, while id 400 and the null payload add nothing.
    EXPECT_EQ(3u, mIO->mReceived.size());
}

// No SetUp here, so each test chooses its own skin before showing the main control.
class MainControlSkins : public QZTest::ValueRoadTest
{
};

TEST_F(MainControlSkins, WithoutTheDeviceViewTheErrorIsTracedAndAssertedAndNothingIsRouted)
{
    QZTest::AssertionRecorder asserts;
    QZTest::StderrCapture trace;
    // false leaves out the device view, so the main control's lookup fails, is traced and
    // asserted, and GetDevice stays empty.
    ASSERT_TRUE(ShowMain(false)) << SkinError();
    EXPECT_NE(std::string::npos,
              trace.Stop().find("Null Pointer : LMainControl couldn't find viewDevice :  : Panel/UI/DriverCommon/MainControl : Line 39"));
    EXPECT_TRUE(asserts.Fired(kMainControlSource, 57));
    EXPECT_FALSE(mMain->GetDevice());
}

// Echo suppression compares the sub-key by type and contents, whatever its type.
TEST_F(MainControl, TheEchoIsRecognisedForEverySubKeyType)
{
    // Builds a text Variant; the data helper below takes an explicit length, so an embedded zero
    // byte is part of the compared contents.
    auto text = [](const char* t) {
        Variant v;
        v.SetString(t);
        return v;
    };
    auto data = [](const char* t, unsigned n) {
        Variant v;
        v.SetData(t, n);
        return v;
    };
    struct Case
    {
        const char* what;
        Variant applied;
        Variant reported;
        bool written;
    };
    // Equal numbers of different types, as uint16 3 against int16 3, still count as a different
    // sub-key and are written.
    const Case cases[] = {
        {"empty", Variant(), Variant(), false},
        {"bool", Variant(true), Variant(true), false},
        {"bool against another", Variant(true), Variant(false), true},
        {"int8", Variant(std::int8_t(-3)), Variant(std::int8_t(-3)), false},
        {"uint16 against int16", Variant(std::uint16_t(3)), Variant(std::int16_t(3)), true},
        {"int32", Variant(std::int32_t(70000)), Variant(std::int32_t(70000)), false},
        {"int32 against another", Variant(std::int32_t(70000)), Variant(std::int32_t(70001)), true},
        {"float", Variant(1.5f), Variant(1.5f), false},
        {"double", Variant(0.1), Variant(0.1), false},
        {"double against another", Variant(0.1), Variant(0.2), true},
        {"uint64", Variant(std::uint64_t(1) << 40), Variant(std::uint64_t(1) << 40), false},
        {"text", text("left"), text("left"), false},
        {"text against another", text("left"), text("lefT"), true},
        {"empty texts", text(""), text(""), false},
        {"data", data("ab\0c", 4), data("ab\0c", 4), false},
        {"data of another length", data("ab\0c", 4), data("ab\0c", 3), true},
        {"text against data", text("ab"), data("ab", 2), true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::uint32_t writesDuring = 0;
        // Same hook as in the echo test above: report once while the value is applied, count the
        // writes, then remove itself.
        mIO->mOnValue = [&](const ParamDescriptor&, const Variant&) {
            const std::uint32_t before = mModel->Writes();
            mMain->OnValueChangedInternal(ParamDescriptor(kIOFirstID, c.reported), Variant(std::int8_t(1)), 2);
            writesDuring = mModel->Writes() - before;
            mIO->mOnValue = nullptr;
        };
        Post(RCPtr<QZ::LRefCountedObject>(
            new LRootModuleEngine::ParamPair(ParamDescriptor(kIOFirstID, c.applied), Variant(std::int8_t(2)))));
        EXPECT_EQ(c.written ? 1u : 0u, writesDuring);
        mModel->Settle();
    }
}

// Records the exit requests posted on the "application" center.
class ExitListener : public QZ::LNotificationClient
{
public:
    // Counts every notification it receives, whatever the payload; it is registered only for
    // NID_APP_EXIT_REQ.
    QZ::NotificationHandlerResultCode ReceiveNotification(const RCPtr<QZ::LNotificationDistributor>&,
                                                          const QZ::ConstRCPtr<QZ::LNotification>&) override
    {
        ++mRequests;
        return 0;
    }
    int mRequests = 0;
};

// The device's own ids: -2, the connection flag, and -8, a device text. Without the client
// library the device list fails, so an empty flag means the hardware is not set up.
class MainControlOffline : public QZTest::ValueRoadTest
{
protected:
    MainControlOffline()
        : QZTest::ValueRoadTest(false)
    {
    }
    void SetUp() override
    {
        std::vector<QZTest::SkinControl> trees = Trees();
        // The box's caption and message come from these skin texts; the %s is kept so the test
        // shows the message is used as written, not formatted.
        trees[0].Text("HARDWARE_CONFIG_ERROR_TITLE", "Hardware configuration");
        trees[0].Text("HARDWARE_CONFIG_ERROR_MESSAGE", "Check the cabling (%s is shown as written)");
        ASSERT_TRUE(ReadSkin(trees, QZTest::ValueRoadResources())) << SkinError();
        mMain = Show<QZ::LMainControl>("mainControl");
        ASSERT_TRUE(mMain);
        mExit = RCPtr<ExitListener>(new ExitListener());
        // Registered on the model road's center, where the main control posts the exit request.
        mExit->RegisterForNotification(RCPtr<QZ::LNotificationDistributor>(QZTest::ModelRoad::Center().Get()),
                                       QZ::NID_APP_EXIT_REQ);
    }
    // Unregistered so the listener does not outlive the fixture.
    void TearDown() override { mExit->UnregisterAll(); }
    RCPtr<ExitListener> mExit;
};

TEST_F(MainControlOffline, AnEmptyConnectionFlagWithoutADeviceListStopsTheProgramWithABox)
{
    // A flag with a value reaches only the device view's hook.
    for (bool connected : {true, false})
        Post(RCPtr<QZ::LRefCountedObject>(new LRootModuleEngine::ParamPair(ParamDescriptor(-2), Variant(connected))));
    // Neither true nor false may open a box or ask to exit.
    QZTest::ModelRoad::Drain();
    EXPECT_TRUE(mApp->mMessageBoxes.empty());
    EXPECT_EQ(0, mExit->mRequests);

    // Only an empty value at -2 counts as a missing connection: one box, then one exit request.
    Post(RCPtr<QZ::LRefCountedObject>(new LRootModuleEngine::ParamPair(ParamDescriptor(-2), Variant())));
    QZTest::ModelRoad::Drain();
    ASSERT_EQ(1u, mApp->mMessageBoxes.size());
    EXPECT_EQ("Check the cabling (%s is shown as written)", mApp->mMessageBoxes[0].text);
    EXPECT_EQ("Hardware configuration", mApp->mMessageBoxes[0].caption);
    EXPECT_EQ(16u, mApp->mMessageBoxes[0].flags);
    EXPECT_EQ(1, mExit->mRequests);
}

TEST_F(MainControlOffline, DeviceTextsMustBeTexts)
{
    Variant text;
    text.SetString("serial 42");
    QZTest::AssertionRecorder asserts;
    // A text at -8 is accepted with no assertion; the int32 below is asserted once.
    Post(RCPtr<QZ::LRefCountedObject>(new LRootModuleEngine::ParamPair(ParamDescriptor(-8), text)));
    EXPECT_EQ(0u, asserts.Count());
    Post(RCPtr<QZ::LRefCountedObject>(new LRootModuleEngine::ParamPair(ParamDescriptor(-8), Variant(std::int32_t(42)))));
    EXPECT_TRUE(asserts.Fired(kMainControlSource, 127));
    EXPECT_EQ(1u, asserts.Count());
}

// A view that writes from its own Initialize, before the main control binds the tree: it has no
// id of its own yet (FirstParamID 0), and the write would land on another module's parameter.
class EagerWriter : public QZ::LPanel
{
public:
    using QZ::LPanel::LPanel;
    // Calls the base Initialize first, then writes to id 0 while the main control has not bound
    // this panel an id of its own.
    QZ::QZRESULT Initialize() override
    {
        const QZ::QZRESULT result = QZ::LPanel::Initialize();
        // When the top-level control is not an LMainControl the cast gives null and nothing is
        // written.
        if (auto* main = dynamic_cast<QZ::LMainControl*>(GetTopLevelControl()))
            main->OnValueChangedInternal(ParamDescriptor(0), Variant(std::int8_t(1)), 2);
        return result;
    }
};

class MainControlBinding : public QZTest::ValueRoadTest
{
protected:
    // Registered by name so the skin can create the eager writer.
    MainControlBinding() { Register<EagerWriter>("Test.EagerWriter"); }
};

TEST_F(MainControlBinding, WritesBeforeTheTreeIsBoundAreNotForwarded)
{
    std::vector<QZTest::SkinControl> trees = Trees();
    // Added under the first child of the first tree, so its Initialize runs while the main control
    // is being shown.
    trees[0].children[0].Add(QZTest::Skin("Test.EagerWriter", "eager", 200, 270, 40, 40));
    ASSERT_TRUE(ReadSkin(trees, QZTest::ValueRoadResources())) << SkinError();
    mModel->Settle();
    const std::uint32_t before = mModel->Writes();
    mMain = Show<QZ::LMainControl>("mainControl");
    ASSERT_TRUE(mMain);
    // Showing the main control, with the eager write inside it, must leave the model's write count
    // unchanged.
    EXPECT_EQ(before, mModel->Writes());
    mMain->OnValueChangedInternal(ParamDescriptor(kIOFirstID), Variant(std::int8_t(1)), 2);
    // Once the tree is bound, a write to kIOFirstID is forwarded as usual.
    EXPECT_EQ(before + 1, mModel->Writes());
}

} // namespace
