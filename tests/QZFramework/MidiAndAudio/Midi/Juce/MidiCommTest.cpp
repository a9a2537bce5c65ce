/*
 * Checks the MIDI communication service against a simulated unit, from opening ports by name
 * through delivering captured bytes to registered clients. The fixture starts a new simulated unit
 * and then a new service for each test. Tests register CaptureClient objects for the data-captured
 * notification, open capture and render ports, then push bytes from a simulated device or send
 * them through a render port and inspect what each client recorded. Captures can reach clients on
 * another thread, so tests wait on the client's list and on the unit's delivery before taking a
 * snapshot. Some tests install per-client filters, and the later ones swap in a hooked port
 * provider to run code on another thread at a chosen moment.
 */
#include "QZFramework/MidiAndAudio/Midi/Juce/MidiComm.h"

#include "QZFramework/MidiAndAudio/Midi/Juce/ToolkitMidiPortProvider.h"
#include "QZFramework/Notification/NotificationIds.h"
#include "Simulation/Unit/SimulatedUnit.h"

#include "AssertionRecorder.h"
#include "CallOnAnotherThread.h"
#include "HookedMidiPortProvider.h"
#include "WaitableList.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using QZ::LMidiCaptureNotificationData;
using QZ::LRefCountedObject;
using QZ::MidiMessage;
using QZ::RCPtr;
using QZ::String;
using QZSim::MidiBytes;

// A client of the service that records every captured message it is given.
class CaptureClient : public QZ::LNotificationClient
{
public:
    // One record per delivered capture, with the bytes copied out of the payload so the record no
    // longer depends on the notification.
    struct Capture
    {
        MidiBytes bytes;
        std::uint32_t portID;
        std::uint32_t timeStamp;
        std::string portName;
        // Only compared by address, to prove that several clients received the same notification
        // object; the tests never dereference it.
        const QZ::LNotification* notification;
    };

    // Notifications whose payload is not capture data are ignored and answered with 0, and
    // recorded captures are answered with 1.
    QZ::NotificationHandlerResultCode ReceiveNotification(const RCPtr<QZ::LNotificationDistributor>&,
        const QZ::ConstRCPtr<QZ::LNotification>& notification) override
    {
        const auto* data = dynamic_cast<const LMidiCaptureNotificationData*>(notification->GetPayload().Get());
        if (data == nullptr)
            return 0;
        // std::exchange clears the hold before waiting, so only the first delivery after
        // HoldNextDeliveryUntil blocks and later ones go straight through. While it blocks,
        // messages captured after it stay queued inside the service.
        if (mHold.valid())
            std::exchange(mHold, std::shared_future<void>()).wait();
        const auto* bytes = reinterpret_cast<const unsigned char*>(data->mMessage.GetData());
        // The port name is copied into a std::string here, so it stays readable after the service
        // has let go of the port.
        mCaptures.Add({MidiBytes(bytes, bytes + data->mMessage.GetCount()), data->mCapturePortID, data->mTimeStamp,
            data->mPortName.GetCString(), notification.Get()});
        return 1;
    }

    // Returns false on timeout, so callers wrap it in ASSERT_TRUE and stop before indexing a short
    // capture list.
    bool WaitFor(std::size_t count, int timeoutMs = 5000) { return mCaptures.WaitFor(count, timeoutMs); }
    // A copy taken at the moment of the call; captures that arrive later do not appear in it.
    std::vector<Capture> Captures() const { return mCaptures.Items(); }
    // The next delivery waits until the future is ready (set before the messages are sent).
    void HoldNextDeliveryUntil(std::shared_future<void> release) { mHold = std::move(release); }

private:
    // Filled from the delivery path and read by the test thread, through WaitFor and Items.
    QZTest::WaitableList<Capture> mCaptures;
    std::shared_future<void> mHold;
};

// Every test begins with default unit settings; a test that needs other settings calls StartUnit
// again and replaces both objects.
class MidiCommTest : public ::testing::Test
{
protected:
    void SetUp() override { StartUnit(QZSim::SimulatedUnitSettings()); }
    // Clients are unregistered first, so no more notifications reach them. The service is then
    // released before the simulated unit its ports were opened on.
    void TearDown() override
    {
        for (auto& client : mClients)
            client->UnregisterAll();
        mClients.clear();
        mService = RCPtr<QZ::LMidiComm>();
        mUnit.reset();
    }

    // Releases the old service before the old unit, then sets up the new unit before creating a
    // service on it, keeping the same order as TearDown.
    void StartUnit(const QZSim::SimulatedUnitSettings& settings)
    {
        mService = RCPtr<QZ::LMidiComm>();
        mUnit.reset();
        mUnit = QZSim::SimulatedUnit::SetUp(settings);
        mService = QZ::LMidiComm::Create();
    }

    // A null return from registration fails the test without stopping it. The client is kept in
    // mClients so that TearDown can unregister it.
    RCPtr<CaptureClient> AddClient()
    {
        RCPtr<CaptureClient> client(new CaptureClient());
        EXPECT_NE(client->RegisterForNotification(
                      RCPtr<QZ::LNotificationDistributor>(mService), QZ::NID_MIDI_DATA_CAPTURED),
            nullptr);
        mClients.push_back(client);
        return client;
    }

    // Checks the result against expected, tagged with the name, and returns the handle, which may
    // be null when opening fails.
    RCPtr<LRefCountedObject> OpenCapture(const char* name, QZ::QZRESULT expected = QZ::kResultOk)
    {
        RCPtr<LRefCountedObject> port;
        EXPECT_EQ(mService->OpenCapturePort(String(name), port), expected) << name;
        return port;
    }
    RCPtr<LRefCountedObject> OpenRender(const char* name, QZ::QZRESULT expected = QZ::kResultOk)
    {
        RCPtr<LRefCountedObject> port;
        EXPECT_EQ(mService->OpenRenderPort(String(name), port), expected) << name;
        return port;
    }

    // Builds a filter with a single allow prefix. For example, AllowOnly({0xF0, 0x7E}) accepts F0
    // 7E 00 06 02 F7 and rejects 90 3C 40.
    static RCPtr<QZ::LIMidiFilter> AllowOnly(std::initializer_list<int> prefix)
    {
        auto filter = QZ::LMidiFilterByDenyAllowPrefixLists::Create();
        std::vector<unsigned char> bytes(prefix.begin(), prefix.end());
        QZ::Array<MidiMessage> allow;
        allow.Append(MidiMessage(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
        filter->SetAllowPrefixes(allow);
        return RCPtr<QZ::LIMidiFilter>(filter);
    }

    std::unique_ptr<QZSim::SimulatedUnit> mUnit;
    RCPtr<QZ::LMidiComm> mService;
    std::vector<RCPtr<CaptureClient>> mClients;
};

TEST_F(MidiCommTest, PortsAreSharedAndCloseWithTheLastHandle)
{
    // Both calls name the same device, so the second should return the port the first one opened.
    RCPtr<LRefCountedObject> first = OpenCapture(QZSim::kControlSurfaceName);
    RCPtr<LRefCountedObject> second = OpenCapture(QZSim::kControlSurfaceName);
    ASSERT_NE(first.Get(), nullptr);
    EXPECT_EQ(first.Get(), second.Get());
    EXPECT_EQ(mUnit->Midi().OpenInputs(QZSim::kControlSurfaceName), 1u);
    EXPECT_EQ(mService->GetOpenCapturePortCount(), 1u);

    // Dropping one of two handles keeps the device input open; only dropping the last handle
    // closes it and removes the port from the service.
    first = RCPtr<LRefCountedObject>();
    EXPECT_EQ(mUnit->Midi().OpenInputs(QZSim::kControlSurfaceName), 1u);
    second = RCPtr<LRefCountedObject>();
    EXPECT_EQ(mUnit->Midi().OpenInputs(QZSim::kControlSurfaceName), 0u);
    EXPECT_EQ(mService->GetOpenCapturePortCount(), 0u);

    // Render ports follow the same sharing rule as capture ports, with their own count.
    RCPtr<LRefCountedObject> render = OpenRender(QZSim::kControlSurfaceName);
    EXPECT_EQ(render.Get(), OpenRender(QZSim::kControlSurfaceName).Get());
    EXPECT_EQ(mService->GetOpenRenderPortCount(), 1u);
    render = RCPtr<LRefCountedObject>();
    EXPECT_EQ(mService->GetOpenRenderPortCount(), 0u);
}

TEST_F(MidiCommTest, AnOpenPortIsReusedByAnyPartOfItsName)
{
    QZSim::SimulatedUnitSettings settings;
    // Renames two simulated devices so that one name contains the other.
    settings.midi.devices[1].name = "XQ36 Pad";
    settings.midi.devices[2].name = "XQ36 Pad 2";
    StartUnit(settings);

    RCPtr<LRefCountedObject> surface = OpenCapture(QZSim::kControlSurfaceName);
    // A shorter name contained in an open port's name is served by that port, without opening a
    // second input.
    EXPECT_EQ(OpenCapture("XQ36 Control").Get(), surface.Get());
    EXPECT_EQ(mUnit->Midi().OpenInputs(QZSim::kControlSurfaceName), 1u);
    // a longer name than the stored one is another device (none here)
    EXPECT_EQ(OpenCapture("XQ36 Control Surface 2", QZ::kResultFailed).Get(), nullptr);

    // searched from the last opened to the first: a name contained in a later port's name is
    // served by that port
    RCPtr<LRefCountedObject> pad = OpenCapture("XQ36 Pad");
    RCPtr<LRefCountedObject> pad2 = OpenCapture("XQ36 Pad 2");
    EXPECT_NE(pad.Get(), pad2.Get());
    EXPECT_EQ(OpenCapture("XQ36 Pad").Get(), pad2.Get());
    // Three distinct ports are open (surface, pad and pad2); the reopening of "XQ36 Pad" added
    // none.
    EXPECT_EQ(mService->GetOpenCapturePortCount(), 3u);
}

TEST_F(MidiCommTest, UnknownAndEmptyNamesOpenNothing)
{
    RCPtr<LRefCountedObject> held = OpenCapture(QZSim::kLoopbackName);
    RCPtr<LRefCountedObject> port = held;
    // port already holds an open port, so the test can check that a failed open leaves the handle
    // untouched rather than clearing it.
    EXPECT_EQ(mService->OpenCapturePort(String("No Such Device"), port), QZ::kResultFailed);
    EXPECT_EQ(port.Get(), held.Get()) << "the handle is left as it was";
    EXPECT_EQ(mService->OpenRenderPort(String("No Such Device"), port), QZ::kResultFailed);
    EXPECT_EQ(port.Get(), held.Get());

    // Records the service's assertions so the test can check that each empty-name path fired its
    // own one.
    QZTest::AssertionRecorder asserts;
    EXPECT_EQ(mService->OpenCapturePort(String(), port), QZ::kResultFailed);
    EXPECT_EQ(mService->OpenRenderPort(String(), port), QZ::kResultFailed);
    EXPECT_EQ(port.Get(), held.Get()) << "an empty name never hands out an open port";
    EXPECT_TRUE(asserts.Fired(QZ::MidiCommSource::kPath, QZ::MidiCommSource::kLineCaptureEmptyName));
    EXPECT_TRUE(asserts.Fired(QZ::MidiCommSource::kPath, QZ::MidiCommSource::kLineRenderEmptyName));
}

// An unplug leaves the existing port objects in place, with their connection dead. After the
// replug, the next open by name reconnects those same objects instead of creating new ones.
TEST_F(MidiCommTest, AReplugIsHealedByTheNextOpening)
{
    RCPtr<CaptureClient> client = AddClient();
    RCPtr<LRefCountedObject> capture = OpenCapture(QZSim::kLoopbackName);
    RCPtr<LRefCountedObject> render = OpenRender(QZSim::kLoopbackName);
    // Note on, channel 1, middle C (key 0x3C), velocity 0x40.
    const MidiMessage noteOn(static_cast<signed char>(0x90), 0x3C, 0x40);

    ASSERT_TRUE(mUnit->Midi().Unplug(QZSim::kLoopbackName));
    EXPECT_EQ(mService->SendMidiMessage(render, noteOn), QZ::kResultOk) << "the toolkit reports nothing back";
    EXPECT_TRUE(mUnit->Midi().Received(QZSim::kLoopbackName).empty()) << "sends go nowhere";
    RCPtr<LRefCountedObject> again;
    EXPECT_EQ(mService->OpenCapturePort(String(QZSim::kLoopbackName), again), QZ::kResultFailed);
    EXPECT_EQ(again.Get(), capture.Get()) << "the port is handed out even when it cannot reopen";

    ASSERT_TRUE(mUnit->Midi().Replug(QZSim::kLoopbackName));
    EXPECT_EQ(mService->SendMidiMessage(render, noteOn), QZ::kResultOk);
    EXPECT_TRUE(mUnit->Midi().Received(QZSim::kLoopbackName).empty()) << "the old connection stays gone";

    // This reopen is what reconnects the capture side; until it runs, the replug alone restored
    // nothing.
    EXPECT_EQ(OpenCapture(QZSim::kLoopbackName).Get(), capture.Get());
    EXPECT_EQ(OpenRender(QZSim::kLoopbackName).Get(), render.Get());
    // The reconnect replaced the dead input instead of adding a second one.
    EXPECT_EQ(mUnit->Midi().OpenInputs(QZSim::kLoopbackName), 1u);
    EXPECT_EQ(mService->SendMidiMessage(render, noteOn), QZ::kResultOk);
    // The loopback device returns what the render port sends, so the note sent at 214 comes back
    // as a capture.
    ASSERT_TRUE(client->WaitFor(1));
    EXPECT_EQ(client->Captures()[0].bytes, (MidiBytes{0x90, 0x3C, 0x40}));
}

TEST_F(MidiCommTest, CapturedDataWithoutClientsIsDropped)
{
    RCPtr<LMidiCaptureNotificationData> data(new LMidiCaptureNotificationData());
    // With no client registered the data is not delivered, and the call returns 1.
    EXPECT_EQ(mService->DistributeCapturedData(data), 1);
    RCPtr<CaptureClient> client = AddClient();
    EXPECT_EQ(mService->DistributeCapturedData(data), 0);
    // Checked without waiting, so this call must have delivered to the client before it returned
    // 0.
    EXPECT_EQ(client->Captures().size(), 1u);
}

TEST_F(MidiCommTest, FiltersDecidePerClientAndOneNotificationServesAll)
{
    RCPtr<CaptureClient> everything = AddClient();
    RCPtr<CaptureClient> noNotes = AddClient();
    auto denyNotes = QZ::LMidiFilterByDenyAllowPrefixLists::Create();
    QZ::Array<MidiMessage> deny;
    deny.Append(MidiMessage(static_cast<signed char>(0x90)));
    denyNotes->SetDenyPrefixes(deny);
    // Only noNotes gets a filter, denying any message that starts with 0x90; everything keeps the
    // default of receiving all messages.
    mService->SetMidiFilter(RCPtr<QZ::LNotificationClient>(noNotes), RCPtr<QZ::LIMidiFilter>(denyNotes));

    RCPtr<LRefCountedObject> capture = OpenCapture(QZSim::kControlSurfaceName);
    // The device sends a note on followed by a timing clock byte (0xF8), which the service
    // captures as two messages.
    mUnit->Midi().SendFromDevice(QZSim::kControlSurfaceName, {0x90, 0x3C, 0x40, 0xF8});
    ASSERT_TRUE(everything->WaitFor(2));
    ASSERT_TRUE(noNotes->WaitFor(1));
    // Waits for every device byte to be handled, so the size check below would catch a note that
    // reached noNotes late.
    ASSERT_TRUE(mUnit->Midi().WaitUntilDelivered(5000));
    const auto all = everything->Captures();
    const auto filtered = noNotes->Captures();
    ASSERT_EQ(filtered.size(), 1u);
    EXPECT_EQ(filtered[0].bytes, MidiBytes{0xF8});
    EXPECT_EQ(all[1].bytes, MidiBytes{0xF8});
    // The clock message reached both clients through one notification object, not through a copy
    // made for each client.
    EXPECT_EQ(all[1].notification, filtered[0].notification);
}

TEST_F(MidiCommTest, AnInstalledFilterIsTheServicesOwnCopy)
{
    RCPtr<CaptureClient> client = AddClient();
    const RCPtr<QZ::LNotificationClient> key(client);
    auto filter = QZ::LMidiFilterByDenyAllowPrefixLists::Create();
    QZ::Array<MidiMessage> allow;
    allow.Append(MidiMessage(static_cast<signed char>(0xF0)));
    filter->SetAllowPrefixes(allow);
    // The service stores its own copy of the filter, so the change at 260 must not turn this
    // client's filter into an allow-nothing (or allow-all) one.
    mService->SetMidiFilter(key, RCPtr<QZ::LIMidiFilter>(filter));
    filter->SetAllowPrefixes(QZ::Array<MidiMessage>()); // no effect on the installed copy

    RCPtr<LRefCountedObject> capture = OpenCapture(QZSim::kControlSurfaceName);
    // Sends a note on followed by a system-exclusive message; the copied filter still allows only
    // F0, so just the second should arrive.
    mUnit->Midi().SendFromDevice(QZSim::kControlSurfaceName, {0x90, 0x3C, 0x40, 0xF0, 0x01, 0xF7});
    ASSERT_TRUE(client->WaitFor(1));
    // Confirms the note on was fully handled and dropped, not merely still on its way.
    ASSERT_TRUE(mUnit->Midi().WaitUntilDelivered(5000));
    RCPtr<QZ::LIMidiFilter> installed = mService->GetMidiFilter(key);
    ASSERT_NE(installed.Get(), nullptr);
    EXPECT_NE(installed.Get(), static_cast<QZ::LIMidiFilter*>(filter.Get()));

    // A null filter removes the entry, after which every message reaches the client again, as the
    // note on at 272 shows.
    mService->SetMidiFilter(key, RCPtr<QZ::LIMidiFilter>());
    EXPECT_EQ(mService->GetMidiFilter(key).Get(), nullptr);
    mUnit->Midi().SendFromDevice(QZSim::kControlSurfaceName, {0x90, 0x3C, 0x40});
    ASSERT_TRUE(client->WaitFor(2));
    const auto captures = client->Captures();
    EXPECT_EQ(captures[0].bytes, (MidiBytes{0xF0, 0x01, 0xF7}));
    EXPECT_EQ(captures[1].bytes, (MidiBytes{0x90, 0x3C, 0x40}));
}

TEST_F(MidiCommTest, SendsAreRefusedWithoutBytesOrARenderPort)
{
    RCPtr<LRefCountedObject> capture = OpenCapture(QZSim::kLoopbackName);
    RCPtr<LRefCountedObject> render = OpenRender(QZSim::kLoopbackName);
    const MidiMessage clock(static_cast<signed char>(0xF8));
    // An empty message, an unparsable hex string (which yields an empty message), a capture handle
    // and a null handle each give kResultInvalidArgument and send nothing.
    EXPECT_EQ(mService->SendMidiMessage(render, MidiMessage()), QZ::kResultInvalidArgument);
    EXPECT_EQ(mService->SendMidiMessage(render, MidiMessage::FromHexString(String("F8G0"))), QZ::kResultInvalidArgument);
    EXPECT_EQ(mService->SendMidiMessage(capture, clock), QZ::kResultInvalidArgument);
    EXPECT_EQ(mService->SendMidiMessage(RCPtr<LRefCountedObject>(), clock), QZ::kResultInvalidArgument);
    EXPECT_TRUE(mUnit->Midi().Received(QZSim::kLoopbackName).empty());

    // a buffer goes whole: two messages and a system-exclusive one
    RCPtr<QZ::LIBuffer> buffer;
    // Nine bytes holding a note on, a four-byte system-exclusive message and the two bytes 80 3C.
    QZ::LByteBuffer::Create(buffer, 9);
    const unsigned char bytes[] = {0x90, 0x3C, 0x40, 0xF0, 0x7D, 0x01, 0xF7, 0x80, 0x3C};
    std::memcpy(buffer->GetData(), bytes, sizeof bytes);
    EXPECT_EQ(mService->SendMidiBuffer(render, buffer), QZ::kResultOk);
    // The loopback records the buffer as three separate messages, in the order they were sent.
    EXPECT_EQ(mUnit->Midi().Received(QZSim::kLoopbackName),
        (std::vector<MidiBytes>{{0x90, 0x3C, 0x40}, {0xF0, 0x7D, 0x01, 0xF7}, {0x80, 0x3C}}));
}

TEST_F(MidiCommTest, PayloadsCarryPortIdNameAndMillisecondTimeStamp)
{
    QZSim::SimulatedUnitSettings settings;
    // The unit clock reports seconds; 12.3456 s becomes 12345 ms in the payload, so the fraction
    // of a millisecond is dropped.
    settings.midi.clock = [] { return 12.3456; };
    StartUnit(settings);
    RCPtr<CaptureClient> client = AddClient();
    RCPtr<LRefCountedObject> surface = OpenCapture(QZSim::kControlSurfaceName);
    RCPtr<LRefCountedObject> display = OpenCapture(QZSim::kJogDisplayLeftName);
    const std::uint32_t surfaceID = mService->GetCapturePortID(surface);
    // Capture port ids are nonzero and differ between ports, while a render handle gives 0.
    EXPECT_NE(surfaceID, 0u);
    EXPECT_NE(surfaceID, mService->GetCapturePortID(display));
    EXPECT_EQ(mService->GetCapturePortID(OpenRender(QZSim::kControlSurfaceName)), 0u);

    mUnit->Midi().SendFromDevice(QZSim::kControlSurfaceName, {0xB0, 0x07, 0x40});
    ASSERT_TRUE(client->WaitFor(1));
    const auto capture = client->Captures()[0];
    EXPECT_EQ(capture.portID, surfaceID);
    // The payload carries the port's name as well as its id.
    EXPECT_EQ(capture.portName, QZSim::kControlSurfaceName);
    EXPECT_EQ(capture.timeStamp, 12345u);
}

TEST_F(MidiCommTest, BurstsArriveInCaptureOrder)
{
    RCPtr<CaptureClient> client = AddClient();
    RCPtr<LRefCountedObject> capture = OpenCapture(QZSim::kControlSurfaceName);
    // Message i is B0 | ((i >> 14) & 0x0F), then (i >> 7) & 0x7F, then i & 0x7F. For i below 2000
    // the status is always B0, and i = 1000 gives B0 07 68, since 7 * 128 + 104 = 1000.
    constexpr int kMessages = 2000;
    MidiBytes burst;
    for (int i = 0; i < kMessages; ++i) {
        burst.push_back(0xB0 | ((i >> 14) & 0x0F));
        burst.push_back(static_cast<unsigned char>((i >> 7) & 0x7F));
        burst.push_back(static_cast<unsigned char>(i & 0x7F));
    }
    mUnit->Midi().SendFromDevice(QZSim::kControlSurfaceName, burst);
    // Longer timeout, because 2000 separate deliveries may take a while.
    ASSERT_TRUE(client->WaitFor(kMessages, 20000));
    const auto captures = client->Captures();
    for (int i = 0; i < kMessages; ++i)
        ASSERT_EQ(captures[i].bytes[1] * 128 + captures[i].bytes[2], i % 16384) << "at " << i;
}

// Four clients with prefix filters and a burst of control changes, notes, aftertouch and
// system-exclusive messages long enough to span several of the service's ring slots: each client
// gets exactly the messages its filter accepts, each once and in capture order, and the clients
// that accept one message share one notification for it.
TEST_F(MidiCommTest, FilteredClientsGetEachAcceptedMessageOnceInOrderThroughOneNotification)
{
    struct Rule
    {
        bool deny;
        unsigned char prefix;
        // Mirrors the one-byte-prefix filter: an allow rule accepts only a first byte equal to
        // prefix, and a deny rule accepts any other first byte.
        bool Accepts(const MidiBytes& bytes) const { return (bytes[0] == prefix) != deny; }
    };
    // Clients 0 and 2 allow only control changes or only note ons. Client 1 denies the clock byte,
    // which is never sent, so it should get every message. Client 3 denies system exclusive.
    const Rule rules[] = {{false, 0xB0}, {true, 0xF8}, {false, 0x90}, {true, 0xF0}};
    std::vector<RCPtr<CaptureClient>> clients;
    for (const Rule& rule : rules) {
        clients.push_back(AddClient());
        auto filter = QZ::LMidiFilterByDenyAllowPrefixLists::Create();
        QZ::Array<MidiMessage> list;
        list.Append(MidiMessage(static_cast<signed char>(rule.prefix)));
        if (rule.deny)
            filter->SetDenyPrefixes(list);
        else
            filter->SetAllowPrefixes(list);
        mService->SetMidiFilter(RCPtr<QZ::LNotificationClient>(clients.back()), RCPtr<QZ::LIMidiFilter>(filter));
    }

    // Message i carries i in its first two data bytes.
    constexpr int kMessages = 3000;
    std::vector<MidiBytes> messages;
    MidiBytes burst;
    // i % 5 chooses the kind: 0 and 1 give a control change, 2 a note on, 3 aftertouch, 4 system
    // exclusive. The hi and lo bytes hold i in 7-bit halves; i below 3000 keeps hi at most 23.
    for (int i = 0; i < kMessages; ++i) {
        const unsigned char hi = static_cast<unsigned char>((i >> 7) & 0x7F);
        const unsigned char lo = static_cast<unsigned char>(i & 0x7F);
        MidiBytes message;
        switch (i % 5) {
        case 0:
        case 1: message = {0xB0, hi, lo}; break;
        case 2: message = {0x90, hi, lo}; break;
        case 3: message = {0xA0, hi, lo}; break;
        default:
            message = {0xF0, hi, lo};
            // Padding uses i % 100, which is always below 0x80. The total length is 4, 74 or 144
            // bytes: i = 9 gives 4, i = 4 gives 74, i = 14 gives 144.
            message.resize(3 + (i % 3) * 70, static_cast<unsigned char>(i % 100)); // up to 4 slots
            message.push_back(0xF7);
            break;
        }
        burst.insert(burst.end(), message.begin(), message.end());
        messages.push_back(message);
    }
    RCPtr<LRefCountedObject> capture = OpenCapture(QZSim::kControlSurfaceName);
    mUnit->Midi().SendFromDevice(QZSim::kControlSurfaceName, burst);

    // The first client to receive message i records the notification address; every later client
    // that accepts i must show the same address.
    std::map<int, const QZ::LNotification*> notificationOf;
    for (std::size_t c = 0; c < clients.size(); ++c) {
        std::vector<MidiBytes> expected;
        for (const MidiBytes& message : messages)
            if (rules[c].Accepts(message))
                expected.push_back(message);
        ASSERT_TRUE(clients[c]->WaitFor(expected.size(), 20000)) << "client " << c;
        // Waiting for full delivery after reaching the expected count lets the exact-size check
        // catch extra or repeated captures.
        ASSERT_TRUE(mUnit->Midi().WaitUntilDelivered(5000));
        const auto captures = clients[c]->Captures();
        ASSERT_EQ(captures.size(), expected.size()) << "client " << c;
        for (std::size_t k = 0; k < captures.size(); ++k) {
            ASSERT_EQ(captures[k].bytes, expected[k]) << "client " << c << ", capture " << k;
            const int index = captures[k].bytes[1] * 128 + captures[k].bytes[2];
            const auto known = notificationOf.emplace(index, captures[k].notification);
            ASSERT_EQ(known.first->second, captures[k].notification) << "message " << index;
        }
    }
    // A nonzero count would mean that captures overflowed the service's storage and were dropped.
    EXPECT_EQ(mService->GetLostCaptureCount(), 0u);
}

// Messages still waiting when their port closes carry its name and id all the same; the service
// forgets a closed port's name once they are delivered, and at once when none waits.
TEST_F(MidiCommTest, MessagesCapturedBeforeTheirPortClosesKeepItsName)
{
    RCPtr<CaptureClient> client = AddClient();
    std::promise<void> release;
    // The first delivery blocks until release is set, keeping the rest of the burst waiting inside
    // the service.
    client->HoldNextDeliveryUntil(release.get_future().share());
    RCPtr<LRefCountedObject> capture = OpenCapture(QZSim::kControlSurfaceName);
    const std::uint32_t portID = mService->GetCapturePortID(capture);
    // An open port has one stored name.
    EXPECT_EQ(mService->GetCapturePortNameCount(), 1u);
    constexpr int kMessages = 50;
    MidiBytes burst;
    for (int i = 0; i < kMessages; ++i)
        burst.insert(burst.end(), {0xB0, 0x01, static_cast<unsigned char>(i)});
    mUnit->Midi().SendFromDevice(QZSim::kControlSurfaceName, burst);
    // From here on, every byte of the burst has been captured, while the first delivery is still
    // held.
    ASSERT_TRUE(mUnit->Midi().WaitUntilDelivered(5000)); // all captured, the first held in delivery

    // Closes the port while its messages are still waiting for delivery.
    capture = RCPtr<LRefCountedObject>();
    EXPECT_EQ(mService->GetOpenCapturePortCount(), 0u);
    release.set_value();
    ASSERT_TRUE(client->WaitFor(kMessages));
    const auto captures = client->Captures();
    for (int i = 0; i < kMessages; ++i) {
        EXPECT_EQ(captures[i].bytes, (MidiBytes{0xB0, 0x01, static_cast<unsigned char>(i)}));
        EXPECT_EQ(captures[i].portName, QZSim::kControlSurfaceName) << "message " << i;
        EXPECT_EQ(captures[i].portID, portID);
    }
    // The name is forgotten only after the waiting messages are delivered, so this polls for up to
    // five seconds instead of checking once.
    for (int waited = 0; mService->GetCapturePortNameCount() != 0 && waited < 5000; waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(mService->GetCapturePortNameCount(), 0u);

    // opened and closed with nothing captured: nothing is kept
    for (int i = 0; i < 5; ++i)
        OpenCapture(QZSim::kJogDisplayLeftName);
    EXPECT_EQ(mService->GetCapturePortNameCount(), 0u);
}

// A port whose last handle is being let go of (its removal from the service's list under way on
// another thread) is not handed to someone who opens its name at that moment: that caller gets a
// newly opened port, and the removal finds no reference left.
TEST_F(MidiCommTest, APortBeingLetGoOfIsNotHandedOutAgain)
{
    QZTest::AssertionRecorder asserts;
    RCPtr<LRefCountedObject> old = OpenCapture(QZSim::kControlSurfaceName);
    // Raw pointer kept so the spin loop can read Releasing while the other thread drops the last
    // handle.
    LRefCountedObject* const oldPort = old.Get();

    // Opening another device's port locks the list; meanwhile the old port's last handle goes on
    // another thread, and once that release has begun its removal, the control surface is opened.
    auto provider = std::make_shared<QZTest::HookedMidiPortProvider>(QZ::GetMidiPortProvider());
    RCPtr<LRefCountedObject> reopened;
    bool handedTheOldPort = false;
    std::thread releaser;
    // Runs while the service opens the other device, between the start and end of that open. It
    // drops the old handle on another thread, spins until the release has begun, and then opens
    // the control surface again on this thread.
    provider->mStepOnOpen = [&] {
        releaser = std::thread([&] { old = RCPtr<LRefCountedObject>(); });
        while (oldPort->Releasing.Get() == 0)
            std::this_thread::yield();
        reopened = OpenCapture(QZSim::kControlSurfaceName);
        handedTheOldPort = reopened.Get() == oldPort;
    };
    // The hooked provider is in place only for the single open at 470 and is restored right after
    // it.
    QZ::SetMidiPortProvider(provider);
    RCPtr<LRefCountedObject> other = OpenCapture(QZSim::kJogDisplayLeftName);
    QZ::SetMidiPortProvider(provider->mInner);
    // The releaser must finish before the checks; it also references locals of this test.
    releaser.join();

    EXPECT_FALSE(handedTheOldPort);
    EXPECT_NE(reopened.Get(), nullptr);
    EXPECT_EQ(mUnit->Midi().OpenInputs(QZSim::kControlSurfaceName), 1u);
    // The jog display port and the newly opened control surface port; the old port is gone.
    EXPECT_EQ(mService->GetOpenCapturePortCount(), 2u);
    // No assertion fired, so the removal found no stale reference to the old port.
    EXPECT_EQ(asserts.Count(), 0u) << QZTest::Describe(asserts.Records());
}

// A render port's old device closes after the port's output lock: a send from another thread
// while it closes (a device close may take its time) is not held up, and goes to the device that
// replaced it, if any.
TEST_F(MidiCommTest, ARenderPortsOldDeviceClosesAfterTheOutputLock)
{
    struct Case
    {
        const char* name;
        std::function<void(QZ::LMidiRenderPort&)> replaceDevice;
    };
    // Both cases make the render port close its old output device: one through a replug and
    // reopen, the other by closing it directly.
    const std::vector<Case> cases = {
        {"reopened after a replug",
            [this](QZ::LMidiRenderPort&) {
                ASSERT_TRUE(mUnit->Midi().Unplug(QZSim::kLoopbackName));
                ASSERT_TRUE(mUnit->Midi().Replug(QZSim::kLoopbackName));
                OpenRender(QZSim::kLoopbackName);
            }},
        {"closed", [](QZ::LMidiRenderPort& port) { port.CloseDevice(); }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        auto provider = std::make_shared<QZTest::HookedMidiPortProvider>(QZ::GetMidiPortProvider());
        QZ::SetMidiPortProvider(provider);
        RCPtr<LRefCountedObject> render = OpenRender(QZSim::kLoopbackName);
        auto* port = dynamic_cast<QZ::LMidiRenderPort*>(render.Get());
        ASSERT_NE(port, nullptr);

        std::unique_ptr<QZTest::CallOnAnotherThread> sending;
        bool sentInTime = false;
        // Runs while the old output closes. It starts a send on another thread and allows five
        // seconds; a close performed under the output lock would hold the send up and leave
        // sentInTime false.
        provider->mStepOnOutputClose = [&] {
            sending = std::make_unique<QZTest::CallOnAnotherThread>(
                [&] { mService->SendMidiMessage(render, MidiMessage(static_cast<signed char>(0xF8))); });
            sentInTime = sending->ReturnedWithin(std::chrono::seconds(5));
        };
        test.replaceDevice(*port);
        QZ::SetMidiPortProvider(provider->mInner);
        // Still null if the close hook never ran, meaning the case never reached the old device's
        // close.
        ASSERT_NE(sending, nullptr) << "the old device did not close";
        // Destroys the sending thread's wrapper before its captured references leave scope.
        sending.reset();

        EXPECT_TRUE(sentInTime) << "the old device closed under the output lock";
        // Closes the render port so that the next case's OpenRender makes a new one instead of
        // reusing this one.
        render = RCPtr<LRefCountedObject>();
    }
}

TEST(ToolkitMidiPortProviderTest, WithoutASequencerListsAndOpensNothing)
{
    // /dev/snd/seq is the ALSA sequencer device on Linux; the test only makes sense on a machine
    // without one.
    if (access("/dev/snd/seq", F_OK) == 0)
        GTEST_SKIP() << "this machine has a sequencer";
    QZ::ToolkitMidiPortProvider provider;
    EXPECT_EQ(provider.GetInputNames().GetCount(), 0u);
    EXPECT_EQ(provider.GetOutputNames().GetCount(), 0u);
    EXPECT_EQ(provider.OpenOutput(String("Any")), nullptr);
    // Both an id-shaped string and malformed text report false when there is no sequencer.
    EXPECT_FALSE(QZ::IsSequencerPortSubscribedByThisProcess("20-0", true));
    EXPECT_FALSE(QZ::IsSequencerPortSubscribedByThisProcess("not an id", false));

    RCPtr<QZ::LMidiComm> service = QZ::LMidiComm::Create();
    RCPtr<LRefCountedObject> port;
    // Opening fails when the provider lists nothing, and the handle stays null.
    EXPECT_EQ(service->OpenCapturePort(String("Any"), port), QZ::kResultFailed);
    EXPECT_EQ(port.Get(), nullptr);
}

} // namespace
