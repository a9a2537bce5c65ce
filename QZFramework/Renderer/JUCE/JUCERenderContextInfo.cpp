/*
 * Implements the toolkit renderer's context around two offscreen surfaces of the bounds' size,
 * made at construction. PrepareSurfaces opens the front surface's graphics before drawing, and
 * Flush closes it and, for a window's context, copies the update region to the target.
 * SwapSurfaces exchanges the surfaces between frames. WriteImageFile saves the front image as PNG,
 * and the snapshot helpers put that behind a switch shared by the whole process.
 */
#include "QZFramework/Renderer/JUCE/JUCERenderContextInfo.h"

#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/Utilities/Storage/QZFile.h"

#include <atomic>

namespace QZ {

using namespace RenderContextAssertions;

namespace {

constexpr std::int32_t kMaxSurfaceSide = 4096;
constexpr const char* kImageFileSuffix = ".png";
constexpr const char* kSnapshotNameFormat = "%s__%06d__%s_%d";

// A function-local static is created on first use, and being atomic it can be read and set from
// any thread.
std::atomic<bool>& SnapshotSwitch()
{
    static std::atomic<bool> enabled{false};
    return enabled;
}

} // namespace

LJUCERenderContextInfo::LJUCERenderContextInfo(const RectT<int>& bounds, std::int32_t nativeHandle, bool offscreen)
    : LRenderContextInfo(bounds, nativeHandle, offscreen)
{
    // Only the width and height of the bounds size the surfaces; the position is not used.
    const PointT<int> size(bounds.width, bounds.height);
    mFrontSurfaceRCPtr = RCPtr<LJUCERendererOffscreenSurface>(new LJUCERendererOffscreenSurface(size, nativeHandle));
    mBackSurfaceRCPtr = RCPtr<LJUCERendererOffscreenSurface>(new LJUCERendererOffscreenSurface(size, nativeHandle));
}

LJUCERenderContextInfo::~LJUCERenderContextInfo()
{
    // The context does not own the target, so a target still set at destruction is only logged.
    if (mTarget != nullptr)
        LogAssertion(RenderContextAssertions::kSourcePath, kLineDestroyedWithTarget);
}

PointT<int> LJUCERenderContextInfo::GetMaxSurfaceSize() const
{
    return PointT<int>(kMaxSurfaceSide, kMaxSurfaceSide);
}

void LJUCERenderContextInfo::ClearArea(const RectT<int>& area)
{
    if (juce::Image* image = GetFrontImage())
        image->clear(juce::Rectangle<int>(area.x, area.y, area.width, area.height));
}

QZRESULT LJUCERenderContextInfo::WriteImageFile(const String& path)
{
    juce::Image* image = GetFrontImage();
    if (image == nullptr)
        return kResultFailed;
    // For example, the path "snaps/knob" is written to "snaps/knob.png".
    const std::string name = std::string(path.GetCString()) + kImageFileSuffix;
    std::ofstream file(name, std::ios::out | std::ios::binary | std::ios::trunc);
    if (!file)
        return kResultFailed;
    OutputStreamImpl stream(file);
    juce::PNGImageFormat png;
    if (!png.writeImageToStream(*image, stream))
        return kResultFailed;
    // Flushing before the fail check catches write errors still held in the stream's buffer.
    file.flush();
    return file.fail() ? kResultFailed : kResultOk;
}

void LJUCERenderContextInfo::SetTarget(juce::Graphics* target)
{
    if (mOffscreen)
        LogAssertion(RenderContextAssertions::kSourcePath, kLineTargetOnOffscreen);
    mTarget = target;
}

juce::Graphics* LJUCERenderContextInfo::GetGraphics()
{
    // A window's context that is not double-buffered draws straight into the target.
    if (!mOffscreen && !mDoubleBuffered)
        return mTarget;
    return mFrontSurfaceRCPtr->GetGraphics();
}

juce::Image* LJUCERenderContextInfo::GetFrontImage()
{
    // The assertion is only logged; the front image is still returned.
    if (!mOffscreen && !mDoubleBuffered)
        LogAssertion(RenderContextAssertions::kSourcePath, kLineFrontImageNoFlag);
    if (!mFrontSurfaceRCPtr)
    {
        LogAssertion(RenderContextAssertions::kSourcePath, kLineFrontImageNoSurface);
        return nullptr;
    }
    return mFrontSurfaceRCPtr->GetImage();
}

void LJUCERenderContextInfo::PrepareSurfaces()
{
    const PointT<int> size = mFrontSurfaceRCPtr->GetSize();
    // Surfaces only grow: with surfaces of 800x600, bounds of 1024x600 resize both to 1024x600,
    // while bounds of 640x480 leave them unchanged. Both are resized so that a swap keeps the same
    // size.
    if (size.x < mBounds.width || size.y < mBounds.height)
    {
        const PointT<int> bounds(mBounds.width, mBounds.height);
        mFrontSurfaceRCPtr->Resize(bounds);
        mBackSurfaceRCPtr->Resize(bounds);
    }
    mFrontSurfaceRCPtr->BeginDrawing();
}

void LJUCERenderContextInfo::Flush()
{
    mFrontSurfaceRCPtr->EndDrawing();
    if (mOffscreen)
        return;
    if (mTarget == nullptr)
    {
        LogAssertion(RenderContextAssertions::kSourcePath, kLineFlushWithoutTarget);
        return;
    }
    Array<RectT<int>> rects;
    mUpdateRegion.GetRects(rects);
    // The unsigned index counts down from the count, so i - 1 never underflows and an empty region
    // skips the loop.
    for (std::uint32_t i = rects.GetCount(); i > 0; --i)
    {
        const RectT<int>& r = rects.GetAt(i - 1);
        // Each rectangle lands at the same position in the target as on the surface.
        mFrontSurfaceRCPtr->Blit(*mTarget, r.GetPosition(), r);
    }
}

void LJUCERenderContextInfo::SwapSurfaces()
{
    mFrontSurfaceRCPtr->EndDrawing();
    // The old front's graphics is closed before the swap, so only the new front is open for
    // drawing.
    std::swap(mFrontSurfaceRCPtr, mBackSurfaceRCPtr);
    mFrontSurfaceRCPtr->BeginDrawing();
}

void SetDebugSnapshotsEnabled(bool enabled)
{
    SnapshotSwitch().store(enabled);
}

bool AreDebugSnapshotsEnabled()
{
    return SnapshotSwitch().load();
}

String MakeDebugSnapshotPath(const String& folder, const String& name, std::int32_t counter, const String& step,
                             std::int32_t number)
{
    const String file = File::MakeValidFileName(
        String::Format(kSnapshotNameFormat, name.GetCString(), static_cast<int>(counter), step.GetCString(),
                       static_cast<int>(number)));
    return String(String(folder, String("/")), file);
}

QZRESULT WriteDebugSnapshot(LRenderContextInfo& context, const String& folder, const String& name,
                            std::int32_t counter, const String& step, std::int32_t number)
{
    if (!AreDebugSnapshotsEnabled())
        return 1;
    return context.WriteImageFile(MakeDebugSnapshotPath(folder, name, counter, step, number));
}

} // namespace QZ
