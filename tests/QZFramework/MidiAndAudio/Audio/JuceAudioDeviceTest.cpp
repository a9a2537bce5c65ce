// The toolkit adapter: listings by capability over a toolkit device type registered for the test,
// a device's callbacks switching between runs (through the simulated cards), and the toolkit's own
// ALSA type over null devices.

#include "QZFramework/MidiAndAudio/Audio/JuceAudioDevice.h"

#include "FixtureDir.h"
#include "QZFramework/MidiAndAudio/Audio/AudioDevice.h"
#include "Simulation/Unit/Audio/SimulatedAudioBench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// A toolkit type with a duplex card, a capture-only card and a playback-only card.
class ListingType : public juce::AudioIODeviceType
{
public:
    // Registers under the name "ALSA" and shares the test's scan counter, so the test can count
    // how often the adapter rescans.
    explicit ListingType(std::atomic<int>& scans)
        : juce::AudioIODeviceType("ALSA")
        , mScans(scans)
    {
    }
    // The adapter rescans before each listing and each create: four listings leave the counter at
    // 4, and the create below raises it to 5.
    void scanForDevices() override { ++mScans; }
    juce::StringArray getDeviceNames(bool wantInputNames) const override
    {
        // "Duplex, USB" is the only name in both lists, so it is the only duplex device. The
        // capture-only and playback-only cards each appear on one side.
        return wantInputNames ? juce::StringArray("Duplex, USB", "Mic, USB") : juce::StringArray("Speaker, USB", "Duplex, USB");
    }
    int getDefaultDeviceIndex(bool) const override { return 0; }
    int getIndexOfDevice(juce::AudioIODevice*, bool) const override { return -1; }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    // Every create is counted and returns nullptr, so the test can see the adapter asked the type
    // even for a name the type does not list.
    juce::AudioIODevice* createDevice(const juce::String&, const juce::String&) override
    {
        ++mCreates;
        return nullptr;
    }
    // Shared by every instance the factory makes. The test reads it as a difference before and
    // after a call, never as an absolute count.
    static std::atomic<int> mCreates;

private:
    std::atomic<int>& mScans;
};
std::atomic<int> ListingType::mCreates{0};

// Copies names in array order, so comparing the vectors checks order as well as membership.
std::vector<std::string> Names(const QZ::Array<QZ::AudioDeviceID>& ids)
{
    std::vector<std::string> names;
    for (std::uint32_t i = 0; i < ids.GetCount(); ++i)
        names.push_back(ids.GetAt(i).name.GetCString());
    return names;
}

TEST(JuceAudioDevice, ListsDevicesByCapabilityInTheToolkitsOrder)
{
    std::atomic<int> scans{0};
    // The factory builds a fresh ListingType on each call, all sharing one counter. The handle is
    // kept for the unregister at the end.
    const int handle = RegisterToolkitDeviceType([&scans] { return std::make_unique<ListingType>(scans); });
    struct Case
    {
        QZ::IOCapability capability;
        std::vector<std::string> names;
    };
    // For Any, the expected order is the capture names in toolkit order, then the render names not
    // already listed: Duplex, Mic, then Speaker.
    const Case cases[] = {
        {QZ::kIOCapabilityRender, {"Speaker, USB", "Duplex, USB"}},
        {QZ::kIOCapabilityCapture, {"Duplex, USB", "Mic, USB"}},
        {QZ::kIOCapabilityDuplex, {"Duplex, USB"}},
        {QZ::kIOCapabilityAny, {"Duplex, USB", "Mic, USB", "Speaker, USB"}},
    };
    for (const Case& c : cases)
    {
        JuceAudioIODeviceType type;
        QZ::Array<QZ::AudioDeviceID> ids;
        // A stale entry is placed first, and the expected lists omit it, so GetDeviceIds must
        // clear the array before filling it.
        ids.Append(QZ::AudioDeviceID(QZ::String("stale"), QZ::kAudioTypeALSA));
        type.GetDeviceIds(QZ::kAudioTypeALSA, ids, c.capability);
        EXPECT_EQ(Names(ids), c.names) << "capability " << c.capability;
        for (std::uint32_t i = 0; i < ids.GetCount(); ++i)
            EXPECT_EQ(ids.GetAt(i).type, QZ::kAudioTypeALSA);
    }
    EXPECT_EQ(scans.load(), 4);

    // A name the type does not list still scans and asks it; no device comes back.
    JuceAudioIODeviceType type;
    const int creates = ListingType::mCreates.load();
    EXPECT_EQ(type.CreateDevice(QZ::AudioDeviceID(QZ::String("Elsewhere, USB"), QZ::kAudioTypeALSA)), nullptr);
    EXPECT_EQ(ListingType::mCreates.load(), creates + 1);
    EXPECT_EQ(scans.load(), 5);
    // Types without a toolkit type list nothing and create nothing, whatever the capability.
    QZ::Array<QZ::AudioDeviceID> ids;
    // Each value is cast to an AudioType, and ALSA's own value is skipped. Every other type must
    // list nothing and create nothing.
    for (int value : {0, 1, 2, 3, 4, 5, 7, 8, 9})
    {
        if (value == QZ::kAudioTypeALSA)
            continue;
        // The capability value 7 does not throw for a type without a toolkit type. The same array
        // must stay empty after each call.
        EXPECT_NO_THROW(type.GetDeviceIds(static_cast<QZ::AudioType>(value), ids, static_cast<QZ::IOCapability>(7)));
        EXPECT_EQ(ids.GetCount(), 0u);
        EXPECT_EQ(type.CreateDevice(QZ::AudioDeviceID(QZ::String("Duplex, USB"), static_cast<QZ::AudioType>(value))), nullptr);
    }
    // For ALSA, which does have a toolkit type, the capability value 4 makes the listing throw.
    EXPECT_THROW(type.GetDeviceIds(QZ::kAudioTypeALSA, ids, static_cast<QZ::IOCapability>(4)), std::exception);
    EXPECT_TRUE(type.GetDeviceNames(true).GetCount() == 0 && type.CreateDevice(QZ::String("a"), QZ::String("a")) == nullptr);
    // Unregistering keeps ListingType out of the following tests.
    UnregisterToolkitDeviceType(handle);
}

// Silences its outputs each period and keeps the period count, the last period's frame count and,
// in the field named inputs, the last numOutputs.
struct CountingCallback : QZ::AudioIODeviceCallback
{
    void ProcessAudioIO(const float* const*, int, float* const* outputs, int numOutputs, int numSamples) override
    {
        // Zero-filling the outputs keeps stale buffer contents from being played.
        for (int c = 0; c < numOutputs; ++c)
            std::fill(outputs[c], outputs[c] + numSamples, 0.0f);
        ++periods;
        samples = numSamples;
        inputs = numOutputs;
    }
    void OnAudioDeviceStarting() override { ++starts; }
    void OnAudioDeviceStopped() override { ++stops; }
    void OnAudioDeviceError(const QZ::String&) override {}
    int periods = 0;
    int samples = 0;
    int inputs = 0;
    int starts = 0;
    int stops = 0;
};

TEST(JuceAudioDevice, ForwardsToTheDeviceAndSwitchesCallbacksBetweenRuns)
{
    // With the pumped clock, periods run only inside Pump, so the period counts below are exact.
    auto bench = QZSim::InstallSimulatedAudio(QZSim::SimulatedAudioBench::Clock::Pumped);
    JuceAudioIODeviceType type;
    std::unique_ptr<QZ::AudioIODevice> device(
        type.CreateDevice(QZ::AudioDeviceID(QZ::String(QZSim::kRoutingInterfaceName), QZ::kAudioTypeALSA)));
    ASSERT_TRUE(device);
    EXPECT_STREQ(device->GetTypeName().GetCString(), "JUCE");
    EXPECT_EQ(device->GetInputChannelNames().GetCount(), 8u);
    EXPECT_EQ(device->GetOutputChannelNames().GetCount(), 4u);
    EXPECT_EQ(device->GetAvailableSampleRates().GetCount(), 4u);
    EXPECT_EQ(device->GetDefaultBufferSize(), 512);
    EXPECT_FALSE(device->HasControlPanel() || device->ShowControlPanel() || device->SetAudioPreprocessingEnabled(true));

    // every usable bit asked (bit 63 is not one): the device keeps the channels it has
    ASSERT_TRUE(device->Open(~std::uint64_t(0), 0x5, 48000.0, 128).IsEmpty());
    // The all-ones input mask is cut down to the 8 channels the card has. The output mask 0x5
    // selects channels 0 and 2.
    EXPECT_EQ(device->GetActiveInputChannels(), 0xFFu);
    EXPECT_EQ(device->GetActiveOutputChannels(), 0x5u);
    EXPECT_EQ(device->GetCurrentSampleRate(), 48000.0);
    EXPECT_EQ(device->GetCurrentBufferSizeSamples(), 128);

    CountingCallback first;
    CountingCallback second;
    // Start runs OnAudioDeviceStarting before it returns, which is why starts is checked at once.
    device->Start(&first);
    EXPECT_EQ(first.starts, 1);
    bench->Pump(3);
    device->Stop();
    EXPECT_EQ(first.stops, 1);
    // After Stop, the device switches to the second callback, and the first must receive no
    // further periods.
    device->Start(&second);
    bench->Pump(2);
    device->Stop();
    EXPECT_EQ(first.periods, 3);
    EXPECT_EQ(second.periods, 2);
    EXPECT_EQ(second.samples, 128);
    // The output mask 0x5 has two bits set, so each period hands two output channels to the
    // callback.
    EXPECT_EQ(second.inputs, 2);

    // The injected error makes the next Open fail. Open returns the error text, and GetLastError
    // keeps the same text.
    bench->SetOpenError(QZSim::kRoutingInterfaceName, "Device or resource busy");
    EXPECT_STREQ(device->Open(0x1, 0x1, 44100.0, 0).GetCString(), "Device or resource busy");
    EXPECT_STREQ(device->GetLastError().GetCString(), "Device or resource busy");
}

} // namespace

namespace {

// The toolkit's own ALSA type with a private ALSA configuration of null devices that carry hint
// descriptions, their two lines as a card lists them (the configuration is read from HOME). Null devices keep no time: names and
// opening only.
TEST(JuceAudioDevice, TheToolkitsAlsaTypeListsAndOpensCardsByTheirDescriptions)
{
    // The fixture directory serves as HOME, and its .asoundrc declares two null devices with hint
    // descriptions.
    QZTest::FixtureDir home;
    home.WriteFile(".asoundrc",
        "pcm.unitloop {\n"
        "    type null\n"
        "    hint {\n"
        "        show on\n"
        "        description \"XQ36, USB Audio\nDirect hardware device without any conversions\"\n"
        "    }\n"
        "}\n"
        "pcm.meterin {\n"
        "    type null\n"
        "    hint {\n"
        "        show on\n"
        "        description \"R-Span Nine, USB Audio\nDirect hardware device without any conversions\"\n"
        "    }\n"
        "}\n");
    // Overwrites HOME, so the ALSA listing reads the configuration written above.
    ASSERT_EQ(setenv("HOME", home.Path().c_str(), 1), 0);

    QZ::Array<QZ::AudioDeviceID> ids;
    ASSERT_EQ(QZ::LAudioDevice::GetDeviceIds(QZ::kAudioTypeALSA, ids, QZ::kIOCapabilityCapture), 0);
    const std::vector<std::string> inputs = Names(ids);
    // Each listed name is the description's two lines joined by "; ".
    const std::string unit = "XQ36, USB Audio; Direct hardware device without any conversions";
    const std::string meter = "R-Span Nine, USB Audio; Direct hardware device without any conversions";
    EXPECT_NE(std::find(inputs.begin(), inputs.end(), unit), inputs.end());
    EXPECT_NE(std::find(inputs.begin(), inputs.end(), meter), inputs.end());
    // The same null device also appears in the render listing.
    ASSERT_EQ(QZ::LAudioDevice::GetDeviceIds(QZ::kAudioTypeALSA, ids, QZ::kIOCapabilityRender), 0);
    const std::vector<std::string> outputs = Names(ids);
    EXPECT_NE(std::find(outputs.begin(), outputs.end(), unit), outputs.end());

    // Each card is created by its description-based name. Open(44100.0) must return 0 and
    // otherwise prints the device's last error.
    for (const std::string& name : {unit, meter})
    {
        SCOPED_TRACE(name);
        QZ::RCPtr<QZ::LAudioDevice> device;
        QZ::LAudioDevice::Create(device, QZ::AudioDeviceID(QZ::String(name.c_str()), QZ::kAudioTypeALSA));
        ASSERT_TRUE(device);
        EXPECT_GT(device->GetNumInputChannels(), 0);
        EXPECT_GT(device->GetNumOutputChannels(), 0);
        EXPECT_EQ(device->Open(44100.0), 0) << device->GetLastError().GetCString();
        EXPECT_TRUE(device->IsOpen());
        // Closing each device releases it before the next one is opened.
        device->Close();
    }
}

} // namespace
