#pragma once
// One drawing surface of a toolkit render context: a cleared ARGB toolkit image with, while a
// render is open, a toolkit graphics drawing into it. Surfaces are allocated once and grow only
// (the context resizes them). Message thread only.

#include "QZFramework/ObjectBase/RefCountedObject.h"
#include "QZFramework/Utilities/Graphics/CTTypes.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <memory>

namespace QZ {

namespace OffscreenSurfaceAssertions {
constexpr const char* kSourcePath = "QZFramework/Renderer/JUCE/JUCERendererOffscreenSurface";
constexpr int kLineNoGraphics = 50;
constexpr int kLineGraphicsNull = 56;
constexpr int kLineNoImage = 62;
constexpr int kLineNoNativeHandle = 68;
constexpr int kLineBlitWithoutImage = 74;
constexpr int kLineResizeWhileDrawing = 85;
constexpr int kLineAllocateOverImage = 100;
constexpr int kLineAllocateOverGraphics = 101;
constexpr int kLineAllocateFailed = 105;
constexpr int kLineBeginWithoutImage = 119;
constexpr int kLineBeginTwice = 120;
} // namespace OffscreenSurfaceAssertions

class LJUCERendererOffscreenSurface : public virtual LRefCountedObject
{
public:
    LJUCERendererOffscreenSurface(const PointT<int>& size, std::int32_t nativeHandle);
    ~LJUCERendererOffscreenSurface() override;

    // Asserts while graphics are open; the new image is cleared.
    void Resize(const PointT<int>& size);
    void AllocateImage(const PointT<int>& size);
    // Opens the graphics on the image; asserts without image or when already open.
    juce::Graphics* BeginDrawing();
    void EndDrawing();
    void FreeImage();
    void Recreate(const PointT<int>& size);

    // (0, 0) without an image.
    PointT<int> GetSize() const;
    // Each asserts (and gives null or 0) when absent.
    juce::Graphics* GetGraphics();
    juce::Image* GetImage();
    std::int32_t GetNativeHandle() const;
    // Copies the source rectangle of the image 1:1 to destination, without alpha fill.
    void Blit(juce::Graphics& graphics, const PointT<int>& destination, const RectT<int>& source);

private:
    std::int32_t mNativeHandle;
    std::unique_ptr<juce::Graphics> mGraphics;
    std::unique_ptr<juce::Image> mImage;
};

} // namespace QZ
