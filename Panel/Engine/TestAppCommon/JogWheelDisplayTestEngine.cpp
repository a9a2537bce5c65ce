/*
 * Runs the jog-wheel display factory test and reports its progress as notifications to the
 * application center. Create builds the engine and its encoder client. InitializeAsync starts a
 * worker thread that waits, inquires every display, enables decoding, waits, inquires again,
 * uploads the test pictures and only then sets Initialized. The encoder handlers, under mMutex,
 * step through the kSubtests rows with EnterSubtest. The clients that EnterSubtest closes are
 * collected in letGo and let go of after the unlock. Uninitialize wakes the worker through the
 * abort condition and joins it.
 */
#include "Panel/Engine/TestAppCommon/JogWheelDisplayTestEngine.h"

#include "Panel/Engine/TestAppCommon/ApplicationAccess.h"
#include "Panel/Engine/TestAppCommon/JogWheelDisplayTestImageProvider.h"
#include "Panel/Engine/TestAppCommon/MidiDeviceStatusChecker.h"
#include "Panel/Engine/TestAppCommon/MidiInquirer.h"
#include "QZFramework/Notification/NotificationIds.h"
#include "QZFramework/ObjectBase/DebugTracer.h"
#include "QZFramework/ObjectBase/Exception.h"
#include "QZFramework/ObjectBase/Wrapper.h"

#include <cstdarg>
#include <cstdio>

namespace QZ {

using namespace JogWheelDisplayTestEngineSource;

namespace {

// The category argument that every Trace line passes to the debug tracer.
constexpr int kJogWheelDisplayTestEngineProgress = -1;
// ARGB words as the protocol expects, 0xAARRGGBB: alpha FF with colour 000000 is opaque black.
constexpr std::uint32_t kOpaqueBlack = 0xFF000000u;
constexpr std::uint32_t kOpaqueWhite = 0xFFFFFFFFu;
constexpr double kFullBrightness = 1.0;

// What each subtest shows on every display: element mask, artwork slot, brightness.
struct SubtestRow
{
    const char* name;
    std::uint16_t elementMask;
    signed char artworkSlot;
    double brightness;
};
// Indexed by the Subtest enum value, so the row order must stay Off, WhiteSquare, WhiteRings,
// Brightness100, Brightness25, DisplayID. The artwork slots 1 to 4 match the upload rows below.
// EnterSubtest does not read row 0: Off is sent as mask 0 and full brightness.
constexpr SubtestRow kSubtests[] = {
    {"Off", 0, 0, 1.0},
    {"WhiteSquare", 1, 1, 1.0},
    {"WhiteRings", 0x14, 0, 1.0},
    {"Brightness100%", 1, 2, 1.0},
    {"Brightness25%", 1, 3, 0.25},
    {"DisplayID", 1, 4, 1.0},
};
// Six rows; both SubtestToString and EnterSubtest check their index against this bound.
constexpr std::int32_t kSubtestCount = static_cast<std::int32_t>(sizeof kSubtests / sizeof kSubtests[0]);
// Indexed by the State value 0..2.
constexpr const char* kStateNames[] = {"NotInitialized", "Initialing", "Initialized"};
constexpr const char* kJogWheelDisplayTestEngineUnknown = "UNKNOWN";

// The pictures and their artwork slots; type 3 (the display's number) depends on the display.
struct UploadRow
{
    std::uint32_t type;
    signed char slot;
};
// Picture types 0, 1 and 2 go into slots 1, 2 and 3; each is made once and sent to every display.
constexpr UploadRow kSharedUploads[] = {{0, 1}, {1, 2}, {2, 3}};
// Type 3 is made per display from that display's index and goes into slot 4, which the DisplayID
// subtest shows.
constexpr UploadRow kNumberUpload = {3, 4};

using ChangedPayload = LWrapper<JogWheelDisplayTestEngineChangedNotificationPayload>;

} // namespace

std::chrono::steady_clock::time_point MonotonicJogWheelDisplayTestClock::Deadline(std::uint32_t ms)
{
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
}

void MonotonicJogWheelDisplayTestClock::Pause(std::uint32_t ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

const char* LJogWheelDisplayTestEngine::StateToString(std::int32_t state)
{
    // For example, 2 gives "Initialized", while 3 or -1 gives "UNKNOWN".
    return state >= 0 && state < 3 ? kStateNames[state] : kJogWheelDisplayTestEngineUnknown;
}

const char* LJogWheelDisplayTestEngine::SubtestToString(std::int32_t subtest)
{
    // For example, 5 gives "DisplayID", while 6 gives "UNKNOWN".
    return subtest >= 0 && subtest < kSubtestCount ? kSubtests[subtest].name
                                                   : kJogWheelDisplayTestEngineUnknown;
}

RCPtr<LJogWheelDisplayTestEngine> LJogWheelDisplayTestEngine::Create()
{
    // The constructor is private, so every engine is held through an RCPtr from here.
    RCPtr<LJogWheelDisplayTestEngine> engine(new LJogWheelDisplayTestEngine());
    // Made once the engine is held, so that the client's reference to it is a counted one.
    engine->mEncoderMidiClientRCPtr = LEncoderMidiClient::CreateForFunction(
        kEncoderFunctionID, kEncoderFunctionIndex, RCPtr<LEncoderMidiClientCallbackReceiver>(engine));
    // On the throw, the local RCPtr releases the half-built engine.
    if (engine->mEncoderMidiClientRCPtr.Get() == nullptr)
        ThrowRuntimeError(ExceptionText(kRuntimeErrorKind, kNoEncoderClientDetail,
            JogWheelDisplayTestEngineSource::kPath, JogWheelDisplayTestEngineSource::kLineNoEncoderClient)
                              .c_str());
    // The encoder client's reference back to the engine is the engine's own.
    engine->AdjustContainedRefCount(1);
    // Tells RemoveContainedReferences to undo the count adjustment, and to undo it only once.
    engine->mEncoderHoldsThis.store(true);
    return engine;
}

// The clock defaults to the steady clock and the pictures to the built-in provider; SetClock and
// SetImageProvider replace them.
LJogWheelDisplayTestEngine::LJogWheelDisplayTestEngine()
    : mNotificationHandlerRCPtr(new LNotificationHandler<LJogWheelDisplayTestEngine>(this))
    , mClock(std::make_shared<MonotonicJogWheelDisplayTestClock>())
    , mImageProvider(std::make_shared<const JogWheelDisplayTestImageProvider>())
{
    if (mNotificationHandlerRCPtr.Get() == nullptr)
        ThrowRuntimeError(ExceptionText(kRuntimeErrorKind, kNoNotificationHandlerDetail,
            JogWheelDisplayTestEngineSource::kPath, kLineNoNotificationHandler)
                              .c_str());
}

LJogWheelDisplayTestEngine::~LJogWheelDisplayTestEngine()
{
    // Joins the worker, because a std::thread that is still joinable at destruction ends the
    // program.
    Uninitialize();
}

void LJogWheelDisplayTestEngine::Trace(const char* format, ...) const
{
    // Longer messages are cut to 511 characters by vsnprintf.
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    gDebugTracer.TraceLine(kJogWheelDisplayTestEngineProgress, "LJogWheelDisplayTestEngine: %s", text);
}

void LJogWheelDisplayTestEngine::Post(const JogWheelDisplayTestEngineChangedNotificationPayload& payload)
{
    // Without an application center the change is dropped silently.
    const RCPtr<LNotificationCenter> center = ApplicationAccess::GetApplicationNotificationCenter();
    if (center.Get() == nullptr)
        return;
    RCPtr<ChangedPayload> wrapped(new ChangedPayload(payload));
    // A post fails only for a closed center, at shutdown: nobody is left to tell.
    center->PostNotification(LNotification::Create(NID_JOG_WHEEL_DISPLAY_TEST_ENGINE_CHANGED, RCPtr<LRefCountedObject>(wrapped)));
}

void LJogWheelDisplayTestEngine::SetState(State state)
{
    // The exchange yields the old state for the trace; the notification is posted even when the
    // state is unchanged.
    const std::int32_t old = mState.exchange(state);
    Trace("mState: %s -> %s", StateToString(old), StateToString(state));
    JogWheelDisplayTestEngineChangedNotificationPayload payload;
    payload.type = JogWheelDisplayTestEngineChangedNotificationPayload::kStateChanged;
    payload.state = state;
    Post(payload);
}

void LJogWheelDisplayTestEngine::PostVerificationEnabled(bool enabled)
{
    JogWheelDisplayTestEngineChangedNotificationPayload payload;
    payload.type = JogWheelDisplayTestEngineChangedNotificationPayload::kVerificationChanged;
    payload.verificationEnabled = enabled;
    Post(payload);
}

QZRESULT LJogWheelDisplayTestEngine::Initialize(const JogWheelDisplayTestEngineParams& params)
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // Returns without touching mParams, so the earlier parameters stay.
        if (mState.load() != NotInitialized)
            return kResultNotAllowed;
        // Written under the lock: the encoder handlers read the flag.
        mParams = params;
    }
    // Called after the lock is released.
    mEncoderMidiClientRCPtr->SetValueMessageArrays(params.previousSubtestMessages, params.nextSubtestMessages);
    // InitializeAsync takes mMutex itself, and std::mutex is not recursive, so the scope above
    // must end first.
    return InitializeAsync();
}

QZRESULT LJogWheelDisplayTestEngine::InitializeAsync()
{
    std::lock_guard<std::mutex> lock(mMutex);
    Trace("InitializeAsync: mState=%s", StateToString(mState.load()));
    // For example, Activate after Initialize returns 1 here, and no second worker is started.
    if (mState.load() != NotInitialized)
        return 1;
    // Posts its notifications while mMutex is held.
    SetState(Initialing);
    PostVerificationEnabled(false);
    // The display list is rebuilt on each start, with new controllers.
    CreateDisplayEntries();
    // Cleared before the thread starts, so an earlier abort does not end the new worker at its
    // first wait.
    mAbortInitialization.store(false);
    mInitializeDisplaysThread = std::thread([this] { InitDisplayWorker(); });
    return kResultOk;
}

void LJogWheelDisplayTestEngine::CreateDisplayEntries()
{
    std::vector<JogWheelDisplayEntry> displays;
    // Takes indexes 0, 1, ... until the port lookup fails. With no display ports the list is
    // empty, and every later loop does nothing.
    for (std::int32_t index = 0;; ++index) {
        JogWheelDisplayEntry entry;
        if (GetMidiPortProperties(kDisplayFunctionID, index, entry.portProperties) < 0)
            break;
        entry.controller = LJogWheelDisplayController::Create();
        displays.push_back(entry);
    }
    mDisplays.swap(displays);
}

QZRESULT LJogWheelDisplayTestEngine::Activate()
{
    Trace("starting listening to encoder");
    // The result is only traced; the initialisation starts either way.
    const QZRESULT result = mEncoderMidiClientRCPtr->StartListening();
    Trace("start listening to encoder result: 0x%08X", static_cast<unsigned>(result));
    return InitializeAsync();
}

void LJogWheelDisplayTestEngine::Deactivate()
{
    // Turns the displays off while the encoder can still be heard.
    ResetSubtest();
    Trace("stoppping listening to encoder");
    mEncoderMidiClientRCPtr->StopListening();
    Trace("stopped listening to encoder");
}

QZRESULT LJogWheelDisplayTestEngine::ResetSubtest()
{
    // Declared before the lock: the displays' clients close after the unlock.
    std::vector<RCPtr<LMidiClient>> letGo;
    std::lock_guard<std::mutex> lock(mMutex);
    // Outside Initialized nothing is sent, and the result is still 0.
    if (mState.load() == Initialized) {
        EnterSubtest(Off, letGo);
        PostVerificationEnabled(false);
    }
    return kResultOk;
}

QZRESULT LJogWheelDisplayTestEngine::Uninitialize()
{
    std::lock_guard<std::mutex> lock(mMutex);
    // Only a worker in WaitForAbort wakes at once. One inside an inquiry or an upload is joined
    // only when that step has ended.
    if (mState.load() == Initialing)
        AbortInitialization();
    // The thread is also joinable after the worker ended on its own, so it is joined then too.
    if (mInitializeDisplaysThread.joinable()) {
        Trace("joining mInitializeDisplaysThread");
        mInitializeDisplaysThread.join();
        Trace("joined mInitializeDisplaysThread");
    }
    SetState(NotInitialized);
    return kResultOk;
}

void LJogWheelDisplayTestEngine::InitDisplayWorker()
{
    Trace("initDisplayWorker thread started");
    bool aborted = WaitForAbort(kFirstWaitMs);
    // Retries every 500 ms until every display answers, or until an abort.
    while (!aborted && !InquireDisplays())
        aborted = WaitForAbort(kInquiryRetryMs);
    if (!aborted) {
        SendEnableImageDecoding();
        // A fixed wait: the displays' echo of the command is not waited for.
        aborted = WaitForAbort(kDecodeWaitMs);
    }
    // A second round of inquiries, after the displays have had the decode command and the wait.
    while (!aborted && !InquireDisplays())
        aborted = WaitForAbort(kInquiryRetryMs);
    Trace("initDisplayWorker thread aborted: %d", aborted ? 1 : 0);
    if (aborted) {
        SetState(NotInitialized);
    } else {
        // Runs before Initialized is set, so no encoder step can drive the controllers during the
        // upload.
        UploadTestImages();
        SetState(Initialized);
    }
    Trace("initDisplayWorker thread exited");
}

bool LJogWheelDisplayTestEngine::WaitForAbort(std::uint32_t ms)
{
    // The deadline comes from the replaceable clock, which lets tests shorten the wait.
    const std::chrono::steady_clock::time_point deadline = mClock->Deadline(ms);
    std::unique_lock<std::mutex> lock(mAbortMutex);
    // The predicate sees a flag that was set before the wait began, so an early abort is not lost.
    mAbortCondition.wait_until(lock, deadline, [this] { return mAbortInitialization.load(); });
    // Returns false when the deadline passes without an abort.
    return mAbortInitialization.load();
}

void LJogWheelDisplayTestEngine::AbortInitialization()
{
    Trace("starting initDisplayWorker abortion notification");
    {
        std::lock_guard<std::mutex> lock(mAbortMutex);
        // Stored under mAbortMutex, so that it cannot fall between the waiter's predicate check
        // and its sleep.
        mAbortInitialization.store(true);
    }
    mAbortCondition.notify_all();
    Trace("finished initDisplayWorker abortion notification");
}

bool LJogWheelDisplayTestEngine::InquireDisplays()
{
    // Every display is asked even after one has failed, and each inquiry is followed by a 20 ms
    // pause. An empty list counts as answered.
    bool answered = true;
    for (const JogWheelDisplayEntry& entry : mDisplays) {
        RCPtr<LMidiInquirer> inquirer =
            LMidiInquirer::Create(entry.portProperties.inputPortName, entry.portProperties.outputPortName);
        const QZRESULT result = inquirer->Inquire(kInquiryChannel, 1, kInquiryWaitMs);
        mClock->Pause(kInquiryPauseMs);
        if (result < 0)
            answered = false;
    }
    return answered;
}

void LJogWheelDisplayTestEngine::SendEnableImageDecoding()
{
    for (JogWheelDisplayEntry& entry : mDisplays) {
        Trace("Sending \"Enable Image Deconding\" command to MIDI port \"%s\"",
            entry.portProperties.outputPortName.GetCString());
        // Puts the controller back in the open state in which it was found.
        const bool wasOpen = entry.controller->IsOpen();
        if (!wasOpen)
            entry.controller->Open(entry.portProperties);
        // If opening fails, that display gets no command.
        if (entry.controller->IsOpen())
            entry.controller->EnableImageDecoding();
        if (!wasOpen)
            entry.controller->Close();
    }
}

void LJogWheelDisplayTestEngine::UploadImage(
    JogWheelDisplayEntry& entry, signed char slot, std::uint32_t type, const RCPtr<LIBuffer>& image)
{
    // A picture that could not be made has no bytes to send: that slot keeps what it had.
    if (image.Get() == nullptr) {
        Trace("skipping upload of test image %u into artwork slot %d: no image", type, slot);
        return;
    }
    entry.controller->UploadAlbumArtworkPNG(slot, image);
}

void LJogWheelDisplayTestEngine::UploadTestImages()
{
    const JogWheelDisplayTestImageProvider& provider = *mImageProvider;
    // Made once with argument 0, and shared by all displays.
    RCPtr<LIBuffer> shared[3];
    for (std::size_t i = 0; i < 3; ++i)
        shared[i] = provider.GetImage(kSharedUploads[i].type, 0);
    for (std::size_t i = 0; i < mDisplays.size(); ++i) {
        JogWheelDisplayEntry& entry = mDisplays[i];
        const RCPtr<LIBuffer> number = provider.GetImage(kNumberUpload.type, static_cast<std::int32_t>(i));
        // The result of Open is not checked here; each upload and colour call goes to the
        // controller as it is.
        entry.controller->Open(entry.portProperties);
        for (std::size_t u = 0; u < 3; ++u)
            UploadImage(entry, kSharedUploads[u].slot, kSharedUploads[u].type, shared[u]);
        UploadImage(entry, kNumberUpload.slot, kNumberUpload.type, number);
        // Element colours for the subtests. WhiteRings' mask 0x14 (bits 2 and 4) turns on the two
        // elements coloured white here, while mask 1 turns on element 0.
        entry.controller->SetDisplayElementARGB(0, kOpaqueBlack);
        entry.controller->SetDisplayElementARGB(2, kOpaqueWhite);
        entry.controller->SetDisplayElementARGB(4, kOpaqueWhite);
        entry.controller->Close();
    }
}

void LJogWheelDisplayTestEngine::EnterSubtest(std::int32_t subtest, std::vector<RCPtr<LMidiClient>>& letGo)
{
    // Opens every controller first, so that each display gets its messages in the loop that
    // follows.
    for (JogWheelDisplayEntry& entry : mDisplays)
        entry.controller->Open(entry.portProperties, letGo);
    Trace("entering subtest %s", SubtestToString(subtest));
    for (JogWheelDisplayEntry& entry : mDisplays) {
        // Off turns all elements off, pauses 50 ms, then restores full brightness, so the next
        // subtest starts from brightness 1.0.
        if (subtest == Off) {
            entry.controller->EnableDisplayElements(0, 0, 0);
            mClock->Pause(kOffPauseMs);
            entry.controller->SetBrightness(kFullBrightness);
        } else if (subtest > Off && subtest < kSubtestCount) {
            const SubtestRow& row = kSubtests[subtest];
            entry.controller->EnableDisplayElements(row.elementMask, row.artworkSlot, 0);
            entry.controller->SetBrightness(row.brightness);
        }
    }
    // Each controller gives up its client. The client closes only when letGo is released after the
    // caller's unlock.
    for (JogWheelDisplayEntry& entry : mDisplays)
        letGo.push_back(entry.controller->TakeClient());
    mCurrentSubtest.store(subtest);
}

void LJogWheelDisplayTestEngine::StepBack(std::vector<RCPtr<LMidiClient>>& letGo)
{
    // For example, current 3 enters 2; at Off nothing is sent.
    const std::int32_t current = mCurrentSubtest.load();
    // Stepping back never posts the verification flag.
    if (current > Off)
        EnterSubtest(current - 1, letGo);
}

void LJogWheelDisplayTestEngine::StepForward(std::vector<RCPtr<LMidiClient>>& letGo)
{
    // Read here under the caller's mMutex, the same lock that Initialize writes it under.
    const bool displayId = mParams.displayIdSubtestEnabled;
    // The steps are 0→1→2→3→4. With DisplayID enabled, 4 goes on to 5; the last subtest reached
    // stays where it is.
    switch (mCurrentSubtest.load()) {
    case Off:
    case WhiteSquare:
    case WhiteRings:
        EnterSubtest(mCurrentSubtest.load() + 1, letGo);
        break;
    case Brightness100:
        // Without DisplayID, Brightness25 is the last subtest, so the operator may judge once it
        // is entered.
        EnterSubtest(Brightness25, letGo);
        if (!displayId)
            PostVerificationEnabled(true);
        break;
    case Brightness25:
        if (displayId) {
            EnterSubtest(DisplayID, letGo);
            PostVerificationEnabled(true);
        }
        break;
    default:
        break;
    }
}

void LJogWheelDisplayTestEngine::OnEncoderValueIncreased()
{
    // Declared before the lock: the displays' clients close after the unlock.
    std::vector<RCPtr<LMidiClient>> letGo;
    // Serialised with the reset on the message thread: both drive the same controllers.
    std::lock_guard<std::mutex> lock(mMutex);
    // An increase steps back; a decrease, below, steps forward.
    if (mState.load() == Initialized)
        StepBack(letGo);
}

void LJogWheelDisplayTestEngine::OnEncoderValueDecreased()
{
    // Declared before the lock for the same reason as in OnEncoderValueIncreased.
    std::vector<RCPtr<LMidiClient>> letGo;
    std::lock_guard<std::mutex> lock(mMutex);
    if (mState.load() == Initialized)
        StepForward(letGo);
}

QZRESULT LJogWheelDisplayTestEngine::RemoveContainedReferences()
{
    // The exchange makes a second call skip this block.
    if (mEncoderHoldsThis.exchange(false)) {
        AdjustContainedRefCount(-1);
        // An empty receiver drops the client's reference to the engine.
        mEncoderMidiClientRCPtr->SetCallbackReceiver(RCPtr<LEncoderMidiClientCallbackReceiver>());
    }
    // Every registration, then the object base's check.
    return LNotificationClient::RemoveContainedReferences();
}

NotificationHandlerResultCode LJogWheelDisplayTestEngine::OnMidiDeviceConnectionStatusChanged(
    const RCPtr<LNotificationDistributor>&, const ConstRCPtr<LNotification>& notification)
{
    const auto* payload =
        dynamic_cast<const LMidiDeviceConnectionStatusChangedNotification*>(notification->GetPayload().Get());
    // Other payload types are ignored, and still return 1.
    if (payload == nullptr)
        return 1;
    const bool connected = payload->mStatus == LMidiDeviceConnectionStatusChangedNotification::kConnected;
    Trace("MIDI device connection status changed: device=\"%s\", status=%s", payload->mDeviceName.GetCString(),
        connected ? "connected" : "disconnected");
    if (connected) {
        bool ours = false;
        // Matches on the input port name only.
        for (const JogWheelDisplayEntry& entry : mDisplays)
            ours = ours || entry.portProperties.inputPortName == payload->mDeviceName;
        // This starts the initialisation only from NotInitialized; otherwise InitializeAsync
        // returns 1.
        if (ours)
            InitializeAsync();
    } else {
        // Any disconnection uninitialises, whichever device it names.
        Uninitialize();
    }
    return 1;
}

} // namespace QZ
