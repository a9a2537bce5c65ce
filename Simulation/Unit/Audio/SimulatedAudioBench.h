#pragma once
// The simulated unit's audio side: the sound cards a PC lacks (the unit's own card, the measuring
// interface, the board's USB audio gadget and the routing test's interface), registered as the
// toolkit's "ALSA" device type through the adapter's registration point, so that the framework
// finds them for the ALSA back-end ahead of the PC's own cards; and the bench of cables between
// them, the route table, which loops render channels back to capture channels.
//
// Two clocks: RealTime, a thread paced by the monotonic clock (what the application on a PC uses),
// and Pumped, in which nothing runs until a test calls Pump on its own thread, so that a test
// reaches underruns and overruns by holding the device's worker or the receiver.
//
// All cards share one frame clock at the rate of the device started first (mixed rates are not
// simulated). A period of a device covers frames [t, t + P) of that clock and is delivered when the
// clock reaches t + P; what the callback renders then plays on frames [t + P, t + 2P). A capture
// frame t of a route reads the frame rendered at t - delayFrames, so a sample written by a client
// returns delayFrames + P frames later in its capture stream (P the capturing device's period).
//
// The cards keep the toolkit device's contract: about-to-start on the starting thread before the
// callback is installed, stopped after it is removed, and no period once stop returns.

#include "Simulation/Unit/Audio/SimulatedAudioRoute.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace QZSim {

// The cards, in the toolkit's "card, device; description" naming.
extern const char* const kUnitCardName;            // 4 render, 2 capture
extern const char* const kMeasuringInterfaceName;  // 2 capture
extern const char* const kGadgetCardName;          // 2 render, 2 capture
extern const char* const kRoutingInterfaceName;    // 4 render, 8 capture

struct SimulatedCardSpec
{
    std::string name;
    int renderChannels = 0;
    int captureChannels = 0;
};

class SimulatedAudioBench
{
public:
    enum class Clock
    {
        RealTime,
        Pumped,
    };

    // The four cards with the default routes; not registered anywhere (see InstallSimulatedAudio).
    explicit SimulatedAudioBench(Clock clock);
    // Stops the clock thread; devices still open go silent (their cards stay valid).
    ~SimulatedAudioBench();
    SimulatedAudioBench(const SimulatedAudioBench&) = delete;
    SimulatedAudioBench& operator=(const SimulatedAudioBench&) = delete;

    // The cards and what every card offers.
    static std::vector<SimulatedCardSpec> Cards();
    static std::vector<double> SampleRates();   // 44100, 48000, 88200, 96000
    static std::vector<int> BufferSizes();      // 64 to 2048
    static constexpr int kDefaultBufferSize = 512;

    // The cabling of the unit's audio quality test: the unit's outputs 0 and 1 into its own
    // inputs 0 and 1 (balanced) and into the measuring interface's inputs 0 and 1, outputs 2 and 3
    // (headphones) into the unit's microphone inputs; plus a loop on each output of the gadget and
    // the routing interface. Every level lies inside the unit's quality limits with margin.
    // The measurement limits its band to 20 Hz .. 20 kHz (second-order Butterworth corners, -3 dB
    // at each), so the routes carry no low-pass of their own and only the unit's own inputs a
    // high-pass in the band: the levels after that conditioning sit inside the unit's limits with
    // about 1 dB or more to spare. The master outputs' coupling corner (10 Hz) settles within the
    // first half of a recording (16 ms), so the analysed half holds the steady state. Figures at
    // 44100 Hz (SimulatedAudioRoute::ExpectedFigures for the raw peak, SNR and THD+N over the
    // whole band; one route's noise, -105 dBFS RMS; a capture channel fed by two routes has 3 dB
    // more):
    //   route (render -> capture)     level  gain  high-pass  peak dBFS at 20 / 1k / 20k Hz
    //                                                         raw                    conditioned            SNR   THD+N %
    //   unit 0 -> unit 0              -18    7.1   100 Hz     -25.05 / -10.94 / -10.90   -28.06 / -10.94 / -13.91   91.0  0.0064
    //   unit 1 -> unit 1              -18    7.6   105 Hz     -24.96 / -10.45 / -10.40   -27.97 / -10.45 / -13.41   91.5  0.0067
    //   unit 2 -> unit 0, 3 -> 1      -18   11.1   112 Hz     -22.00 /  -6.95 /  -6.90   -25.01 /  -6.95 /  -9.91   95.0  0.0095
    //   unit 0 -> meter 0, 1 -> 1      -6    2.0    10 Hz      -4.97 /  -4.00 /  -4.00    -7.98 /  -4.00 /  -7.01   98.0  0.0133
    //   master RCA: the same          -6   -1.0    10 Hz      -7.97 /  -7.00 /  -7.00   -10.98 /  -7.00 / -10.01   95.0  0.0093
    //   auxiliary: unit 2 -> unit 0   -12    2.5     3 Hz      -9.60 /  -9.50 /  -9.50   -12.61 /  -9.50 / -12.51   92.5  0.0072
    //   auxiliary: unit 3 -> unit 1   -12    2.0     3 Hz     -10.10 / -10.00 / -10.00   -13.11 / -10.00 / -13.01   92.0  0.0069
    // (distortion a2 = a3 = 4e-4 and a 37-frame delay on each; the gadget's and the routing
    // interface's loops are clean, unity gain, -120 dBFS noise).
    static std::vector<SimulatedAudioRoute> DefaultRoutes();
    // The same with the headphone outputs cabled into the unit's auxiliary inputs instead of the
    // microphone inputs (the auxiliary-input configurations of the quality test).
    static std::vector<SimulatedAudioRoute> AuxiliaryRoutes();
    // The same with the master's unbalanced (RCA) outputs cabled into the measuring interface
    // instead of the balanced (XLR) ones: 3 dB less gain.
    static std::vector<SimulatedAudioRoute> MasterRcaRoutes();

    // The route table; changes apply from the next period (any thread).
    void SetRoutes(const std::vector<SimulatedAudioRoute>& routes);
    std::vector<SimulatedAudioRoute> GetRoutes() const;
    void SetRouteDead(std::size_t index, bool dead);
    // Crossed cables: the two routes exchange their capture ends.
    void SwapRoutes(std::size_t first, std::size_t second);

    // Faults on request, per card (by name): an open error text (empty: none), a sample rate the
    // card runs at whatever is asked (0: none) and a buffer size it takes whatever is asked (0: none).
    void SetOpenError(const std::string& card, const std::string& error);
    void SetForcedSampleRate(const std::string& card, double rate);
    void SetForcedBufferSize(const std::string& card, int frames);
    // A card that opens every channel whatever the masks ask (some hardware cannot select).
    void SetOpensAllChannels(const std::string& card, bool all);

    // A card that offers only these buffer sizes (empty: all of BufferSizes()); asked for another
    // it runs at its default, 512 frames.
    void SetOfferedBufferSizes(const std::string& card, const std::vector<int>& sizes);
    // A card with fewer channels than it is built with (at most its full set); applies to devices
    // created afterwards.
    void SetChannelCounts(const std::string& card, int renderChannels, int captureChannels);
    // A card whose clock runs fast (positive) or slow (negative) against the shared frame clock by
    // the given parts per million: its periods come that much more or less often. Applies from
    // the card's next open.
    void SetClockSkew(const std::string& card, double partsPerMillion);
    // The last frames the card delivered on a capture channel (what its devices' clients received),
    // oldest first; frames not yet captured read 0. Empty for an unknown card or channel.
    std::vector<float> GetCapturedFrames(const std::string& card, int channel, int frames) const;

    // Pumped clock: delivers the periods of the next n periods of the shortest running period (on
    // the shared clock, so a fast card's period is shorter), in time order, on the calling thread. Nothing when no device runs. Refused (false) on RealTime.
    bool Pump(int periods);
    // Frames the clock has run through, and how many periods each card has had delivered.
    std::int64_t GetClockFrames() const;
    std::int64_t GetDeliveredPeriods(const std::string& card) const;
    // Whether a device of the card is started.
    bool IsRunning(const std::string& card) const;

    struct Core;
    // The shared state the registered type and its devices hold on to.
    const std::shared_ptr<Core>& GetCore() const { return mCore; }

private:
    std::shared_ptr<Core> mCore;
};

// Registers the simulated cards ahead of the toolkit's ALSA type for as long as the returned bench
// lives; product code then finds them for the ALSA back-end. The application on a PC uses the
// real-time clock; tests usually pump.
std::shared_ptr<SimulatedAudioBench> InstallSimulatedAudio(SimulatedAudioBench::Clock clock);

} // namespace QZSim
