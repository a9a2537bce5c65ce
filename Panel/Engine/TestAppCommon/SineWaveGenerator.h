#pragma once
// The test-tone source of the audio tests: renders a sine of a given frequency and level into the
// render buffers of one audio period, the same samples on every channel, and keeps its phase so
// that consecutive periods join without a step. The audio quality recorder and the routing tests
// hold one by value and call Render from their audio callback; LSineWaveGenerator is the counted
// form for sharing.
//
// Render runs on the thread that delivers the owner's periods: it allocates nothing and takes no
// lock. The setters belong to the owner's control code, which hands changes over to that thread.

#include "QZFramework/ObjectBase/RefCountedObject.h"
#include "QZFramework/Utilities/Storage/Iterable.h"
#include "QZFramework/Utilities/Storage/LBuffer.h"

namespace QZ {

class SineWaveGenerator
{
public:
    // All fields 0.
    SineWaveGenerator();
    // Silent (gain 0) until SetLevel, renders nothing (increment 0) until SetFrequency.
    explicit SineWaveGenerator(double sampleRate);
    // Level in dB relative to full scale (0 dB is a peak of 1.0), frequency in Hz. Asserts
    // levelDb <= 0, frequency >= 0 and sampleRate >= 0, and carries on. No silence threshold here:
    // -200 dB gives a gain of about 1e-10.
    SineWaveGenerator(double levelDb, double frequency, double sampleRate);

    // Levels of -200 dB and below (and NaN) give exact silence.
    void SetLevel(double levelDb);
    double GetLevel() const { return mLevelDb; }
    // Keeps the phase, so a frequency change continues the waveform without a jump.
    void SetFrequency(double frequency);
    double GetFrequency() const { return mFrequency; }
    void SetPhase(double radians) { mPhase = radians; }
    double GetPhase() const { return mPhase; }
    double GetSampleRate() const { return mSampleRate; }
    float GetGain() const { return mGain; }
    double GetPhaseIncrement() const { return mPhaseIncrement; }

    // Recomputes the phase advance per frame from the frequency; keeps it while the rate is 0.
    void UpdatePhaseIncrement();

    // Writes numFrames frames of the tone into every channel from frame startFrame on: the sine is
    // evaluated once per frame into channel 0 and copied to the others. Each channel must hold at
    // least startFrame + numFrames floats. No channels: nothing happens. A zero phase increment
    // asserts and writes nothing. The phase is wrapped once per call, after the block.
    void Render(float* const* channels, unsigned numChannels, int startFrame, unsigned numFrames);
    // The same over counted buffers, one per channel, each read as an array of floats.
    void Render(const IArray<RCPtr<LIBuffer>>& buffers, int startFrame, unsigned numFrames);

private:
    // Renders into first[0 .. numFrames) and advances and wraps the phase; false (after the
    // assertion) when there is no phase increment.
    bool RenderFirst(float* first, unsigned numFrames);

    double mSampleRate;
    double mLevelDb;
    double mFrequency;
    float mGain;
    double mPhaseIncrement;
    double mPhase;
};

// The counted form of the generator, for sharing through RCPtr.
class LSineWaveGenerator : public virtual LRefCountedObject, public SineWaveGenerator
{
public:
    LSineWaveGenerator(double levelDb, double frequency, double sampleRate);
    ~LSineWaveGenerator() override;

    static RCPtr<LSineWaveGenerator> Create(double levelDb, double frequency, double sampleRate);
};

} // namespace QZ
