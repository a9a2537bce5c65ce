#pragma once
// A render context of the toolkit renderer: two offscreen surfaces, drawing always going to the
// front one. A window's context (not offscreen) copies the rectangles of its update region from
// the front surface to the toolkit graphics the window paints with (its target) at RenderFinish;
// an offscreen context keeps its image for DrawRenderContext and ScrollRenderContext. A debugging
// aid writes the front image to a PNG file. Message thread only.

#include "QZFramework/Renderer/JUCE/JUCERendererOffscreenSurface.h"
#include "QZFramework/Renderer/Renderer.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <fstream>

namespace QZ {

namespace RenderContextAssertions {
constexpr const char* kSourcePath = "QZFramework/Renderer/JUCE/JUCERenderContextInfo";
constexpr int kLineDestroyedWithTarget = 38;
constexpr int kLineTargetOnOffscreen = 48;
constexpr int kLineFlushWithoutTarget = 89;
constexpr int kLineFrontImageNoFlag = 134;
constexpr int kLineFrontImageNoSurface = 135;
} // namespace RenderContextAssertions

// A toolkit output stream over a standard file stream opened for raw bytes.
class OutputStreamImpl : public juce::OutputStream
{
public:
    explicit OutputStreamImpl(std::ofstream& stream)
        : mStream(stream)
    {
    }
    void flush() override { mStream.flush(); }
    bool setPosition(juce::int64 position) override
    {
        mStream.seekp(static_cast<std::streamoff>(position));
        return !mStream.fail();
    }
    juce::int64 getPosition() override { return static_cast<juce::int64>(mStream.tellp()); }
    bool write(const void* data, size_t count) override
    {
        mStream.write(static_cast<const char*>(data), static_cast<std::streamsize>(count));
        return !mStream.fail();
    }

private:
    std::ofstream& mStream;
};

class LJUCERenderContextInfo : public LRenderContextInfo
{
public:
    LJUCERenderContextInfo(const RectT<int>& bounds, std::int32_t nativeHandle, bool offscreen);
    ~LJUCERenderContextInfo() override;

    // (4096, 4096).
    PointT<int> GetMaxSurfaceSize() const override;
    // The front image as PNG in the file named path followed by ".png" (truncated first).
    QZRESULT WriteImageFile(const String& path) override;
    void ClearArea(const RectT<int>& area) override;

    bool IsOffscreen() const { return mOffscreen; }
    // The graphics the window paints with; asserts (and sets it all the same) on an offscreen context.
    void SetTarget(juce::Graphics* target);
    juce::Graphics* GetTarget() const { return mTarget; }
    // The front surface's open graphics (null, asserted, outside a render).
    juce::Graphics* GetGraphics();
    juce::Image* GetFrontImage();
    LJUCERendererOffscreenSurface* GetFrontSurface() const { return mFrontSurfaceRCPtr.Get(); }
    LJUCERendererOffscreenSurface* GetBackSurface() const { return mBackSurfaceRCPtr.Get(); }

    // Grows both surfaces to the bounds when smaller (never shrinks) and opens the front graphics.
    void PrepareSurfaces();
    // Closes the front graphics and, for a window's context, copies the update region to the target.
    void Flush();
    // Closes the front graphics, exchanges the surfaces and opens the new front's graphics.
    void SwapSurfaces();

    bool mDoubleBuffered = true;

private:
    juce::Graphics* mTarget = nullptr;
    RCPtr<LJUCERendererOffscreenSurface> mFrontSurfaceRCPtr;
    RCPtr<LJUCERendererOffscreenSurface> mBackSurfaceRCPtr;
};

// Drawing snapshots, a debugging aid of the control drawing: off unless switched on, and written
// under a name made of the folder and a cleaned file name, so that control names cannot reach
// outside the folder.
void SetDebugSnapshotsEnabled(bool enabled);
bool AreDebugSnapshotsEnabled();
// folder + "/" + the file-name-cleaned text "%s__%06d__%s_%d" of name, counter, step and number.
String MakeDebugSnapshotPath(const String& folder, const String& name, std::int32_t counter, const String& step,
                             std::int32_t number);
// 1 (nothing written) while snapshots are off; else the context's WriteImageFile result.
QZRESULT WriteDebugSnapshot(LRenderContextInfo& context, const String& folder, const String& name,
                            std::int32_t counter, const String& step, std::int32_t number);

} // namespace QZ
