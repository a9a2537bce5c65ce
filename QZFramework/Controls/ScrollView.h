#pragma once
// QZ::LScrollView: the control whose content (its children, or what a derived class draws) may be
// larger than the control and is scrolled inside it. It binds up to three parts among its
// children, a horizontal bar "hBar", a vertical bar "vBar" and a "corner", shows a bar only while
// the content does not fit, keeps the bars and the scroll offset in step both ways, can take the
// content size (the client extent) from its children, scrolls by wheel and can hand left drags to
// the control base's kinetic scrolling. It is the base of the panel, the list boxes, the text box
// and the dialog. Every part is optional. Message thread only.

#include "QZFramework/ControlBase/Control.h"
#include "QZFramework/Controls/ScrollBar.h"
#include "QZFramework/Notification/NotificationHandler.h"
#include "QZFramework/Notification/NotificationReceiveChain.h"

#include <cstdint>
#include <utility>

namespace QZ {

namespace ScrollViewTexts {
constexpr const char* kSourcePath = "QZFramework/Controls/ScrollView";
constexpr int kLineInitialize = 80;          // the control base's Initialize failed
constexpr int kLineNoHandlerTable = 84;      // no handler table after making it
constexpr int kLineBarSubscription = 110;    // a bar refused the value subscription
constexpr int kLineBarVisibility = 190;      // a bar that does not show or hide as asked
constexpr int kLineOffsetWithoutRange = 260; // an offset other than 0 on an axis with no range
constexpr int kLineAutoExtentFlags = 300;    // automatic extent flags outside 1 to 3
constexpr int kLineUnitMode = 310;           // a unit mode other than 0 or 1
constexpr int kLineCentringMargin = 400;     // a negative centring margin in GetVisibleRect
constexpr const char* kAutoClientExtentX = "AUTO_CLIENT_EXTENT_X";
constexpr const char* kAutoClientExtentY = "AUTO_CLIENT_EXTENT_Y";
constexpr const char* kHorizontalBar = "hBar";
constexpr const char* kVerticalBar = "vBar";
constexpr const char* kCorner = "corner";
} // namespace ScrollViewTexts

class LScrollView : public LControl
{
public:
    // Unit modes of an axis.
    static constexpr std::int32_t kUnitPixels = 0;
    static constexpr std::int32_t kUnitLines = 1;
    // Automatic extent flags.
    static constexpr std::uint32_t kAutoExtentWidth = 1;
    static constexpr std::uint32_t kAutoExtentHeight = 2;
    // Extents closer than this count as equal, so the layout does not loop through the extent
    // and scroll notifications.
    static constexpr double kExtentTolerance = 2.220446049250313e-15;

    LScrollView(LControl* parent, const String& name);
    ~LScrollView() override;

    // --- own virtual operations ---
    // Lays the bars out again; refreshes the offscreen surface when the control renders offscreen.
    virtual void UpdateScrollBars();
    // Called when the client rectangle differs after a bar layout.
    virtual void OnClientRectChanged() {}
    // Called when a bar appeared or disappeared: axis 1 vertical, 0 horizontal.
    virtual void OnScrollBarVisibilityChanged(std::int32_t) {}

    // --- control operations ---
    void BeginBoundsChange() override;
    void EndBoundsChange() override;
    // The control base calls it with the old offset first.
    void OnScrollOffsetChanged(const PointT<double>& oldOffset, const PointT<double>& newOffset) override;
    void OnChildRectChanged(LControl* child) override;
    PointT<double> SetScrollOffset(const PointT<double>& offset) override;
    RectT<double> GetClientRect() override;
    void OnConditionsChanged(const RCPtr<LConditionsParam>& conditions) override;
    QZRESULT ApplyDescriptor(const RCPtr<LControlDescriptor>& descriptor) override;
    QZRESULT Initialize() override;
    QZRESULT ApplyCreateParams() override;
    RectT<double> GetVisibleRect() override;
    QZ_NOTIFICATION_CHAIN_LEVEL(QZ::LScrollView, QZ::LControl, mCreated)

    // --- operations ---
    // 1 (nothing done) when both equal the stored extent; else stores it, lays the bars out,
    // delivers "NID_CLIENT_EXTENT_CHANGE" and answers 0.
    QZRESULT SetClientExtent(double width, double height);
    PointT<double> GetClientExtent() const { return PointT<double>(mClientExtentX, mClientExtentY); }
    // Flags: bit 0 width, bit 1 height follow the children, plus the margins; 0.
    QZRESULT SetAutoClientExtent(std::int32_t flags, std::int32_t marginX, std::int32_t marginY);
    // 1 when no flag is set; else the result of SetClientExtent with the children's extent.
    QZRESULT UpdateAutoClientExtent();
    // The bars' ranges, thumbs and steps from the extent and the client size.
    void UpdateScrollBarRanges();
    // (width of a shown vertical bar, height of a shown horizontal bar): the corner's size, else
    // the bars' own.
    std::pair<double, double> GetScrollBarThickness();
    // Extent minus client size per axis, at least 0.
    std::pair<double, double> GetMaxScrollOffset();
    bool IsHorizontalBarVisible() const;
    bool IsVerticalBarVisible() const;
    // Axis 0 horizontal, 1 vertical: unit mode 0 pixels or 1 lines, and the line size in pixels.
    void SetUnitMode(std::int32_t axis, std::int32_t mode);
    void SetLineSize(std::int32_t axis, std::int32_t pixels);
    std::int32_t GetUnitMode(std::int32_t axis) const { return mUnitMode[axis != 0 ? 1 : 0]; }
    std::int32_t GetLineSize(std::int32_t axis) const { return mLineSize[axis != 0 ? 1 : 0]; }
    // Kinetic scrolling of left drags (off by default; no skin entry switches it on).
    void SetKineticScrolling(std::int32_t on) { mKineticScrolling = on != 0 ? 1 : 0; }
    std::int32_t GetKineticScrolling() const { return mKineticScrolling; }
    // The wanted offscreen size; 1 when the surface's size differs from the request, else 0.
    QZRESULT SetOffscreenSize(double width, double height);
    PointT<double> GetOffscreenSize() const { return PointT<double>(mOffscreenWidth, mOffscreenHeight); }
    const RCPtr<LScrollbar>& GetHorizontalBar() const { return mHorizontalBarRCPtr; }
    const RCPtr<LScrollbar>& GetVerticalBar() const { return mVerticalBarRCPtr; }
    const RCPtr<LControl>& GetCorner() const { return mCornerRCPtr; }

    // Handler of the bars' "NID_VALUE_CHANGE".
    NotificationHandlerResultCode OnScrollBarValueChange(const RCPtr<LNotificationDistributor>& from,
                                                         const ConstRCPtr<LNotification>& notification);

protected:
    // Thicknesses from the corner or the bars, subscriptions on the first run, then the layout.
    QZRESULT BindScrollBars();
    // Shows or hides the bars for the extent; 1 when already running.
    QZRESULT LayoutScrollBars();
    void SetScrollBarShown(std::int32_t axis, bool shown);
    // The largest right and bottom edges of the children not docked on that axis.
    PointT<double> GetChildrenContentExtent();
    void UpdateBarRange(std::int32_t axis);

    RCPtr<LNotificationHandler<LScrollView>> mNotificationHandlerRCPtr;
    bool mLayingOut = false;
    bool mOffsetChange = false;
    bool mBoundsChange = false;
    RCPtr<LScrollbar> mHorizontalBarRCPtr;
    RCPtr<LScrollbar> mVerticalBarRCPtr;
    RCPtr<LControl> mCornerRCPtr;
    double mClientExtentX = 0.0;
    double mClientExtentY = 0.0;
    double mVerticalBarThickness = 0.0;
    double mHorizontalBarThickness = 0.0;
    std::int32_t mUnitMode[2] = {kUnitPixels, kUnitPixels};
    std::int32_t mLineSize[2] = {0, 0};
    std::uint32_t mAutoExtentFlags = 0;
    std::int32_t mAutoExtentMargin[2] = {0, 0};
    std::int32_t mKineticScrolling = 0;
    double mOffscreenWidth = 0.0;
    double mOffscreenHeight = 0.0;
};

} // namespace QZ
