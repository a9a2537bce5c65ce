#pragma once
// QZ::LControl: the base class of every widget and view. A control is a node of a tree under a
// root: it has a name, a parent, an ordered child list, the skin description it was made from, its
// own copy of the layout and the rectangle computed from it, looks with an alpha each, a text, a
// value with a range, condition bits and the idle bookkeeping. Controls are created by the control
// factory's creators (CreateControlT below) in four steps, laid out from their layout descriptors,
// and tell about themselves through their own distributor, at once.
//
// Everything here runs on the message thread.
//
// Sources: Control.cpp (data, tree, creation, value and text), ControlLayout.cpp (rectangle
// calculation, layout and placement), ControlLooks.cpp (looks, conditions, visibility and idle),
// ControlDrawing.cpp (drawing and pixel queries), ControlText.cpp (fonts and text-sized layout),
// ControlLookParts.cpp (look bitmaps, drawing regions, text foregrounds), ControlOffscreen.cpp
// (offscreen surfaces and drawing snapshots), ControlPointer.cpp (pointer input, clicks, hit
// testing, tool tip and context menu), ControlKeyboard.cpp (keys, focus, tab order, edit
// commands), ControlDrag.cpp (drag, drop and kinetic scrolling).

#include "QZFramework/Application/HotKeyManager.h"
#include "QZFramework/ControlBase/ConditionsParam.h"
#include "QZFramework/ControlBase/ControlDescriptor.h"
#include "QZFramework/ControlBase/ControlInterface.h"
#include "QZFramework/ControlBase/Look.h"
#include "QZFramework/ControlBase/MenuItemUpdater.h"
#include "QZFramework/ControlBase/StringTable.h"
#include "QZFramework/ControlBase/UITarget.h"
#include "QZFramework/ControlBase/WindowOSServices.h"
#include "QZFramework/Notification/NotificationClient.h"
#include "QZFramework/Notification/NotificationDistributor.h"
#include "QZFramework/Notification/NotificationHandler.h"
#include "QZFramework/Notification/NotificationReceiveChain.h"
#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/RefCountedObject.h"
#include "QZFramework/ObjectBase/Result.h"
#include "QZFramework/ObjectBase/TaggableObject.h"
#include "QZFramework/Renderer/Renderer.h"
#include "QZFramework/Utilities/Graphics/CTTypes.h"
#include "QZFramework/Utilities/Storage/RCPtrArray.h"
#include "QZFramework/Utilities/Storage/StringT.h"

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace QZ {

class LControlFactory;
class LFont;

namespace ControlTexts {
constexpr const char* kSourcePath = "QZFramework/ControlBase/Control";
constexpr const char* kLayoutSourcePath = "QZFramework/ControlBase/CalcRectangle";
// Assertion lines.
constexpr int kLineGetAt = 120;              // GetAt: index or order out of range (thrown)
constexpr int kLineDuplicateName = 151;      // Add: a sibling has the name
constexpr int kLineNotAChild = 212;          // RemoveChild / RenameChild: not a child
constexpr int kLineMissingArgument = 240;    // AddChildControl without child or descriptor
constexpr int kLineApplyDescriptorStep = 77; // a creator: ApplyDescriptor answered negative
constexpr int kLineCreateSubControlsStep = 78; // a creator: CreateSubControls answered negative
constexpr int kLineInitializeStep = 79;      // a creator: Initialize answered negative
constexpr int kLinePostInitializeStep = 80;  // a creator: PostInitialize answered negative
constexpr int kLineCreationStep = 262;       // Initialize: ApplyCreateParams answered negative
constexpr int kLinePendingRemovals = 301;    // first ApplyDescriptor with pending removals
constexpr int kLineAttachWithParent = 344;   // AttachToRootWindow on a child
constexpr int kLineValueRange = 401;         // SetValue outside 0..1
constexpr int kLineBadMapping = 415;         // SetValueRange refused
constexpr int kLineDestroyReferences = 470;  // Destroy with references left
constexpr int kLineCreateParam = 512;        // GetCreateParam without table or key
constexpr int kLineSkinChangeChild = 560;    // skin change: a sub-descriptor without child or a child left out
constexpr int kLineSubControlParent = 588;   // a created sub-control did not get this parent
constexpr int kLineFlushStillFound = 610;    // a flushed child is still found by name
constexpr int kLineFocusRecursion = 640;     // a skin change met a focus cycle
// Layout.
constexpr int kLineNoLayout = 700;
constexpr int kLineBadAxis = 705;
constexpr int kLineNamedRefMissing = 712;
constexpr int kLineBadReference = 718;
constexpr int kLineNegativeSelfSize = 724;
constexpr int kLineExtentRange = 730;
constexpr int kLineExtentTooSmall = 736;
constexpr int kLineExtentNoLook = 740;
constexpr int kLineExtentNotPositive = 746;
constexpr int kLineAnchorUnusable = 752;
constexpr int kLineOverflowType = 758;
constexpr int kLineMaximumTie = 764;
constexpr int kLineMaximumByReference = 770;
constexpr int kLineDockQuery = 776;
constexpr int kLineChildMissing = 782;
constexpr int kLineAnimation = 790;
// Looks, conditions, idle.
constexpr int kLineLookIndex = 820;
constexpr int kLineAlphaRange = 826;
constexpr int kLineNoVisibleLook = 832;
constexpr int kLineLookCount = 838;
constexpr int kLineNoLooks = 844;
constexpr int kLineReleaseIdle = 850;
constexpr int kLineIdleRegistration = 856;
// Fonts, text-sized layout, look parts, offscreen surfaces.
constexpr int kLineTextExpansionFlat = 870; // a text box that does not grow with the control
constexpr int kLineNoActiveLook = 876;      // IsTextClipped without a shown look
constexpr int kLineMissingPart = 882;       // SetLookTextForeground with an empty part
constexpr int kLineMissingLook = 888;       // a look index without a look
constexpr int kLineSurfaceTooSmall = 894;   // a scrolled surface cannot hold the visible area
constexpr const char* kSurfaceTooLarge = "Needed offscreen surface size is larger than max size renderer supports.";
constexpr const char* kSurfaceShutOff = "Offscreen rendering will be shut off for the control \"%s\"";
} // namespace ControlTexts

// Half away from zero, as a double (2.5 gives 3, -2.5 gives -3).
double RoundHalfAway(double value);

// Where a top-level control lives until root windows exist: the size its tree is laid out in, the
// milliseconds of the clock animations step on, and where invalidated rectangles go. A host is
// optional; without one a top-level control cannot lay itself out (0x80000008).
class IControlHost
{
public:
    virtual ~IControlHost() = default;
    // The client size of the window the tree lives in.
    virtual PointT<double> GetClientSize() const = 0;
    // The millisecond counter animations and idle step on.
    virtual std::int64_t GetMilliseconds() const = 0;
    // A rectangle of the window, in root coordinates, that must be painted again.
    virtual void InvalidateRootRect(const RectT<int>& rect) = 0;
    // The idle distributor the controls register "NID_IDLE" with; empty when the host has none.
    virtual RCPtr<LNotificationDistributor> GetIdleDistributor() = 0;
    // The renderer offscreen surfaces of controls are made with when the tree has no root window
    // (a root window's own renderer is used otherwise). Empty when there is none.
    virtual RCPtr<LRenderer> GetOffscreenRenderer() { return RCPtr<LRenderer>(); }
};

class LControl : public LNotificationClient,
                 public LNotificationDistributor,
                 public LTaggableObject,
                 public IControl,
                 public UITarget
{
public:
    // Order numbers of the child list.
    enum ChildOrder : std::int32_t
    {
        kStorageOrder = 0,
        kZOrder = 1,
        kTabStopOrder = 2,
    };
    // Condition bits.
    enum Condition : std::int32_t
    {
        kHasFocus = 0x1,
        kContainsFocus = 0x2,
        kPointerOver = 0x4,
        kCapture = 0x8,
        kLeftDown = 0x10,
        kMiddleDown = 0x20,
        kRightDown = 0x40,
        kLeftDrag = 0x80,
        kMiddleDrag = 0x100,
        kRightDrag = 0x200,
        kEnabled = 0x400,
        kVisible = 0x800,
        kHover = 0x1000,
    };

    // The children of one control in storage order, with the tab-stop and Z orders built on demand.
    class ChildControlList
    {
    public:
        explicit ChildControlList(LControl* owner);
        virtual ~ChildControlList();

        std::uint32_t GetCount() const { return mChildren.GetCount(); }
        // Throws a Runtime Error for an index outside the children or an order other than 0, 1, 2.
        LControl* GetAt(std::uint32_t index, std::int32_t order = kStorageOrder);
        // The storage index of the child, -1 when absent (searched from the last).
        std::int32_t IndexOf(const LControl* child) const;
        // 0x80000003 for an empty child; 0x80000008 (asserted) for a duplicate name; else 0.
        QZRESULT Add(const RCPtr<LControl>& child);
        // The former storage index, -1 when the control is not a child.
        std::int32_t Remove(const RCPtr<LControl>& child);
        // 1 when unchanged; 0x80000008 for a sibling's name; 0x80000003 for a non-child; 0.
        QZRESULT RenameChild(LControl* child, const String& name);
        void Touch() { ++mGeneration; }

        struct TabStopComparer
        {
            const ChildControlList* list;
            bool operator()(std::uint32_t a, std::uint32_t b) const;
        };
        struct ZOrderComparer
        {
            const ChildControlList* list;
            bool operator()(std::uint32_t a, std::uint32_t b) const;
        };

    private:
        friend class LControl;
        void RebuildOrders();

        RCPtrArray<LControl, 1u, 0u> mChildren;
        std::vector<std::uint32_t> mTabOrder;
        std::vector<std::uint32_t> mZOrder;
        std::int32_t mGeneration = 1;
        std::int32_t mBuiltGeneration = 0;
        LControl* mOwner;
    };

    LControl(LControl* parent, const String& name);
    ~LControl() override;

    // --- IControl ---
    String GetName() const override { return mName; }
    RCPtr<LControlDescriptor> GetDescriptor() const override { return mDescriptor; }
    QZRESULT ApplyDescriptor(const RCPtr<LControlDescriptor>& descriptor) override;
    QZRESULT AttachToRootWindow(LRootWindow* rootWindow) override;

    // --- notification receiver side ---
    QZ_NOTIFICATION_CHAIN_ROOT(QZ::LControl, mCreated)
    QZRESULT RemoveContainedReferences() override;

    // --- creation ---
    virtual QZRESULT CreateSubControls(const RCPtr<LControlDescriptor>& descriptor);
    virtual QZRESULT Initialize();
    virtual QZRESULT ApplyCreateParams();
    virtual QZRESULT PostInitialize() { return 0; }
    virtual QZRESULT Destroy();
    // The updater the control's menus ask for command states, made on first use.
    const RCPtr<LMenuItemUpdater>& EnsureMenuItemUpdater();
    // The factory that creators and deferred sub-controls use (the application's; tests set one).
    static LControlFactory*& Factory();
    bool IsCreated() const { return mCreated; }
    void SetCreated() { mCreated = true; }

    // --- tree ---
    RCPtr<LControl> FindChildByName(const String& name) const;
    LControl* GetParent() const { return mParent; }
    LControl* GetTopLevelControl();
    LRootWindow* GetRootWindow();
    bool IsDescendantOf(const LControl* control) const;
    std::int32_t CollectDescendants(std::vector<RCPtr<LControl>>& list);
    std::int32_t FindDescendantsByName(const String& name, std::vector<RCPtr<LControl>>& list);
    ChildControlList& GetChildren() { return mChildList; }
    std::int32_t IndexOfChild(const LControl* child, std::int32_t order = kStorageOrder);
    QZRESULT SetParent(LControl* parent);
    virtual QZRESULT AddChildControl(const RCPtr<LControl>& child, const RCPtr<LControlDescriptor>& descriptor);
    QZRESULT RemoveChild(const RCPtr<LControl>& child);
    bool IsPendingRemoval(const LControl* child) const;
    void FlushPendingRemovals();
    virtual QZRESULT Detach();
    virtual void ProcessRootWindowReleased();
    virtual void ProcessRootWindowAquired();
    virtual void OnChildRemoved(LControl*, std::int32_t) {}
    RCPtr<LControl> GetOrCreateChild(const String& name);
    QZRESULT ShowChild(const String& name);
    QZRESULT HideChild(const String& name);
    // The host a top-level control runs in (see IControlHost); children use their top level's.
    void SetHost(IControlHost* host) { mHost = host; }
    IControlHost* GetHost();

    // --- creation parameters ---
    virtual RCPtr<LStringTable> GetCreateParams() const { return mStringTable; }
    String GetCreateParam(const String& key) const;
    virtual QZRESULT ShouldResizeWindow(const RectT<double>&) { return 0; }

    // --- value ---
    virtual double SetValue(double value);
    virtual void OnValueChanged() {}
    virtual QZRESULT SetValueRange(std::int32_t mapping, double minimum, double maximum);
    double GetValue() const { return mValue; }
    double MapNormalizedToValue(double x) const;
    double MapValueToNormalized(double v) const;
    double GetMappedValue() const { return MapNormalizedToValue(mValue); }
    double SetMappedValue(double v);

    // --- text ---
    virtual QZRESULT SetText(const String& text);
    QZRESULT SetTextInternal(const String& text, bool relayout);
    const String& GetText() const { return mText; }
    // The text the tool tip shows: the tool tip text set for the control. Controls that show
    // text of their own answer their whole text while it does not fit their look.
    virtual String GetToolTipText() const { return mToolTipText; }

    // --- layout rectangle ---
    // The rectangle calculation of one layout: with a parent control, or with a parent rectangle,
    // a client size and the reference point standing in for any named control. 0, or 0x80000003
    // for an empty layout.
    static QZRESULT CalcRectangle(const LLayoutDescriptor* layout, LControl* parent, const RectT<double>& parentRect,
                                  const PointT<double>& clientSize, const PointT<double>& referencePoint,
                                  RectT<double>& out);
    QZRESULT ApplyMinimumSize(PointT<double>& position, PointT<double>& size);
    QZRESULT ApplyMaximumSize(PointT<double>& position, PointT<double>& size);
    double GetChildrenExtent(std::int32_t first, std::int32_t last, std::int32_t axis);

    // --- layout and placement ---
    QZRESULT RecalculateLayout();
    QZRESULT ApplyRect(const RectT<double>& rect);
    const RectT<double>& GetRect() const { return mRect; }
    const RCPtr<LLayoutDescriptor>& GetLayout() const { return mLayout; }
    QZRESULT GetAxisPlacement(std::int32_t axis, LLayoutDescriptor::PositionSpec& position,
                              LLayoutDescriptor::SizeSpec& size) const;
    QZRESULT SetAxisPlacement(std::int32_t axis, const LLayoutDescriptor::PositionSpec& position,
                              const LLayoutDescriptor::SizeSpec& size);
    QZRESULT SetAxisSizeLimits(std::int32_t axis, const LLayoutDescriptor::LimitSpec& minimum,
                               const LLayoutDescriptor::LimitSpec& maximum);
    virtual PointT<double> SetScrollOffset(const PointT<double>& offset);
    PointT<double> SetScrollOffsetAxis(std::int32_t axis, double value);
    const PointT<double>& GetScrollOffset() const { return mScrollOffset; }
    virtual void OnScrollOffsetChanged(const PointT<double>& oldOffset, const PointT<double>& newOffset);
    virtual void OnParentScrollOffsetChanged(const PointT<double>& oldOffset, const PointT<double>& newOffset);
    virtual void OnChildRectChanged(LControl* child);
    virtual void OnLayoutInvalidated(LControl* child);
    virtual void BeginBoundsChange();
    virtual void EndBoundsChange();
    QZRESULT OnWindowMoved(const PointT<double>& windowSize) override;
    virtual PointT<double> MeasureNaturalSize();
    virtual PointT<double> GetMaximumSize();
    virtual bool SetClipToParent(bool on);
    virtual RectT<double> GetClientRect();
    virtual RectT<double> GetVisibleRect();
    RectT<double> GetLookRect(std::int32_t lookIndex);
    RectT<double> GetParentClipRect();
    // 0 x docked, 1 y docked, 2 exactly one axis, 3 both, 4 either.
    bool IsDocked(std::int32_t query) const;
    std::int32_t GetUnclippedDescendants() const { return mUnclippedDescendants; }
    RectT<double> GetRectInParentClient() const;
    PointT<double> GetRootOrigin() const;
    RectT<double> GetAbsoluteRect() const;
    PointT<double> LocalToRoot(const PointT<double>& point) const;
    PointT<double> RootToLocal(const PointT<double>& point) const;
    static PointT<double> ConvertPoint(const LControl* from, const LControl* to, const PointT<double>& point);
    QZRESULT RecalculateChildrenFrom(std::uint32_t index);
    RectT<int> GetChildrenBounds();
    QZRESULT SwapChildren(std::uint32_t a, std::uint32_t b, bool keepValues);
    QZRESULT SetZOrder(std::int32_t value);
    QZRESULT BringToFront();
    QZRESULT SendToBack();
    QZRESULT StartExpand(std::int32_t axis);
    QZRESULT StartCollapse(std::int32_t axis);
    QZRESULT StartMove(const PointT<double>& offset);

    // --- looks ---
    std::int32_t AddLook(const RCPtr<LLook>& look);
    virtual QZRESULT SelectLook(std::int32_t index);
    QZRESULT SetLookAlpha(std::int32_t index, bool exclusive, float alpha);
    RCPtr<LLook> GetLook(std::int32_t index = -1);
    std::int32_t GetActiveLookIndex() const;
    std::int32_t GetLookCount() const;
    bool HasLook(std::int32_t index) const;
    float GetLookAlpha(std::int32_t index) const;

    // --- conditions ---
    std::int32_t ComputeConditions() const;
    void UpdateConditions();
    virtual void OnConditionsChanged(const RCPtr<LConditionsParam>&) {}
    const RCPtr<LConditionsParam>& GetConditionsParam() const { return mConditions; }
    bool IsVisible(bool throughAncestors = true) const;
    bool IsEnabled(bool throughAncestors = true) const;
    virtual bool SetVisible(bool show);
    virtual QZRESULT SetEnabled(bool enable);
    void SetPointerOverDescendant(bool over);
    // The control's own pointer cursor (none: the window's stays), shown while the pointer is over
    // it; ApplyCursor shows it (or the arrow) in the window and answers the cursor shown before.
    void SetCursor(CursorHandle cursor);
    CursorHandle GetCursor() const { return mCursor; }
    CursorHandle ApplyCursor();
    bool HasFocus() const { return mHasFocus; }
    bool ContainsFocus() const { return mContainsFocus; }
    bool IsNotFocusable() const { return mNotFocusable; }

    // --- drawing ---
    // Draws the control where the update region (root coordinates moved to the renderer's origin)
    // meets it: looks' client parts, non-client parts, content, then per look its text and the
    // children in Z order, then the overlay. Unclipped children are appended to the list for the
    // second pass. 0x80000003 when drawn in the pass that does not match its clip flag.
    virtual QZRESULT Draw(const RCPtr<LRenderer>& renderer, const RgnLight& updateRegion,
                          std::vector<LControl*>& unclipped, bool unclippedPass);
    virtual void DrawContent(const RCPtr<LRenderer>&) {}
    virtual void DrawOverlay(const RCPtr<LRenderer>&) {}
    // True when no shown look has a pixel with alpha at the point.
    virtual bool IsTransparentAt(const PointT<int>& point);
    // The look's pixel at the point; 0xFFFFFF when the look does not exist.
    virtual std::uint32_t GetLookPixel(const PointT<int>& point, std::int32_t index);

    // --- invalidation ---
    virtual QZRESULT Invalidate(const RectT<double>& rect, bool clip);
    virtual QZRESULT InvalidateRect(const RectT<double>& rootRect, bool clip, const RectT<double>& rect);
    QZRESULT InvalidateAll();
    void InvalidateUnclipped();
    std::int32_t CollectUnclipped(std::vector<LControl*>& list, bool visibleOnly, bool includeSelf);

    // --- fonts and text-sized layout ---
    // The font controls without an inherited font start from while no application object runs
    // (tests, tools); with one, its default font is used.
    static RCPtr<LFont>& DefaultFont();
    const RCPtr<LFont>& GetFont() const { return mFont; }
    // Resolves the font from the base font (the parent's when inherited, else the default): an
    // empty name or a style of -1 take the base's; a size of 0 or less the base size; a positive
    // size is a factor of the base size when the skin and `relative` both say so. 0x80000008 when
    // no font could be made.
    QZRESULT SetFont(const String& name, std::int32_t style, bool relative, float size);
    // Gives every look the font; 1 when it equals the present one, else stores it, tells the
    // children and lays out and redraws (0). 0x80000003 for an empty font.
    QZRESULT ApplyFont(const RCPtr<LFont>& font);
    virtual void UpdateFont();
    virtual void OnFontChanged() {}
    // Whether the first line of the active look's text is wider than its text box.
    bool IsTextClipped() const;

    // --- look parts ---
    // Sets the look's overlay part from the bitmap (an empty bitmap removes it: 1 when there was
    // none). 0x80000008 for a missing look.
    QZRESULT SetLookBitmap(const RCPtr<LBitmap>& bitmap, std::int32_t resizeType, std::int32_t index,
                           bool replacesClient);
    QZRESULT SetAllLooksBitmap(const RCPtr<LBitmap>& bitmap, std::int32_t resizeType, bool replacesClient);
    RCPtr<LBitmap> GetLookBitmap(std::int32_t index);
    QZRESULT SetLookDrawingRegion(std::int32_t index, const RgnLight& region);
    QZRESULT SetLookDrawingRegionExcluding(std::int32_t index, std::int32_t otherIndex);
    // -1 clears every look's region.
    QZRESULT ClearLookDrawingRegion(std::int32_t index);
    QZRESULT SetLookTextForeground(const RCPtr<LVisualPart>& part, std::int32_t index);
    // The child, searched from the last, that has a pixel at the point (own coordinates).
    RCPtr<LControl> FindOpaqueChildAt(const PointT<int>& point);

    // --- offscreen rendering and drawing snapshots ---
    QZRESULT SetOffscreenRendering(bool on);
    bool IsOffscreenRendering() const { return mOffscreenOn; }
    QZRESULT RecreateOffscreenSurface();
    const RCPtr<LRenderContextInfo>& GetOffscreenSurface() const { return mOffscreenSurface; }
    const RgnLight& GetOffscreenDirtyRegion() const { return mOffscreenDirty; }
    // Keeps children docked on an axis out of the surface (drawn straight on screen); on by default.
    void SetKeepDockedOutside(bool keep) { mKeepDockedOutside = keep; }
    // Flags: 1 the clearing of dirty parts, 4 the drawing of children into the surface.
    void SetDebugDump(std::uint32_t flags, const String& folder);
    void ClearDebugDump() { mDumpFlags = 0; }
    bool IsDebugDumpOn(std::uint32_t flags) const { return (mDumpFlags & flags) != 0; }
    std::int32_t GetDrawCount() const { return mDumpCounter; }

    // --- idle ---
    virtual QZRESULT RequestIdle();
    virtual QZRESULT ReleaseIdle();
    virtual void ProcessIdle() {}
    NotificationHandlerResultCode OnIdle(const RCPtr<LNotificationDistributor>& from,
                                         const ConstRCPtr<LNotification>& notification);
    std::int32_t GetIdleRequests() const { return mIdleRequests; }

    // --- pointer input (ControlPointer.cpp) ---
    QZRESULT OnMouseEnter() override;
    QZRESULT OnMouseMove(const RCPtr<LPointWithModifiersParam>& param) override;
    QZRESULT OnMouseDown(const RCPtr<LMouseButtonParam>& param) override;
    QZRESULT OnMouseUp(const RCPtr<LMouseButtonParam>& param) override;
    QZRESULT OnMouseLeave() override;
    QZRESULT BeginMouseCapture(std::int32_t button, const PointT<double>& point) override;
    QZRESULT EndMouseCapture() override;
    QZRESULT OnMouseWheel(const RCPtr<LMouseWheelParam>& param) override;
    QZRESULT OnMouseWheelHorizontal(const RCPtr<LMouseWheelParam>& param) override;
    // Hooks for every accepted press and release of a button, called before its notification.
    virtual void OnLeftButtonDown(const RCPtr<LMouseButtonParam>&) {}
    virtual void OnLeftButtonUp(const RCPtr<LMouseButtonParam>&) {}
    virtual void OnMiddleButtonDown(const RCPtr<LMouseButtonParam>&) {}
    virtual void OnMiddleButtonUp(const RCPtr<LMouseButtonParam>&) {}
    virtual void OnRightButtonDown(const RCPtr<LMouseButtonParam>&) {}
    virtual void OnRightButtonUp(const RCPtr<LMouseButtonParam>&) {}
    // Called for every move, before "NID_MOUSE_MOVE".
    virtual void OnMouseMoved(const RCPtr<LPointWithModifiersParam>&) {}
    // The wheel hooks: 1 not handled (the default), anything else ends the wheel chain.
    virtual QZRESULT OnMouseWheelVertical(const RCPtr<LMouseWheelParam>&) { return 1; }
    virtual QZRESULT OnMouseWheelHorizontalHook(const RCPtr<LMouseWheelParam>&) { return 1; }
    // Click dispatch by button: 0, or 0x80000003 for a null parameter or another button.
    virtual QZRESULT HandleClick(const RCPtr<LMouseButtonParam>& param);
    virtual QZRESULT HandleLeftClick(const RCPtr<LMouseButtonParam>& param);
    virtual QZRESULT HandleMiddleClick(const RCPtr<LMouseButtonParam>& param);
    virtual QZRESULT HandleRightClick(const RCPtr<LMouseButtonParam>& param);
    // The control's own reaction to a click, before the click notification.
    virtual void OnLeftClick(const RCPtr<LMouseButtonParam>&) {}
    virtual void OnMiddleClick(const RCPtr<LMouseButtonParam>&) {}
    virtual void OnRightClick(const RCPtr<LMouseButtonParam>&) {}
    // The point (own coordinates) lies in the control rectangle, right and bottom exclusive.
    virtual bool ContainsPoint(const PointT<double>& point) const;
    // The deepest control under point (own coordinates), with the point in its coordinates; the
    // best Z order goes in and out. Null for no hit.
    virtual LControl* HitTest(const PointT<double>& point, bool hitAnyway, PointT<double>& outPoint,
                              std::int32_t& bestZ);
    // The Z order hit testing compares: the smallest 32-bit value for a control that clips to its
    // parent, raised by the Z order of any unclipped ancestor.
    std::int32_t GetEffectiveZOrder() const;
    // 0x80000003 for a negative threshold.
    QZRESULT SetDragThreshold(std::int32_t pixels);
    std::int32_t GetDragThreshold() const { return mDragThreshold; }
    // While set, hit tests pass over the control (a control being moved over drop targets).
    void SetHiddenFromHitTest(bool hidden) { mHiddenFromHitTest = hidden; }
    bool HoldsCapture() const { return mCapture; }
    bool IsPointerOver() const { return mPointerOver; }
    // The button bytes: pressed here and no drag yet, or dragging (1 left, 2 middle, 4 right).
    bool IsButtonDown(std::int32_t button) const;
    bool IsButtonDragging(std::int32_t button) const;
    const RCPtr<LMouseButtonParam>& GetLastLeftPress() const { return mLastLeftPress; }

    // --- tool tip and context menu (ControlPointer.cpp) ---
    // Shows (with the pointer position) or hides the control's tool tip; 0.
    virtual QZRESULT ShowToolTip(bool show, const PointT<double>& position);
    bool UsesParentToolTip() const { return mUseParentToolTip; }
    // Parts of a compound control share the tool tip of the control they belong to.
    void SetUseParentToolTip(bool use) { mUseParentToolTip = use; }
    // The control's local hot-key table ("LHK" rows of its creation parameters); menus read the
    // key bound to a command from it.
    const HotKeyManager& GetLocalHotKeyTable() const { return mLocalHotKeys; }
    // The context menu descriptor set for the control; empty unless one was set.
    virtual RCPtr<LRefCountedObject> GetContextMenu() { return mContextMenu; }
    // Hook called with the popup menu just before it shows.
    virtual void OnContextMenuShowing(const RCPtr<LControl>&) {}
    // Unregisters the previous menu's commands, stores the menu and registers its commands; 0.
    QZRESULT SetContextMenu(const RCPtr<LRefCountedObject>& menu);
    // Binds (add) or unbinds every command of the menu and its sub-menus that a global hot key
    // knows, so that choosing it reaches the hot key's receiver; 0, 0x80000003 for no menu.
    QZRESULT RegisterMenuCommands(const RCPtr<LRefCountedObject>& menu, bool add);
    // One command of such a menu: bound or unbound when the root window's or the application's
    // global hot keys know it (0), else left alone (1).
    QZRESULT BindMenuCommand(const String& command, bool add);
    // The menus the "CONTEXT_MENU" creation parameters describe, appended to the list: the keys
    // "CONTEXT_MENU.<pair key>" make one menu; without them each "CONTEXT_MENU<suffix>." group
    // makes one, in sorted order of the groups. 1.
    std::int32_t BuildMenusFromCreateParams(std::vector<RCPtr<LRefCountedObject>>& menus);
    // The tool tip and the context menu are widgets of the controls library, which installs
    // these hooks; until then no tool tip or menu shows, no menu command is registered and no
    // menu is built from creation parameters.
    struct PopupHooks
    {
        using MenuPairs = std::vector<std::pair<String, String>>;
        QZRESULT (*showToolTip)(LControl& owner, bool show, const PointT<double>& position) = nullptr;
        QZRESULT (*showContextMenu)(LControl& owner, const RCPtr<LRefCountedObject>& menu) = nullptr;
        QZRESULT (*registerMenuCommands)(LControl& owner, const RCPtr<LRefCountedObject>& menu, bool add) = nullptr;
        RCPtr<LRefCountedObject> (*buildMenu)(const MenuPairs& pairs) = nullptr;
    };
    static PopupHooks& GetPopupHooks();

    // --- keys, focus and tab order (ControlKeyboard.cpp) ---
    QZRESULT OnKeyDown(const RCPtr<LKeyParam>& key) override;
    QZRESULT ValidateInput() override { return 1; }
    QZRESULT OnFocusLost() override;
    // Moves the focus to this control or a descendant it picks (forward: the first tab stop,
    // else the last). 0 or 1 done, 0x80000008 refused or nowhere to go.
    virtual QZRESULT SetFocus(bool forward = true);
    virtual QZRESULT SetNotFocusable(bool notFocusable);
    // A non-zero result when a descendant can take the focus (the first found, last child first).
    virtual LControl* FindFocusableDescendant();
    // A focusable control takes the focus, any other passes the request to its parent; 0.
    virtual QZRESULT RequestFocus(LControl* requester);
    // The next visible and enabled child after (backward: before) current in tab-stop order.
    virtual LControl* GetNextTabStop(LControl* current, bool backward);
    // The control's own key handling: 1 not handled (the default).
    virtual QZRESULT ProcessKey(const RCPtr<LKeyParam>&) { return 1; }
    // Offers the key to the children with local hot keys: 0 used, 1 not.
    virtual QZRESULT NotifySiblingKey(const RCPtr<LKeyParam>& key);
    virtual QZRESULT OnUnhandledChildKey(const RCPtr<LKeyParam>& key);
    virtual QZRESULT OnTabKey(const RCPtr<LKeyParam>& key);
    // The visiting order of NotifySiblingKey over the "NID_SIBLING_KEY" registrations; 0.
    virtual QZRESULT OrderSiblingKeyReceivers(const RCPtr<LKeyParam>& key,
                                              const std::vector<LNotificationClient*>& receivers,
                                              std::vector<std::uint32_t>& order);
    bool CanTakeFocus();
    bool IsFocusTarget();
    bool IsNotFocusableRecursive() const;
    void SetFocusInheritanceStop(bool stop) { mFocusInheritanceStop = stop; }
    bool WantsTab() const { return mWantsTab; }

    // --- edit commands (codes 0 delete, 1 cut, 2 copy, 3 paste; ControlKeyboard.cpp) ---
    virtual bool SupportsEdit() { return false; }
    virtual LControl* FindEditTarget();
    virtual bool CanPerformEdit(std::int32_t code);
    // Throws a "Logic Error" unless overridden.
    virtual QZRESULT PerformEdit(std::int32_t code);
    // 1 not handled (the default).
    virtual QZRESULT GetCommandState(const String&, bool&) { return 1; }

    // --- drag and drop (ControlDrag.cpp) ---
    // Modes: 0 none, 1 move over drop targets, 2 move inside the parent, 3 as 2 scrolling the
    // parent, 4 resize inside the parent, 5 as 4 scrolling the parent, 6 scroll the content.
    virtual QZRESULT SetDragMode(std::int32_t mode, std::int32_t flags);
    std::int32_t GetDragMode() const { return mDragMode; }
    std::int32_t GetDragFlags() const { return mDragFlags; }
    virtual void OnDragStart();
    virtual void InitDragState();
    virtual void OnDrag(const RCPtr<LPointWithModifiersParam>& param);
    virtual void OnDragMoved(const RCPtr<LPointWithModifiersParam>&) {}
    virtual void OnDragEnd();
    // The control that takes a drop of dragged, searched from this control; null for none.
    virtual LControl* FindDropTarget(LControl* dragged, const PointT<double>& windowPoint);
    virtual bool AcceptsDrop(LControl*) { return false; }
    // The edges a drop target scrolls along while dragged is over it: 4 right, 8 left, 0x10 top,
    // 0x20 bottom.
    virtual std::int32_t AcceptsDragPlacement(LControl*) { return 0; }
    // The scroll offsets allowed while dragged moves over or inside this control.
    virtual RectT<double> GetDragLimits(LControl* dragged);
    virtual void ConstrainDragRect(RectT<double>&) {}
    virtual void OnDragEnter(LControl*) {}
    virtual void OnDragOver(LControl*, const PointT<double>&) {}
    virtual void OnDragLeave(LControl*) {}
    // Asserts and answers 0x80000008 unless overridden.
    virtual QZRESULT OnDrop(LControl* dragged);
    LControl* GetDropTarget() const { return mDropTarget.Get(); }
    void SetDeceleration(double pixelsPerSecondSquared) { mDeceleration = pixelsPerSecondSquared; }

    // --- kinetic scrolling (ControlDrag.cpp) ---
    QZRESULT StartKineticScroll(std::int32_t axis, double speed, double maximum, double minimum,
                                const RCPtr<LControl>& inform);
    // 0 stopped, 1 when the axis was not running.
    QZRESULT StopKineticScroll(std::int32_t axis);
    bool IsKineticScrolling(std::int32_t axis) const { return mKinetic[axis & 1].running; }
    double GetKineticSpeed(std::int32_t axis) const { return mKinetic[axis & 1].speed; }
    const PointT<double>& GetDragSpeed() const { return mDragSpeed; }

protected:
    // Clears the menu item updater's link to this control and lets go of the updater.
    void ReleaseMenuItemUpdater();
    // A chosen context-menu command that a global hot key knows: handed on by name, without
    // payload, to the receiver of the hot keys that know it; 1.
    NotificationHandlerResultCode ForwardMenuCommand(const RCPtr<LNotificationDistributor>& from,
                                                     const ConstRCPtr<LNotification>& notification);
    // Delivers a notification at once to this control's own clients.
    void DeliverNow(const char* id, const RCPtr<LRefCountedObject>& payload = RCPtr<LRefCountedObject>());
    // One axis of the rectangle calculation.
    static void CalcAxis(std::int32_t axis, const LLayoutDescriptor* layout, LControl* parent, double origin,
                         double parentSize, double clientSize, double scroll, double referenceCoordinate,
                         double& position, double& size);
    // The target edge of a minimum or maximum by reference (children's extent); false when the
    // limit changes nothing (no children, no extent, or the extent equals the size).
    bool LimitTarget(const LLayoutDescriptor::LimitSpec& limit, std::int32_t axis, double p, double s, double anchor,
                     double& target);
    void AdjustUnclippedUpwards(std::int32_t delta);
    void ResolveLooksFromDescriptor();
    // The minimum an axis needs for the active look's text (overflow types expand and wrap).
    double TextMinimum(std::int32_t axis, double minimum, const PointT<double>& size);
    // The visible content area in whole pixels, for the offscreen surface.
    RectT<double> OffscreenArea();
    // Fits the surface to the visible area; false (surface released) when it does not fit.
    bool FitOffscreenSurface();
    // The renderer of the window the tree is shown in; empty without one.
    RCPtr<LRenderer> WindowRenderer();
    void PassTitleToWindow();
    void MarkOffscreenDirty(const RectT<double>& rect);
    // Draws the dirty parts of the surface, then copies it to the screen for the update region.
    void DrawOffscreen(const RCPtr<LRenderer>& renderer, const RgnLight& updateRegion, std::vector<LControl*>& unclipped);
    // Draws the children of one look layer in their three runs (see ControlDrawing.cpp).
    void DrawChildrenOfLook(const RCPtr<LRenderer>& renderer, const RgnLight& updateRegion, std::uint32_t look,
                            std::vector<LControl*>& unclipped, int firstRun, int lastRun);
    // Client and non-client parts, content, then per look its text and children (runs firstRun to
    // lastRun), then the overlay when asked.
    void DrawLayers(const RCPtr<LRenderer>& renderer, const RgnLight& updateRegion, std::vector<LControl*>& unclipped,
                    int firstRun, int lastRun, bool overlay);
    void DrawLookLayers(const RCPtr<LRenderer>& renderer, const RgnLight& updateRegion, std::vector<LControl*>& unclipped,
                        int firstRun, int lastRun, bool text = true);
    void WriteSnapshot(std::uint32_t flag, std::int32_t step);
    bool StepAnimations(std::int64_t now);

    RCPtr<LNotificationHandler<LControl>> mNotificationHandlerRCPtr;
    String mName;
    RCPtr<LControlDescriptor> mDescriptor;
    RCPtr<LLayoutDescriptor> mLayout;
    RectT<double> mRect;
    PointT<double> mScrollOffset;
    std::int32_t mUnclippedDescendants = 0;
    RCPtr<LConditionsParam> mConditions;
    bool mHasFocus = false;
    bool mContainsFocus = false;
    bool mPointerOver = false;
    bool mCapture = false;
    bool mPointerOverDescendant = false;
    void UpdateCursorForConditions(std::int32_t oldBits, std::int32_t newBits);
    CursorHandle mCursor = nullptr;
    // The window's cursor from before this control's replaced it, while it is replaced.
    CursorHandle mReplacedCursor = nullptr;
    bool mCursorReplaced = false;
    PointT<double> mLastPointer;
    double mValue = 0.0;
    double mRangeMinimum = 0.0;
    double mRangeMaximum = 0.0;
    std::int32_t mRangeMapping = 0;
    RCPtrArray<LLook, 1u, 0u> mLooks;
    std::vector<float> mLookAlphas;
    float mOpacity = 1.0f;
    LControl* mParent = nullptr; // not counted: the parent owns its children
    LRootWindow* mRootWindow = nullptr;
    IControlHost* mHost = nullptr;
    RCPtr<LStringTable> mStringTable;
    bool mWantsTab = false;
    bool mNotFocusable = true;
    bool mTextScrollsWithContent = false;
    String mText;
    String mToolTipText;
    bool mUseParentToolTip = false;
    bool mCreated = false;
    bool mApplyingDescriptor = false;
    bool mScrolling = false;
    bool mInBoundsChange = false;
    bool mDeferredCreate = false;
    std::int32_t mIdleRequests = 0;
    // Animations: per axis growing / shrinking with the last step time, and a move.
    bool mGrowing[2] = {false, false};
    bool mShrinking[2] = {false, false};
    std::int64_t mAxisStepTime[2] = {0, 0};
    bool mMoving = false;
    PointT<double> mMoveTarget;
    PointT<double> mMoveCurrent;
    std::int64_t mMoveStepTime = 0;
    RCPtrArray<LControl, 1u, 0u> mPendingRemovals;
    // This control's own updater (EnsureMenuItemUpdater); a popup menu keeps the one it was given apart.
    RCPtr<LMenuItemUpdater> mOwnMenuItemUpdaterRCPtr;
    ChildControlList mChildList;
    // Fonts.
    RCPtr<LFont> mFont;
    bool mFontInheritsFromParent = false;
    bool mFontNameInherited = true;
    bool mFontStyleInherited = true;
    bool mFontSizeRelative = true;
    bool mFontSizeRelativeFromSkin = false;
    bool mFontRelativeArgument = false;
    float mFontRelativeFactor = 0.0f;
    // Offscreen rendering and snapshots.
    bool mOffscreenOn = false;
    bool mOffscreenAllowed = true;
    bool mKeepDockedOutside = true;
    RCPtr<LRenderContextInfo> mOffscreenSurface;
    PointT<double> mOffscreenMaxSize;
    RectT<double> mOffscreenArea;
    RectT<double> mBoundsChangeLookRect;
    RgnLight mOffscreenCovered;
    RgnLight mOffscreenDirty;
    std::uint32_t mDumpFlags = 0;
    String mDumpFolder;
    String mDumpName;
    std::int32_t mDumpCounter = 0;

    // --- input state (ControlPointer.cpp, ControlKeyboard.cpp, ControlDrag.cpp) ---
    // The root window's paint pass reads the opacity of the controls it draws apart.
    friend class LRootWindow;
    // Helpers of the input code.
    LRootWindow* FindRootWindow();
    std::uint32_t NowMilliseconds();
    double NowSeconds();
    void StepKineticScroll();
    void FlickTest();
    // Moves the hover to whatever control is now under the pointer.
    void RehitHover();
    QZRESULT DeliverClick(const RCPtr<LMouseButtonParam>& param, void (LControl::*hook)(const RCPtr<LMouseButtonParam>&),
                          const char* id);
    void ScrollContent(const PointT<double>& previousOffset, const PointT<double>& offset);
    void UpdateDropTarget(const PointT<double>& windowPoint);
    void AutoScroll(const PointT<double>& windowPoint, const PointT<double>& parentPoint, bool clampedX,
                    bool clampedY, const RectT<double>& allowed);
    QZRESULT MarkAncestorFocused(LControl* child);
    // A control shown or enabled under a parent that has the focus itself takes it over.
    void TakeFocusFromParent();
    LControl* FindFocusBranch(LControl* skip);
    // The root window's global hot keys, or the application's without a root window.
    static QZRESULT ProcessGlobalKey(LRootWindow* root, const RCPtr<LKeyParam>& key);
    // The control's local hot keys ("LHK"): whether it has any, and the command bound to a key.
    bool HasLocalHotKeys() const { return mHasLocalHotKeys; }
    bool FindLocalHotKey(const KeyCode& key, String& command) const;
    // Loads the local hot keys from the string table's "LHK" rows and, with a parent, listens to
    // the parent's sibling keys (creation step 3).
    void InitializeLocalHotKeys();
    NotificationHandlerResultCode OnSiblingKey(const RCPtr<LNotificationDistributor>& from,
                                               const ConstRCPtr<LNotification>& notification);

    HotKeyManager mLocalHotKeys;
    bool mHasLocalHotKeys = false;
    bool mButtonDown[3] = {false, false, false};
    bool mButtonDragging[3] = {false, false, false};
    bool mHiddenFromHitTest = false;
    bool mFocusInheritanceStop = false;
    RCPtr<LMouseButtonParam> mLastLeftPress;
    PointT<double> mPressPoint;
    std::int32_t mDragThreshold = 1;
    std::uint32_t mMoveTime = 0;
    std::uint32_t mLastMoveTime = 0;
    std::uint32_t mPressTime = 0;
    RCPtr<LRefCountedObject> mContextMenu;
    // Drag.
    std::int32_t mDragMode = 0;
    std::int32_t mDragFlags = 0;
    PointT<double> mDragStartSize;
    PointT<double> mDragParentScrollAtStart;
    RectT<double> mDragStartPlacement;
    PointT<double> mDragOffset;
    RCPtr<LControl> mDropTarget;
    bool mWasUnclipped = false;
    bool mAxisWasDocked[2] = {false, false};
    bool mInDragStep = false;
    struct KineticAxis
    {
        bool running = false;
        bool flicked = false;
        double lastStep = 0.0;
        double speed = 0.0;
        double minimum = 0.0;
        double maximum = 0.0;
        RCPtr<LControl> inform;
    };
    KineticAxis mKinetic[2];
    std::uint32_t mReleaseTime = 0;
    PointT<double> mDragSpeed;
    double mDeceleration = 1000.0;
};

// The creator every control class registers with the factory: constructs the control under the
// parent with the descriptor's name, runs the four creation steps in order, and sets the created
// flag. A negative step is asserted with a line of its own, so that a log tells which step failed,
// and creation goes on: the control is still handed out. An exception from the constructor or a
// step reaches the caller, and the control goes with the local reference (unless a parent took
// one).
template <class T>
void CreateControlT(RCPtr<IControl>& control, IControl* parent, const RCPtr<LControlDescriptor>& descriptor)
{
    RCPtr<T> created(new T(dynamic_cast<LControl*>(parent), descriptor->mName));
    if (created->ApplyDescriptor(descriptor) < 0)
        LogAssertion(ControlTexts::kSourcePath, ControlTexts::kLineApplyDescriptorStep);
    if (created->CreateSubControls(descriptor) < 0)
        LogAssertion(ControlTexts::kSourcePath, ControlTexts::kLineCreateSubControlsStep);
    if (created->Initialize() < 0)
        LogAssertion(ControlTexts::kSourcePath, ControlTexts::kLineInitializeStep);
    if (created->PostInitialize() < 0)
        LogAssertion(ControlTexts::kSourcePath, ControlTexts::kLinePostInitializeStep);
    // Only now may notifications reach the control's handler tables.
    created->SetCreated();
    control = RCPtr<IControl>(created.Get());
}

} // namespace QZ
