#pragma once
// The splitters: draggable dividers between sibling panes. A splitter whose position refers to a
// named sibling (the attached pane, for example the one to its left) resizes that pane while it
// is dragged, within limits that keep the pane and every later sibling laid out against the
// splitter between their natural and maximum sizes; after the drag it is tied to the pane again,
// so a window resize moves it with the pane. QZ::LSplitterV moves along x, QZ::LSplitterH along y.
// Message thread only.

#include "QZFramework/ControlBase/Control.h"

#include <cstdint>

namespace QZ {

namespace SplitterTexts {
constexpr const char* kSourcePath = "QZFramework/Controls/Splitter";
constexpr int kLineUnusablePosition = 118; // the position names a control with an anchor or factor other than 0 and 1
constexpr int kLineAttachedMissing = 124;  // the named control is not a sibling
constexpr int kLineSiblingFactor = 163;    // a sibling names the splitter without a usable relative factor
} // namespace SplitterTexts

class LSplitterBase : public LControl
{
public:
    // orientation: 1 moves along x (a vertical divider), 0 along y.
    LSplitterBase(LControl* parent, const String& name, std::int32_t orientation);
    ~LSplitterBase() override;

    QZRESULT OnWindowMoved(const PointT<double>& windowSize) override;
    void OnDragStart() override;
    void OnDragMoved(const RCPtr<LPointWithModifiersParam>& param) override;
    void OnDragEnd() override;
    void ConstrainDragRect(RectT<double>& rect) override;
    void OnConditionsChanged(const RCPtr<LConditionsParam>& conditions) override;
    QZRESULT Initialize() override;

    std::int32_t GetOrientation() const { return mOrientation; }
    double GetLowerLimit() const { return mLowerLimit; }
    double GetUpperLimit() const { return mUpperLimit; }
    const RCPtr<LControl>& GetAttachedControl() const { return mAttachedControlRCPtr; }

private:
    std::int32_t Axis() const { return mOrientation == 1 ? 0 : 1; }
    // The range of the splitter's coordinate p that the attached pane and the later siblings laid
    // out against the splitter allow; false when the position names no control. `current` uses
    // the siblings' laid-out sizes; the attached control is returned in `attached`.
    bool ComputeLimits(double p, bool skipUnchanged, RCPtr<LControl>& attached, double& lower, double& upper);

    std::int32_t mOrientation;
    double mLowerLimit = 0.0;
    double mUpperLimit = 0.0;
    double mSavedPositionValue = 0.0;
    float mSavedRelativeFactor = 0.0f;
    RCPtr<LControl> mAttachedControlRCPtr;
    double mAttachedSavedPosition = 0.0;
    double mAttachedSavedSize = 0.0;
    double mDragStartCoordinate = 0.0;
};

// A vertical divider: dragged along x.
class LSplitterV : public LSplitterBase
{
public:
    LSplitterV(LControl* parent, const String& name);
    ~LSplitterV() override;
};

// A horizontal divider: dragged along y.
class LSplitterH : public LSplitterBase
{
public:
    LSplitterH(LControl* parent, const String& name);
    ~LSplitterH() override;
};

} // namespace QZ
