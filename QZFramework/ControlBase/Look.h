#pragma once
// QZ::LLook: a look descriptor laid out for one size. A client part fills the client rectangle,
// non-client parts are docked along the edges, and an optional text box holds the control's text.
// Every control keeps one look per look index and gives it its size; the control's client
// rectangle is its active look's. Message thread only.

#include "QZFramework/ControlBase/LookDescriptor.h"
#include "QZFramework/ControlBase/VisualPart.h"
#include "QZFramework/ObjectBase/RefCountedObject.h"
#include "QZFramework/ObjectBase/Result.h"
#include "QZFramework/Utilities/Graphics/CTTypes.h"
#include "QZFramework/Utilities/Storage/StringT.h"

#include <cstdint>
#include <vector>

namespace QZ {

class LRenderer;
class RgnLight;

namespace LookTexts {
constexpr const char* kSourcePath = "QZFramework/ControlBase/Look";
constexpr int kLineBitmapForeground = 293;   // a text foreground with a bitmap: nothing drawn
constexpr int kLineGradientForeground = 302; // a text foreground with a gradient: nothing drawn
constexpr int kLineForegroundNoColor = 288;  // a text foreground without colorizer
} // namespace LookTexts

class LLook : public virtual LRefCountedObject
{
public:
    LLook() = default;

    // A new look bound to the descriptor.
    static RCPtr<LLook> Create(const RCPtr<LLookDescriptor>& descriptor, bool wrap);

    // Binds the descriptor and lays the look out again at its present size. Returns 0.
    QZRESULT SetLookDescriptor(const RCPtr<LLookDescriptor>& descriptor, bool wrap);
    // Lays the look out for the size; nothing happens for the size it has. Returns 1.
    QZRESULT SetSize(std::int32_t width, std::int32_t height);
    // 1 without a text box, 0 when the text is unchanged, 1 after changing it.
    QZRESULT SetText(const String& text);

    // ARGB at a point of the look: the first non-client part with alpha there, else the client
    // part's (or overlay's) answer. A part with neither image nor colour answers 0xFFFFFF.
    std::uint32_t GetPixelAt(const PointT<int>& point) const;
    // Draw the non-client parts, the client part, and the text, each clipped to every rectangle
    // of the update region. A part with neither image nor colour draws nothing. Return 0; DrawText
    // answers 1 without a text box.
    QZRESULT DrawNonClient(const RCPtr<LRenderer>& renderer, const RgnLight& updateRegion);
    QZRESULT DrawClient(const RCPtr<LRenderer>& renderer, const RgnLight& updateRegion);
    QZRESULT DrawText(const RCPtr<LRenderer>& renderer, const RgnLight& updateRegion, const PointT<double>& offset);

    const RCPtr<LLookDescriptor>& GetLookDescriptor() const { return mDescriptor; }
    const PointT<int>& GetSize() const { return mSize; }
    const RectT<int>& GetClientRect() const { return mClientRect; }
    const std::vector<RectT<int>>& GetNonClientRects() const { return mNonClientRects; }
    bool HasText() const { return mDescriptor && mDescriptor->mHasText; }
    const String& GetText() const { return mText; }
    bool GetWrap() const { return mWrap; }
    void SetWrap(bool wrap) { mWrap = wrap; }

private:
    // The cached visual part of a docked part (empty for an empty part).
    static RCPtr<LVisualPart> PartOf(const LDockedPart* docked);
    // Draws the part into the target once per update rectangle that meets it.
    static void DrawPart(const RCPtr<LRenderer>& renderer, const RgnLight& updateRegion, const RectT<int>& target,
                         LVisualPart& part);

    RCPtr<LLookDescriptor> mDescriptor;
    PointT<int> mSize;
    RectT<int> mClientRect;
    std::vector<RectT<int>> mNonClientRects;
    String mText;
    bool mWrap = false;
};

} // namespace QZ
