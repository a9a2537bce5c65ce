#include "Panel/Engine/TestAppCommon/WaveFileWriter.h"

#include "QZFramework/Utilities/Storage/QZArray.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace QZ {

namespace {
// The file output stream's buffer.
constexpr size_t kStreamBufferSize = 32768;
} // namespace

struct LWaveFileWriter::Impl
{
    juce::WavAudioFormat mFormat;
    juce::File mFile;                               // empty while no file is open
    std::unique_ptr<juce::AudioFormatWriter> mWriter; // owns the stream; null while no file is open
};

RCPtr<LWaveFileWriter> LWaveFileWriter::Create()
{
    return RCPtr<LWaveFileWriter>(new LWaveFileWriter());
}

LWaveFileWriter::LWaveFileWriter() : LRefCountedObject(), mImpl(std::make_unique<Impl>()) {}

LWaveFileWriter::~LWaveFileWriter()
{
    Close();
}

QZRESULT LWaveFileWriter::Open(const StringT<char, unsigned short>& path, int numChannels, int bitsPerSample, double sampleRate)
{
    Close();
    // The path's bytes go to the toolkit unchanged (as UTF-8, its reading of 8-bit text).
    mImpl->mFile = juce::File(juce::String::fromUTF8(path.GetCString(), static_cast<int>(path.GetLength())));
    // The toolkit's stream appends to an existing file; a recording replaces it instead.
    if (mImpl->mFile.existsAsFile())
        mImpl->mFile.deleteFile();

    auto stream = std::make_unique<juce::FileOutputStream>(mImpl->mFile, kStreamBufferSize);
    if (!stream->openedOk())
    {
        mImpl->mFile = juce::File();
        return kResultFailed;
    }

    // The writer takes the stream over only when it is created; a refused format leaves the
    // stream with us, and it is closed and freed here.
    juce::AudioFormatWriter* writer = mImpl->mFormat.createWriterFor(
        stream.get(), sampleRate, static_cast<unsigned int>(numChannels), bitsPerSample, juce::StringPairArray(), 0);
    if (writer == nullptr)
    {
        mImpl->mFile = juce::File();
        return kResultFailed;
    }
    stream.release();
    mImpl->mWriter.reset(writer);
    return kResultOk;
}

QZRESULT LWaveFileWriter::Write(const IArray<RCPtr<LIBuffer>>& channels, int startFrame, int numFrames)
{
    Array<float*> pointers;
    for (auto it = channels.Begin(), end = channels.End(); it != end; ++it)
        pointers.Append(static_cast<float*>((*it)->GetData()));
    return Write(pointers.GetData(), static_cast<int>(pointers.GetCount()), startFrame, numFrames);
}

QZRESULT LWaveFileWriter::Write(float* const* channels, int numChannels, int startFrame, int numFrames)
{
    if (mImpl->mWriter == nullptr)
        return kResultFailed;
    // The toolkit's sample buffer would dereference a missing channel list and asserts on
    // negative sizes: refuse them without writing anything.
    if (channels == nullptr || numChannels <= 0 || startFrame < 0 || numFrames < 0)
        return kResultFailed;
    // Refers to the caller's samples without copying them.
    const juce::AudioBuffer<float> buffer(channels, numChannels, startFrame, numFrames);
    return mImpl->mWriter->writeFromAudioSampleBuffer(buffer, 0, numFrames) ? kResultOk : kResultFailed;
}

QZRESULT LWaveFileWriter::Close()
{
    // Deleting the toolkit writer writes the final header and closes the stream.
    std::unique_ptr<juce::AudioFormatWriter> writer = std::move(mImpl->mWriter);
    writer.reset();
    mImpl->mFile = juce::File();
    return kResultOk;
}

} // namespace QZ
