#include "Panel/Engine/TestAppCommon/WaveFileWriter.h"

#include "QZFramework/Utilities/Storage/QZArray.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace QZ {

namespace {

// The file is written under a fresh name beside the target and renamed over it when finished:
// the name is created exclusively (never an existing file, never through a link someone placed
// at the target's name), and readers see either the old recording or the whole new one.
constexpr const char* kTemporarySuffix = ".XXXXXX";

// The toolkit writer's output over a file descriptor of our own.
class DescriptorOutputStream : public juce::OutputStream
{
public:
    explicit DescriptorOutputStream(int fd) : mFd(fd) {}
    ~DescriptorOutputStream() override
    {
        if (mFd >= 0)
            ::close(mFd);
    }

    void flush() override {}

    bool setPosition(juce::int64 newPosition) override
    {
        if (::lseek(mFd, static_cast<off_t>(newPosition), SEEK_SET) < 0)
            return false;
        mPosition = newPosition;
        return true;
    }

    juce::int64 getPosition() override { return mPosition; }

    bool write(const void* data, size_t numBytes) override
    {
        const char* bytes = static_cast<const char*>(data);
        while (numBytes > 0)
        {
            const ssize_t written = ::write(mFd, bytes, numBytes);
            if (written < 0)
            {
                if (errno == EINTR)
                    continue;
                return false;
            }
            bytes += written;
            numBytes -= static_cast<size_t>(written);
            mPosition += written;
        }
        return true;
    }

private:
    int mFd;
    juce::int64 mPosition = 0;
};

} // namespace

struct LWaveFileWriter::Impl
{
    juce::WavAudioFormat mFormat;
    std::string mPath;                                // the target; empty while no file is open
    std::string mTemporaryPath;                       // what is being written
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
    const std::string target(path.GetCString() != nullptr ? path.GetCString() : "", path.GetLength());
    if (target.empty())
        return kResultFailed;
    std::vector<char> temporary(target.begin(), target.end());
    temporary.insert(temporary.end(), kTemporarySuffix, kTemporarySuffix + std::char_traits<char>::length(kTemporarySuffix));
    temporary.push_back('\0');
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return kResultFailed;

    // The writer takes the stream over only when it is created; a refused format leaves the
    // stream with us, and it is closed and freed here.
    auto stream = std::make_unique<DescriptorOutputStream>(fd);
    juce::AudioFormatWriter* writer = mImpl->mFormat.createWriterFor(
        stream.get(), sampleRate, static_cast<unsigned int>(numChannels), bitsPerSample, juce::StringPairArray(), 0);
    if (writer == nullptr)
    {
        stream.reset();
        ::unlink(temporary.data());
        return kResultFailed;
    }
    stream.release();
    mImpl->mWriter.reset(writer);
    mImpl->mPath = target;
    mImpl->mTemporaryPath = temporary.data();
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
    if (mImpl->mWriter == nullptr)
        return kResultOk;
    // Deleting the toolkit writer writes the final header and closes the stream; the finished
    // file then replaces whatever was at the target (rename replaces a link, never follows it).
    mImpl->mWriter.reset();
    if (std::rename(mImpl->mTemporaryPath.c_str(), mImpl->mPath.c_str()) != 0)
        ::unlink(mImpl->mTemporaryPath.c_str());
    mImpl->mPath.clear();
    mImpl->mTemporaryPath.clear();
    return kResultOk;
}

} // namespace QZ
