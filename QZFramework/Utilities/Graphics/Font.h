#pragma once
// QZ::LFont: a font described by name, size in points and style bits. Fonts are shared: one
// process-wide font list holds every font made through Get, and asking again for the same name
// (without regard to letter case), style and size returns the same object for the rest of the run.
// A font learns its whole-pixel metrics once, on first use, from the application's measuring
// renderer (GraphicsEnvironment.h); a measurement that fails is tried again on the next query.
// Message thread only: the font list and the id counter take no lock.

#include "QZFramework/ObjectBase/RefCountedObject.h"
#include "QZFramework/ObjectBase/Result.h"
#include "QZFramework/Utilities/Storage/RCPtrArray.h"
#include "QZFramework/Utilities/Storage/StringT.h"

#include <cstdint>

namespace QZ {

namespace FontTexts {
constexpr const char* kSourcePath = "QZFramework/Utilities/Graphics/Font";
constexpr int kLineRemoveNotListed = 141;
constexpr int kLineMetricsFailed = 157;
constexpr int kLineStillUnmeasured = 159;
} // namespace FontTexts

class LFont : public virtual LRefCountedObject
{
public:
    enum Style : std::int32_t
    {
        kBold = 1,
        kItalic = 2,
        kUnderlined = 4,
    };

    // The listed font of that name, style and size, else a new one appended to the list.
    static RCPtr<LFont> Get(const String& name, std::int32_t style, float size);
    // The font's index in the list (searched from the end), or -1.
    static std::int32_t FindIndex(const String& name, std::int32_t style, float size);
    // The font with the id, or an empty pointer.
    static const RCPtr<LFont>& FindById(std::int32_t id);
    static const RCPtrArray<LFont, 1u, 0u>& GetFontList();

    LFont(const String& name, std::int32_t style, float size);
    ~LFont() override;

    // Whole pixels, measured on first use; -1 while the font could not be measured.
    std::int32_t GetHeight();
    // Negative: the distance above the baseline.
    std::int32_t GetAscent();
    std::int32_t GetDescent();

    const String& GetName() const { return mName; }
    float GetSize() const { return mSize; }
    std::int32_t GetStyle() const { return mStyle; }
    std::int32_t GetId() const { return mId; }

    // Takes the font out of the list: 0, or kResultFailed (asserted) when it is not listed.
    QZRESULT RemoveContainedReferences() override;

private:
    void Measure();

    String mName;
    float mSize;
    std::int32_t mStyle;
    std::int32_t mHeight = -1;
    std::int32_t mAscent = 0;
    std::int32_t mDescent = 0;
    std::int32_t mId;
};

} // namespace QZ
