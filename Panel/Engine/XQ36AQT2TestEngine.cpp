/*
 * Wraps the generic test engine with one step before each whole test. A MIDI client bound to the
 * control surface's port is opened, the prepared configuration index decides which microphone
 * inputs to switch off, the matching message pairs are sent, and the client is closed before the
 * generic pre-run step. The client is created once in the constructor and released in the
 * destructor; the other hooks only trace or forward.
 */
#include "Panel/Engine/XQ36AQT2TestEngine.h"

#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/DebugTracer.h"

namespace QZ {
namespace AQT2 {

namespace {

// The control surface's port: function id 0, index 0.
constexpr std::int32_t kControlSurfaceFunctionId = 0;
constexpr std::int32_t kControlSurfaceFunctionIndex = 0;

// Note on and note off at velocity 0 switch a microphone input off.
const char* const kMic1Off[] = {"902400", "802400"};
const char* const kMic2Off[] = {"902500", "802500"};

// Copies both hex texts, note on first, into the string array form that SendHexMessages takes.
StringArrayT<char, unsigned short> Messages(const char* const (&texts)[2])
{
    StringArrayT<char, unsigned short> messages;
    for (const char* text : texts)
        messages.Add(String(text));
    return messages;
}

} // namespace

RCPtr<LXQ36TestEngine> LXQ36TestEngine::Create()
{
    return RCPtr<LXQ36TestEngine>(new LXQ36TestEngine());
}

LXQ36TestEngine::LXQ36TestEngine()
    : mMidiClientRCPtr(LMidiClient::CreateForFunction(kControlSurfaceFunctionId, kControlSurfaceFunctionIndex,
          RCPtr<LMidiClientCallbackReceiver>()))
{
}

LXQ36TestEngine::~LXQ36TestEngine()
{
    mMidiClientRCPtr = RCPtr<LMidiClient>();
}

void LXQ36TestEngine::ProcessPreWholeTestStarted()
{
    gDebugTracer.TraceLine(-1, "LXQ36TestEngine::ProcessPreWholeTestStarted");
    // Without a client the MIDI step is skipped and only the generic step runs.
    if (mMidiClientRCPtr)
    {
        mMidiClientRCPtr->Open();
        std::int32_t index = -1;
        // When no configuration index is available it asserts and sends nothing, but the client is
        // still closed.
        if (!GetCurrentConfigurationIndex(index))
        {
            LogAssertion(kSourcePath, kNotPreparedLine);
        }
        else
        {
            // Configurations 0, 2 and 4 measure microphone input 1, 1, 3 and 5 input 2; the others
            // the auxiliary input or the measuring interface, with both microphones off.
            const bool mic1Route = index == 0 || index == 2 || index == 4;
            const bool mic2Route = index == 1 || index == 3 || index == 5;
            // For example, index 3 sets mic2Route, so only the microphone 1 pair is sent; index 6
            // matches neither route, so both pairs are sent.
            const bool disableMic1 = !mic1Route;
            const bool disableMic2 = !mic2Route;
            gDebugTracer.TraceLine(-1, "MIC status: disableMic1=%d, disableMic2=%d", disableMic1 ? 1 : 0,
                disableMic2 ? 1 : 0);
            if (disableMic1)
                mMidiClientRCPtr->SendHexMessages(Messages(kMic1Off));
            if (disableMic2)
                mMidiClientRCPtr->SendHexMessages(Messages(kMic2Off));
        }
        mMidiClientRCPtr->Close();
    }
    // The base step runs after the MIDI messages, so the inputs are already switched when the
    // generic run begins.
    LTestEngine::ProcessPreWholeTestStarted();
}

void LXQ36TestEngine::ProcessPostWholeTestCompleted(std::int32_t result)
{
    gDebugTracer.TraceLine(-1, "LXQ36TestEngine::ProcessPostWholeTestCompleted");
    LTestEngine::ProcessPostWholeTestCompleted(result);
}

void LXQ36TestEngine::ProcessPreSubtestStarted(std::int32_t subtestIndex)
{
    LTestEngine::ProcessPreSubtestStarted(subtestIndex);
}

void LXQ36TestEngine::ProcessPostSubtestCompleted(std::int32_t subtestIndex)
{
    LTestEngine::ProcessPostSubtestCompleted(subtestIndex);
}

} // namespace AQT2
} // namespace QZ
