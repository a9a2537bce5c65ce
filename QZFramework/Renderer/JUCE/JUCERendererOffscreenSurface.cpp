/*
 * Owns one cleared ARGB image and, while drawing is open, one graphics object that draws into it.
 * The constructor allocates the image through Resize. BeginDrawing opens the graphics on the image
 * and EndDrawing closes it. The destructor ends drawing before it frees the image, so the graphics
 * never outlives the image it draws into. When the image or graphics is missing, the calls log an
 * assertion and give null, zero or nothing.
 */
#include "QZFramework/Renderer/JUCE/JUCERendererOffscreenSurface.h"

#include "QZFramework/ObjectBase/Assertion.h"

namespace QZ {

using namespace OffscreenSurfaceAssertions;

LJUCERendererOffscreenSurface::LJUCERendererOffscreenSurface(const PointT<int>& size, std::int32_t nativeHandle)
    : mNativeHandle(nativeHandle)
{
    Resize(size);
}

LJUCERendererOffscreenSurface::~LJUCERendererOffscreenSurface()
{
    // mImage is declared after mGraphics, so it would be destroyed first. Closing the graphics
    // explicitly keeps the two in the right order.
    EndDrawing();
    FreeImage();
}

void LJUCERendererOffscreenSurface::Resize(const PointT<int>& size)
{
    // Only asserts. The old image is still freed and replaced.
    if (mGraphics)
        LogAssertion(OffscreenSurfaceAssertions::kSourcePath, kLineResizeWhileDrawing);
    FreeImage();
    AllocateImage(size);
}

void LJUCERendererOffscreenSurface::AllocateImage(const PointT<int>& size)
{
    if (mImage)
        LogAssertion(OffscreenSurfaceAssertions::kSourcePath, kLineAllocateOverImage);
    if (mGraphics)
        LogAssertion(OffscreenSurfaceAssertions::kSourcePath, kLineAllocateOverGraphics);
    // The true argument clears every pixel to transparent, so the new image starts empty.
    mImage = std::make_unique<juce::Image>(juce::Image::ARGB, size.x, size.y, true, juce::NativeImageType());
    if (!mImage->isValid())
    {
        // A failed allocation leaves mImage null, so GetSize then gives (0, 0) and BeginDrawing
        // refuses.
        mImage.reset();
        LogAssertion(OffscreenSurfaceAssertions::kSourcePath, kLineAllocateFailed);
    }
}

juce::Graphics* LJUCERendererOffscreenSurface::BeginDrawing()
{
    if (!mImage)
    {
        LogAssertion(OffscreenSurfaceAssertions::kSourcePath, kLineBeginWithoutImage);
        return nullptr;
    }
    if (mGraphics)
        LogAssertion(OffscreenSurfaceAssertions::kSourcePath, kLineBeginTwice);
    mGraphics = std::make_unique<juce::Graphics>(*mImage);
    return mGraphics.get();
}

void LJUCERendererOffscreenSurface::EndDrawing()
{
    mGraphics.reset();
}

void LJUCERendererOffscreenSurface::FreeImage()
{
    mImage.reset();
}

void LJUCERendererOffscreenSurface::Recreate(const PointT<int>& size)
{
    EndDrawing();
    FreeImage();
    AllocateImage(size);
    // The returned graphics is not kept here; callers reach it through GetGraphics. If allocation
    // failed, it stays null after the assertion.
    BeginDrawing();
}

PointT<int> LJUCERendererOffscreenSurface::GetSize() const
{
    return mImage ? PointT<int>(mImage->getWidth(), mImage->getHeight()) : PointT<int>(0, 0);
}

juce::Graphics* LJUCERendererOffscreenSurface::GetGraphics()
{
    if (!mGraphics)
        LogAssertion(OffscreenSurfaceAssertions::kSourcePath, kLineNoGraphics);
    return mGraphics.get();
}

juce::Image* LJUCERendererOffscreenSurface::GetImage()
{
    if (!mImage)
        LogAssertion(OffscreenSurfaceAssertions::kSourcePath, kLineNoImage);
    return mImage.get();
}

std::int32_t LJUCERendererOffscreenSurface::GetNativeHandle() const
{
    if (mNativeHandle == 0)
        LogAssertion(OffscreenSurfaceAssertions::kSourcePath, kLineNoNativeHandle);
    return mNativeHandle;
}

void LJUCERendererOffscreenSurface::Blit(juce::Graphics& graphics, const PointT<int>& destination,
                                         const RectT<int>& source)
{
    if (!mImage)
    {
        LogAssertion(OffscreenSurfaceAssertions::kSourcePath, kLineBlitWithoutImage);
        return;
    }
    // The destination size equals the source size, so the copy is not scaled. The final false
    // draws the image's own alpha instead of filling it with the current brush.
    graphics.drawImage(*mImage, destination.x, destination.y, source.width, source.height, source.x, source.y,
                       source.width, source.height, false);
}

} // namespace QZ
