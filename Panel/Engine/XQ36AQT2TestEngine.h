#pragma once
// The audio quality test engine of the XQ36: the generic engine with one step before every run.
// Over MIDI it tells the unit's control surface to switch off the microphone inputs that the
// prepared configuration does not measure, so that only the input on the measured route stays
// live. The inputs are not switched on again after the run.
//
// Threads: as the generic engine; the MIDI client is opened, used and closed on the worker thread
// inside each run.

#include "Panel/Engine/TestAppCommon/AQT2TestEngine.h"
#include "Panel/Engine/TestAppCommon/MidiClient.h"

namespace QZ {
namespace AQT2 {

class LXQ36TestEngine : public LTestEngine
{
public:
    static RCPtr<LXQ36TestEngine> Create();
    ~LXQ36TestEngine() override;

    void ProcessPreWholeTestStarted() override;
    void ProcessPostWholeTestCompleted(std::int32_t result) override;
    void ProcessPreSubtestStarted(std::int32_t subtestIndex) override;
    void ProcessPostSubtestCompleted(std::int32_t subtestIndex) override;

    static constexpr const char* kSourcePath = "Panel/Engine/XQ36AQT2TestEngine";
    static constexpr int kNotPreparedLine = 33;

private:
    LXQ36TestEngine();

    RCPtr<LMidiClient> mMidiClientRCPtr;
};

} // namespace AQT2
} // namespace QZ
