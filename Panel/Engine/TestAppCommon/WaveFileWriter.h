#pragma once
// Writes float audio channels into a WAV file through the toolkit's WAV writer. The audio quality
// subtests keep what they measured with it: one channel, 24 bits, at the recording's sample rate.
// A writer records one file at a time and may record several one after another; it is used by
// one thread at a time (the audio quality test's worker thread).

#include "QZFramework/ObjectBase/NonCopyable.h"
#include "QZFramework/ObjectBase/RefCountedObject.h"
#include "QZFramework/ObjectBase/Result.h"
#include "QZFramework/Utilities/Storage/Iterable.h"
#include "QZFramework/Utilities/Storage/LBuffer.h"
#include "QZFramework/Utilities/Storage/StringT.h"

#include <memory>

namespace QZ {

class LWaveFileWriter : public virtual LRefCountedObject, public NonCopyable
{
public:
    // A new writer with no file open.
    static RCPtr<LWaveFileWriter> Create();
    ~LWaveFileWriter() override;

    // Closes a file still open and starts a new file for the path: it is written under a fresh
    // name beside the path (created exclusively, mode 0600) and renamed over whatever is at the
    // path by Close, which never follows a link placed there. Returns 0, or kResultFailed when the
    // file cannot be created or the toolkit refuses the parameters (it knows 8, 16, 24 and 32
    // bits); the writer is then closed.
    QZRESULT Open(const StringT<char, unsigned short>& path, int numChannels, int bitsPerSample, double sampleRate);

    // Appends frames startFrame .. startFrame + numFrames - 1 of every channel, channel i of the
    // file from channel i of the list. 0, or kResultFailed when no file is open, no channel is
    // given or the toolkit reports a failed write (the file stays open).
    QZRESULT Write(const IArray<RCPtr<LIBuffer>>& channels, int startFrame, int numFrames);
    QZRESULT Write(float* const* channels, int numChannels, int startFrame, int numFrames);

    // Finishes the open file (its header gets the final length), closes it and puts it in place.
    // Always 0.
    QZRESULT Close();

private:
    LWaveFileWriter();

    struct Impl;
    std::unique_ptr<Impl> mImpl;
};

} // namespace QZ
