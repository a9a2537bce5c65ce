#pragma once
// The factory test of the two jog-wheel displays. In the background it brings the displays into a
// known state: waits until every display answers the MIDI identity inquiry, tells them to decode
// pictures, waits 20 seconds and for their answers again, uploads the four test pictures into
// artwork slots 1 to 4 of each and colours their elements. Then the operator steps with the
// control surface's encoder through the subtests, each showing one pattern on both displays; when
// the last subtest is reached the engine announces that the operator may judge the result. The
// jog-wheel display test view creates it, hands it its parameters, activates and deactivates it
// and listens for "NID_JOG_WHEEL_DISPLAY_TEST_ENGINE_CHANGED" from the "application" center.
//
// Threads: the view's calls and the destructor on the message thread; the initialisation on the
// engine's own thread; encoder steps on the thread that distributes captured MIDI. mMutex
// serialises every entry point that drives the display controllers (reset, the two encoder
// handlers) and the start and end of the initialisation; the initialisation thread never takes
// it, so Uninitialize may join while holding it. The display clients closed under it are let go of
// after it is unlocked. Every wait and pause goes through one clock on
// the monotonic time (the RTC test may set the wall clock), which tests replace.

#include "Panel/Engine/TestAppCommon/EncoderMidiClient.h"
#include "Panel/Engine/TestAppCommon/JogWheelDisplayController.h"
#include "Panel/Engine/TestAppCommon/JogWheelDisplayTestImageProvider.h"
#include "Panel/Engine/TestAppCommon/MidiManager.h"
#include "QZFramework/MidiAndAudio/Midi/MidiMessage.h"
#include "QZFramework/Notification/NotificationClient.h"
#include "QZFramework/Notification/NotificationHandler.h"
#include "QZFramework/Notification/NotificationReceiveChain.h"
#include "QZFramework/ObjectBase/RefCountedObject.h"
#include "QZFramework/Utilities/Storage/QZArray.h"
#include "QZFramework/Utilities/Storage/StringT.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace QZ {

namespace JogWheelDisplayTestEngineSource {
constexpr const char* kPath = "Panel/Engine/TestAppCommon/JogWheelDisplayTestEngine";
constexpr int kLineNoNotificationHandler = 25;
constexpr int kLineNoEncoderClient = 28;
constexpr const char* kNoNotificationHandlerDetail = "Null Pointer : Failed to create LNotificationHandler";
constexpr const char* kNoEncoderClientDetail = "Null Pointer : Failed to create LEncoderMidiClient";
} // namespace JogWheelDisplayTestEngineSource

// The engine's time: every wait for an abort and every pause between messages.
class IJogWheelDisplayTestClock
{
public:
    virtual ~IJogWheelDisplayTestClock() = default;
    // The monotonic time at which a wait of ms milliseconds that begins now ends.
    virtual std::chrono::steady_clock::time_point Deadline(std::uint32_t ms) = 0;
    // Blocks the caller for ms milliseconds.
    virtual void Pause(std::uint32_t ms) = 0;
};

// The steady clock itself.
class MonotonicJogWheelDisplayTestClock : public IJogWheelDisplayTestClock
{
public:
    std::chrono::steady_clock::time_point Deadline(std::uint32_t ms) override;
    void Pause(std::uint32_t ms) override;
};

struct JogWheelDisplayEntry
{
    RCPtr<LJogWheelDisplayController> controller;
    MidiPortProperties portProperties;
};

struct JogWheelDisplayTestEngineParams
{
    // Whether the sixth subtest (each display's number) is part of the sequence.
    bool displayIdSubtestEnabled = false;
    // A message of this set steps back one subtest, one of the other forward.
    Array<MidiMessage> previousSubtestMessages;
    Array<MidiMessage> nextSubtestMessages;
};

// The payload of "NID_JOG_WHEEL_DISPLAY_TEST_ENGINE_CHANGED": type 0 carries the new state, type 1
// the verification flag, in the same place.
struct JogWheelDisplayTestEngineChangedNotificationPayload
{
    static constexpr std::int32_t kStateChanged = 0;
    static constexpr std::int32_t kVerificationChanged = 1;

    std::int32_t type = kStateChanged;
    union {
        std::int32_t state;
        bool verificationEnabled;
    };

    JogWheelDisplayTestEngineChangedNotificationPayload()
        : state(0)
    {
    }
};

class LJogWheelDisplayTestEngine : public LNotificationClient, public LEncoderMidiClientCallbackReceiver
{
public:
    using String = StringT<char, unsigned short>;

    enum State : std::int32_t
    {
        NotInitialized = 0,
        Initialing = 1,
        Initialized = 2
    };

    // Subtest numbers.
    enum Subtest : std::int32_t
    {
        Off = 0,
        WhiteSquare = 1,
        WhiteRings = 2,
        Brightness100 = 3,
        Brightness25 = 4,
        DisplayID = 5
    };

    static constexpr std::uint32_t kFirstWaitMs = 1000;
    static constexpr std::uint32_t kInquiryRetryMs = 500;
    static constexpr std::uint32_t kDecodeWaitMs = 20000;
    static constexpr std::uint32_t kInquiryWaitMs = 500;
    static constexpr std::uint32_t kInquiryPauseMs = 20;
    static constexpr std::uint32_t kOffPauseMs = 50;
    static constexpr signed char kInquiryChannel = 0x7F;
    // The display ports are the required ports of this function (indexes 0, 1, ...); the encoder
    // is on the control surface's.
    static constexpr std::int32_t kDisplayFunctionID = 1;
    static constexpr std::int32_t kEncoderFunctionID = 0;
    static constexpr std::int32_t kEncoderFunctionIndex = 0;

    // Throws a "Runtime Error" when the handler table or the encoder client cannot be made.
    static RCPtr<LJogWheelDisplayTestEngine> Create();
    // Uninitialize (abort and join), then the members.
    ~LJogWheelDisplayTestEngine() override;

    QZ_NOTIFICATION_CHAIN_ROOT(QZ::LJogWheelDisplayTestEngine, true)

    // Replace the clock and the pictures (by default the built-in ones); before Initialize only.
    void SetClock(std::shared_ptr<IJogWheelDisplayTestClock> clock) { mClock = std::move(clock); }
    void SetImageProvider(std::shared_ptr<const JogWheelDisplayTestImageProvider> provider)
    {
        mImageProvider = std::move(provider);
    }

    // 0x8000FFFF outside NotInitialized (the earlier parameters stay); otherwise takes the
    // parameters, gives the encoder client its two message sets and returns InitializeAsync's result.
    QZRESULT Initialize(const JogWheelDisplayTestEngineParams& params);
    // Starts the initialisation: 0 when started, 1 when already initialising or initialised.
    QZRESULT InitializeAsync();
    // Listens to the encoder, then InitializeAsync's result.
    QZRESULT Activate();
    // ResetSubtest, then stops listening to the encoder.
    void Deactivate();
    // While initialised: every display off and the verification flag posted false. Returns 0.
    QZRESULT ResetSubtest();
    // Aborts and joins the initialisation, then NotInitialized (posted). Returns 0.
    QZRESULT Uninitialize();

    // The encoder client: a message of previousSubtestMessages steps back (increase), one of
    // nextSubtestMessages forward (decrease). Only while initialised.
    void OnEncoderValueIncreased() override;
    void OnEncoderValueDecreased() override;
    // Lets go of the encoder client's reference and of every registration.
    QZRESULT RemoveContainedReferences() override;

    // A handler for the MIDI manager's connection notifications; no table binds it. Returns 1.
    NotificationHandlerResultCode OnMidiDeviceConnectionStatusChanged(
        const RCPtr<LNotificationDistributor>& from, const ConstRCPtr<LNotification>& notification);

    State GetState() const { return static_cast<State>(mState.load()); }
    std::int32_t GetCurrentSubtest() const { return mCurrentSubtest.load(); }

    static const char* StateToString(std::int32_t state);
    static const char* SubtestToString(std::int32_t subtest);

private:
    LJogWheelDisplayTestEngine();

    void Trace(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    void SetState(State state);
    void PostVerificationEnabled(bool enabled);
    void Post(const JogWheelDisplayTestEngineChangedNotificationPayload& payload);
    void CreateDisplayEntries();

    void InitDisplayWorker();
    bool WaitForAbort(std::uint32_t ms);
    void AbortInitialization();
    bool InquireDisplays();
    void SendEnableImageDecoding();
    void UploadTestImages();
    void UploadImage(JogWheelDisplayEntry& entry, signed char slot, std::uint32_t type, const RCPtr<LIBuffer>& image);
    // Called with mMutex held (or from the initialisation thread before Initialized). The display
    // clients they close are appended to letGo, which the outermost caller lets go of after its
    // unlock: a client's last release unregisters it and closes its ports (on the MIDI thread,
    // inside a delivery of the same service), and the other entry points do not wait for that.
    void EnterSubtest(std::int32_t subtest, std::vector<RCPtr<LMidiClient>>& letGo);
    void StepBack(std::vector<RCPtr<LMidiClient>>& letGo);
    void StepForward(std::vector<RCPtr<LMidiClient>>& letGo);

    RCPtr<LNotificationHandler<LJogWheelDisplayTestEngine>> mNotificationHandlerRCPtr;
    JogWheelDisplayTestEngineParams mParams;
    std::mutex mMutex;
    std::atomic<std::int32_t> mState{NotInitialized};
    std::atomic<std::int32_t> mCurrentSubtest{Off};
    RCPtr<LEncoderMidiClient> mEncoderMidiClientRCPtr;
    // Set while the encoder client holds this engine as its receiver.
    std::atomic<bool> mEncoderHoldsThis{false};
    std::vector<JogWheelDisplayEntry> mDisplays;
    std::thread mInitializeDisplaysThread;
    std::atomic<bool> mAbortInitialization{false};
    std::condition_variable mAbortCondition;
    std::mutex mAbortMutex;
    std::shared_ptr<IJogWheelDisplayTestClock> mClock;
    std::shared_ptr<const JogWheelDisplayTestImageProvider> mImageProvider;
};

} // namespace QZ
