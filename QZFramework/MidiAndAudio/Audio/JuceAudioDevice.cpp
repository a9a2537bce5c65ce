// The toolkit adapter: device type lookup, listings by capability, device creation, the forwarding
// device and the registration point for extra toolkit device types.

#include "QZFramework/MidiAndAudio/Audio/JuceAudioDevice.h"

#include "QZFramework/ObjectBase/Exception.h"

#include <mutex>
#include <utility>
#include <vector>

namespace {

using String = QZ::StringT<char, unsigned short>;
using StringArray = QZ::StringArrayT<char, unsigned short>;

// The toolkit type name of each back-end, by AudioType value.
const char* const kToolkitTypeNames[] = {
    "", "ASIO", "Windows Audio", "DirectSound", "CoreAudio", "iOS Audio", "ALSA", "JACK", "Android Audio",
};

// Builds the framework string from the toolkit text's UTF-8 bytes, the one text conversion used
// for names, errors and messages in this file.
String JuceAudioDeviceToString(const juce::String& text)
{
    return String(text.toRawUTF8());
}

StringArray ToStringArray(const juce::StringArray& texts)
{
    StringArray out;
    for (const juce::String& text : texts)
        out.Append(JuceAudioDeviceToString(text));
    return out;
}

// Bits 0 to 62: masking clears only bit 63, so 0x8000000000000003 becomes 3, channels 0 and 1.
constexpr std::uint64_t kUsableChannelBits = 0x7FFFFFFFFFFFFFFFull;

// Pairs a factory with the handle that later removes it.
struct Registration
{
    int handle;
    ToolkitDeviceTypeFactory factory;
};

struct Registry
{
    std::mutex mutex;
    std::vector<Registration> entries; // newest first
    // Handles start at 1 and only grow, so a removed handle is never given out again.
    int nextHandle = 1;
};

Registry& GetRegistry()
{
    // Allocated on the first call, which the language makes thread-safe for a function-local
    // static.
    static Registry* registry = new Registry; // never destroyed: types may be made during exit
    return *registry;
}

} // namespace

// Insertion at the front keeps the newest factory first, and constructors call factories in list
// order, so its type precedes older registrations and the toolkit's own types.
int RegisterToolkitDeviceType(ToolkitDeviceTypeFactory factory)
{
    Registry& registry = GetRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    const int handle = registry.nextHandle++;
    registry.entries.insert(registry.entries.begin(), Registration{handle, std::move(factory)});
    return handle;
}

// An unknown or already removed handle changes nothing; since handles are unique, at most one
// entry matches.
void UnregisterToolkitDeviceType(int handle)
{
    Registry& registry = GetRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    for (auto it = registry.entries.begin(); it != registry.entries.end(); ++it)
        if (it->handle == handle)
        {
            registry.entries.erase(it);
            return;
        }
}

namespace QZ {

// Indexes the name table directly, so value 6 gives "ALSA"; values outside 1 to 8 give an empty
// name, which FindToolkitType treats as no back-end.
const char* ToolkitTypeNameOf(AudioType type) noexcept
{
    const int value = static_cast<int>(type);
    if (value < 1 || value > 8)
        return "";
    return kToolkitTypeNames[value];
}

} // namespace QZ

// types owns every toolkit device type, registered and built-in; manager only fills it in the
// constructor.
struct JuceAudioIODeviceType::Record
{
    juce::OwnedArray<juce::AudioIODeviceType> types;
    std::unique_ptr<juce::AudioDeviceManager> manager;
};

JuceAudioIODeviceType::JuceAudioIODeviceType()
    : QZ::AudioIODeviceType(String("JuceAudio"))
    , mRecord(std::make_unique<Record>())
{
    mRecord->manager = std::make_unique<juce::AudioDeviceManager>();
    mRecord->types.clear(true);
    {
        Registry& registry = GetRegistry();
        std::lock_guard<std::mutex> lock(registry.mutex);
        // Factories run under the registry lock, so they must not register or unregister
        // themselves; a factory returning null adds nothing.
        for (const Registration& entry : registry.entries)
            if (std::unique_ptr<juce::AudioIODeviceType> type = entry.factory())
                mRecord->types.add(type.release());
    }
    // Appends the toolkit's platform types after the registered ones, which is why a registered
    // type with the same name wins the lookup.
    mRecord->manager->createAudioDeviceTypes(mRecord->types);
}

JuceAudioIODeviceType::~JuceAudioIODeviceType()
{
    // The manager goes first, then the types are deleted from the last added to the first.
    mRecord->manager.reset();
    for (int i = mRecord->types.size(); --i >= 0;)
        mRecord->types.remove(i, true);
}

// Rescans every held type, including those that will never be looked up by back-end.
void JuceAudioIODeviceType::ScanForDevices()
{
    for (juce::AudioIODeviceType* type : mRecord->types)
        type->scanForDevices();
}

// Always an empty list for either direction; this type lists devices per back-end through
// GetDeviceIds.
QZ::StringArrayT<char, unsigned short> JuceAudioIODeviceType::GetDeviceNames(bool) const
{
    return {};
}

int JuceAudioIODeviceType::GetDefaultDeviceIndex(bool) const
{
    return 0;
}

int JuceAudioIODeviceType::GetIndexOfDevice(QZ::AudioIODevice*, bool) const
{
    return 0;
}

bool JuceAudioIODeviceType::HasSeparateInputsAndOutputs() const
{
    return true;
}

// The name pair carries no back-end, so no toolkit type can be chosen here.
QZ::AudioIODevice* JuceAudioIODeviceType::CreateDevice(const String&, const String&)
{
    return nullptr;
}

// Exact type-name match, first in array order: registered types before built-in ones.
juce::AudioIODeviceType* JuceAudioIODeviceType::FindToolkitType(QZ::AudioType type) const
{
    const juce::String name(QZ::ToolkitTypeNameOf(type));
    if (name.isEmpty())
        return nullptr;
    for (juce::AudioIODeviceType* candidate : mRecord->types)
        if (candidate->getTypeName() == name)
            return candidate;
    return nullptr;
}

void JuceAudioIODeviceType::GetDeviceIds(QZ::AudioType type, QZ::IArray<QZ::AudioDeviceID>& ids,
    QZ::IOCapability capability)
{
    // Cleared first, so an unknown back-end leaves the list empty.
    ids.Clear();
    juce::AudioIODeviceType* toolkitType = FindToolkitType(type);
    if (toolkitType == nullptr)
        return;
    // Rescanned before each listing, so the names reflect the devices present now.
    toolkitType->scanForDevices();

    juce::StringArray names;
    switch (capability)
    {
    case QZ::kIOCapabilityRender:
        names = toolkitType->getDeviceNames(false);
        break;
    case QZ::kIOCapabilityCapture:
        names = toolkitType->getDeviceNames(true);
        break;
    // Inputs that also appear, with the same case, among outputs, kept in input order: inputs {A,
    // B} and outputs {B, C} give {B}.
    case QZ::kIOCapabilityDuplex: {
        const juce::StringArray outputs = toolkitType->getDeviceNames(false);
        for (const juce::String& input : toolkitType->getDeviceNames(true))
            if (outputs.contains(input, false))
                names.add(input);
        break;
    }
    // Inputs first, then outputs not listed yet: the same example gives {A, B, C}.
    case QZ::kIOCapabilityAny: {
        names = toolkitType->getDeviceNames(true);
        for (const juce::String& output : toolkitType->getDeviceNames(false))
            if (!names.contains(output, false))
                names.add(output);
        break;
    }
    default:
        // Reached only after the back-end was found and scanned.
        QZ::ThrowLogicError(QZ::ExceptionText("Logic Error", "Unhandled IOCapability specified", kSourcePath,
            kUnhandledCapabilityLine));
    }
    // Each id keeps its back-end, so CreateDevice later finds the same toolkit type.
    for (const juce::String& name : names)
        ids.Append(QZ::AudioDeviceID(JuceAudioDeviceToString(name), type));
}

QZ::AudioIODevice* JuceAudioIODeviceType::CreateDevice(const QZ::AudioDeviceID& id)
{
    juce::AudioIODeviceType* toolkitType = FindToolkitType(id.type);
    if (toolkitType == nullptr)
        return nullptr;
    // Rescans so a device that appeared after the listing can still be created.
    toolkitType->scanForDevices();
    const juce::String name(id.name.GetCString() != nullptr ? id.name.GetCString() : "");
    // The same name serves as output and input device; the toolkit returns null when it does not
    // know it.
    juce::AudioIODevice* device = toolkitType->createDevice(name, name);
    if (device == nullptr)
        return nullptr;
    // The wrapper takes over the toolkit device; its device type name is "JUCE" whatever the
    // back-end.
    return new JuceAudioIODevice(id.name, String("JUCE"), device);
}

JuceAudioIODevice::JuceAudioIODevice(const String& deviceName, const String& typeName, juce::AudioIODevice* device)
    : QZ::AudioIODevice(deviceName, typeName)
    , mDevice(device)
{
}

JuceAudioIODevice::~JuceAudioIODevice()
{
    mDevice.reset(); // stops and closes the toolkit device before the callback goes
}

QZ::StringArrayT<char, unsigned short> JuceAudioIODevice::GetOutputChannelNames()
{
    return ToStringArray(mDevice->getOutputChannelNames());
}

QZ::StringArrayT<char, unsigned short> JuceAudioIODevice::GetInputChannelNames()
{
    return ToStringArray(mDevice->getInputChannelNames());
}

// Rates and sizes keep the toolkit's order.
QZ::Array<double> JuceAudioIODevice::GetAvailableSampleRates()
{
    QZ::Array<double> out;
    for (double rate : mDevice->getAvailableSampleRates())
        out.Append(rate);
    return out;
}

QZ::Array<int> JuceAudioIODevice::GetAvailableBufferSizes()
{
    QZ::Array<int> out;
    for (int size : mDevice->getAvailableBufferSizes())
        out.Append(size);
    return out;
}

int JuceAudioIODevice::GetDefaultBufferSize()
{
    return mDevice->getDefaultBufferSize();
}

JuceAudioIODevice::String JuceAudioIODevice::Open(const std::uint64_t& inputChannels,
    const std::uint64_t& outputChannels, double sampleRate, int bufferSizeSamples)
{
    // The toolkit's 64-bit bit set is signed: a mask with bit 63 would become a negative number
    // whose bits are not the mask's. Bit 63 is no channel (masks use bits 0 to 62): it is dropped.
    const juce::BigInteger inputs(static_cast<juce::int64>(inputChannels & kUsableChannelBits));
    const juce::BigInteger outputs(static_cast<juce::int64>(outputChannels & kUsableChannelBits));
    // The toolkit returns its error text, which is empty when the device opened.
    return JuceAudioDeviceToString(mDevice->open(inputs, outputs, sampleRate, bufferSizeSamples));
}

void JuceAudioIODevice::Close()
{
    mDevice->close();
}

bool JuceAudioIODevice::IsOpen()
{
    return mDevice->isOpen();
}

void JuceAudioIODevice::Start(QZ::AudioIODeviceCallback* callback)
{
    // Stored before start so the first toolkit callback already reaches the new callback; a later
    // Start replaces it.
    mCallback.store(callback);
    mDevice->start(this);
}

void JuceAudioIODevice::Stop()
{
    // mCallback stays set, so the toolkit's stop notice still reaches the last callback.
    mDevice->stop();
}

bool JuceAudioIODevice::IsPlaying()
{
    return mDevice->isPlaying();
}

JuceAudioIODevice::String JuceAudioIODevice::GetLastError()
{
    return JuceAudioDeviceToString(mDevice->getLastError());
}

int JuceAudioIODevice::GetCurrentBufferSizeSamples()
{
    return mDevice->getCurrentBufferSizeSamples();
}

double JuceAudioIODevice::GetCurrentSampleRate()
{
    return mDevice->getCurrentSampleRate();
}

int JuceAudioIODevice::GetCurrentBitDepth()
{
    return mDevice->getCurrentBitDepth();
}

std::uint64_t JuceAudioIODevice::GetActiveOutputChannels()
{
    // The toolkit bit set read back as the channel mask: active channels 0 and 2 give 5.
    return static_cast<std::uint64_t>(mDevice->getActiveOutputChannels().toInt64());
}

std::uint64_t JuceAudioIODevice::GetActiveInputChannels()
{
    return static_cast<std::uint64_t>(mDevice->getActiveInputChannels().toInt64());
}

int JuceAudioIODevice::GetOutputLatencyInSamples()
{
    return mDevice->getOutputLatencyInSamples();
}

int JuceAudioIODevice::GetInputLatencyInSamples()
{
    return mDevice->getInputLatencyInSamples();
}

// Fixed answers; the toolkit device is not asked.
bool JuceAudioIODevice::HasControlPanel()
{
    return false;
}

bool JuceAudioIODevice::ShowControlPanel()
{
    return false;
}

bool JuceAudioIODevice::SetAudioPreprocessingEnabled(bool)
{
    return false;
}

void JuceAudioIODevice::audioDeviceIOCallbackWithContext(const float* const* inputChannelData, int numInputChannels,
    float* const* outputChannelData, int numOutputChannels, int numSamples, const juce::AudioIODeviceCallbackContext&)
{
    // Before the first Start the pointer is null, and the buffers pass without being touched.
    if (QZ::AudioIODeviceCallback* callback = mCallback.load())
        callback->ProcessAudioIO(inputChannelData, numInputChannels, outputChannelData, numOutputChannels, numSamples);
}

void JuceAudioIODevice::audioDeviceAboutToStart(juce::AudioIODevice*)
{
    if (QZ::AudioIODeviceCallback* callback = mCallback.load())
        callback->OnAudioDeviceStarting();
}

void JuceAudioIODevice::audioDeviceStopped()
{
    if (QZ::AudioIODeviceCallback* callback = mCallback.load())
        callback->OnAudioDeviceStopped();
}

void JuceAudioIODevice::audioDeviceError(const juce::String& errorMessage)
{
    // The toolkit message is converted before it reaches the callback.
    if (QZ::AudioIODeviceCallback* callback = mCallback.load())
        callback->OnAudioDeviceError(JuceAudioDeviceToString(errorMessage));
}
