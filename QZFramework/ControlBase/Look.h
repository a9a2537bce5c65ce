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
#include "QZFramework/Utilities/Graphics/FontText.h"
#include "QZFramework/Utilities/Graphics/RgnLight.h"
#include "QZFramework/Utilities/Storage/QZArray.h"
#include "QZFramework/Utilities/Storage/StringT.h"

#include <cstdint>
#include <vector>

namespace QZ {

class LRenderer;
class LStencil;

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
    // 1 without a text box; otherwise true when the font differs from the present one in name,
    // size or style (the text is laid out again). The font is stored in both cases.
    QZRESULT SetFont(const RCPtr<LFont>& font);

    // The part drawn over (or, with replacesClient, instead of) the client part; empty removes it.
    void SetOverlayPart(const RCPtr<LVisualPart>& part, bool replacesClient);
    const RCPtr<LVisualPart>& GetOverlayPart() const { return mOverlayPart; }
    // When not empty, the look draws only inside this region (look coordinates).
    void SetDrawingRegion(const RgnLight& region) { mDrawingRegion.CopyFrom(region); }
    void ClearDrawingRegion() { mDrawingRegion.Clear(); }
    const RgnLight& GetDrawingRegion() const { return mDrawingRegion; }
    void SetClientClipStencil(const RCPtr<LStencil>& stencil);
    const RCPtr<LStencil>& GetClientClipStencil() const { return mClientClipStencil; }
    // The part whose pixel (0, 0) colours the text; empty without one.
    void SetTextForegroundPart(const RCPtr<LVisualPart>& part) { mTextForeground = part; }
    const RCPtr<LVisualPart>& GetTextForegroundPart() const { return mTextForeground; }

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
    const Array<RectT<int>>& GetNonClientRects() const { return mNonClientRects; }
    bool HasText() const { return static_cast<bool>(mFontText); }
    String GetText() const { return mFontText ? mFontText->GetText() : String(); }
    // The laid-out text; empty for a look without text properties.
    const RCPtr<LFontText>& GetFontText() const { return mFontText; }
    // Switches word wrapping of the text; the text is laid out again when it changes.
    void SetWrap(bool wrap);
    bool GetWrap() const { return mFontText && mFontText->GetWrap(); }
    // The text box's width and height at the look's size, and its top-left corner.
    const PointT<int>& GetTextBoxSize() const { return mTextBoxSize; }
    const PointT<int>& GetTextOrigin() const { return mTextOrigin; }
    // The text box's width and height for a look of the given size (0 without text properties).
    PointT<float> TextBoxSizeFor(float width, float height) const;

private:
    // Draws the part into the target once per update rectangle that meets it.
    // Calls draw once per update rectangle (limited to the drawing region) that meets the target,
    // inside a clip of the target (or, with an area given, of that area) cut to the rectangle.
    template <class DrawFn>
    void ForEachUpdateRect(const RCPtr<LRenderer>& renderer, const RgnLight& updateRegion, const RectT<int>& target,
                           const RectT<int>& area, const RCPtr<LStencil>& stencil, DrawFn draw) const;
    void DrawPart(const RCPtr<LRenderer>& renderer, const RgnLight& updateRegion, const RectT<int>& target,
                  LVisualPart& part, const RCPtr<LStencil>& stencil) const;

    // A visual part the look draws and samples, held by the look: the descriptor's cache keeps a
    // part only while someone else holds it, so without this every pixel query of a hit test and
    // every paint made the part again. Refetched when the docked part names another descriptor.
    struct PartSlot
    {
        const LVisualPartDescriptor* source = nullptr;
        RCPtr<LVisualPart> part;
    };
    // The docked part's visual part (null for an empty part).
    static LVisualPart* PartOf(PartSlot& slot, const LDockedPart* docked);

    RCPtr<LLookDescriptor> mDescriptor;
    mutable PartSlot mClientSlot;
    mutable std::vector<PartSlot> mNonClientSlots;
    RCPtr<LVisualPart> mTextForeground;
    PointT<int> mSize;
    RectT<int> mClientRect;
    Array<RectT<int>> mNonClientRects;
    RCPtr<LVisualPart> mOverlayPart;
    bool mOverlayReplacesClient = false;
    RCPtr<LStencil> mClientClipStencil;
    RCPtr<LFontText> mFontText;
    PointT<int> mTextBoxSize;
    PointT<int> mTextOrigin;
    RgnLight mDrawingRegion;
};

} // namespace QZ
