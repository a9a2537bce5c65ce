// The subtest rows of an audio quality configuration page, copied from one template row.
#include "Panel/UI/TestAppCommon/AQT2SubtestListView.h"

#include "Panel/UI/TestAppCommon/AQT2ViewSupport.h"
#include "QZFramework/Application/FrameworkApp.h"
#include "QZFramework/ControlBase/ControlFactory.h"
#include "QZFramework/ObjectBase/Assertion.h"

namespace QZ {

// Explicit instantiations of the row array and of this list's factory creator.
template class ConstRCPtrArray<AQT2::LSubtestView, 1u, 0u>;
template class RCPtrArray<AQT2::LSubtestView, 1u, 0u>;
template void CreateControlT<AQT2::LSubtestListView>(RCPtr<IControl>&, IControl*, const RCPtr<LControlDescriptor>&);

namespace AQT2 {

using namespace SubtestListViewTexts;

namespace {

// The scroll view's flag for a client height that follows the children.
constexpr std::int32_t kAutoClientHeight = 2;

} // namespace

LSubtestListView::LSubtestListView(LControl* parent, const String& name)
    : LPanel(parent, name)
{
}

LSubtestListView::~LSubtestListView() = default;

QZRESULT LSubtestListView::Initialize()
{
    const QZRESULT base = LPanel::Initialize();
    if (base < 0)
        return base;
    // The client height follows the rows, so each row added by SetSubtestCount extends the
    // scrollable area.
    SetAutoClientExtent(kAutoClientHeight, 0, 0);
    // The header is optional: FindChildAs leaves the pointer empty instead of throwing, and rows
    // then start at the top of the client area.
    mHeaderRCPtr = FindChildAs<LSubtestView>(*this, kHeader);
    // The template row is required; only its descriptor is kept, as the model for every copy.
    const RCPtr<LSubtestView> row =
        RequireChild<LSubtestView>(*this, kTemplate, kCannotFindChild, kSourcePath, kLineNoTemplate);
    mTemplateDescriptorRCPtr = row->GetDescriptor();
    // Detaching takes the template out of the panel, so it is never shown as a row itself; the
    // copies are made from its stored descriptor.
    row->Detach();
    return base;
}

QZRESULT LSubtestListView::SetSubtestCount(std::uint32_t count)
{
    // Rows below the old count are kept as they are; only indices from old to count - 1 are
    // created. When count is lower, SetCount drops the surplus entries and the loop does not run.
    const std::uint32_t old = mSubtestViews.GetCount();
    mSubtestViews.SetCount(count);
    LFrameworkApp* app = LFrameworkApp::sFrameworkApp;
    const RCPtr<LControlFactory> factory = app != nullptr ? app->GetControlFactory() : RCPtr<LControlFactory>();
    // Without a factory no rows can be made; the new entries stay empty, and an assertion is
    // logged only when the list was meant to grow.
    if (!factory)
    {
        if (old < count)
            LogAssertion(kSourcePath, kLineNoFactory);
        return 0;
    }
    double top = 0.0;
    // Rows start directly below the header. For a header at y 10 that is 20 high, top is 30.
    if (mHeaderRCPtr)
        top = mHeaderRCPtr->GetRect().y + mHeaderRCPtr->GetRect().height;
    const RCPtr<LLayoutDescriptor> templateLayout =
        mTemplateDescriptorRCPtr ? mTemplateDescriptorRCPtr->mLayoutDescriptor : RCPtr<LLayoutDescriptor>();
    // Every row is as high as the template's absolute height; a template with no layout gives
    // height 0, so all rows would share one position.
    const double rowHeight = templateLayout ? templateLayout->mSize[1].mAbs : 0.0;
    for (std::uint32_t i = old; i < count; ++i)
    {
        // Each row gets its own copy of the template layout, so changing one row's position cannot
        // move the template or any other row.
        RCPtr<LLayoutDescriptor> layout =
            templateLayout ? templateLayout->Clone() : RCPtr<LLayoutDescriptor>(new LLayoutDescriptor());
        // Index 1 of the position is the vertical axis. It is set relative to the client area, not
        // to a named sibling, with no relative part, so only the absolute offset places the row.
        LLayoutDescriptor::PositionSpec& y = layout->mPosition[1];
        y.mReference = LLayoutDescriptor::kPositionClient;
        y.mReferenceName = String();
        y.mRel = 0.0f;
        // Rows are stacked edge to edge. With top 30 and row height 24, row 2 is placed at 30 + 2
        // * 24 = 78.
        y.mAbs = top + static_cast<double>(i) * rowHeight;
        // The copy gets a zero-padded name. Row 3 becomes "subtest-03", and row 120 becomes
        // "subtest-120" because the padding is only a minimum width.
        const RCPtr<LControlDescriptor> descriptor = mTemplateDescriptorRCPtr
            ? LControlDescriptor::CreateCopy(mTemplateDescriptorRCPtr, layout,
                                             String::Format(kRowNameFormat, static_cast<int>(i)))
            : RCPtr<LControlDescriptor>();
        if (!descriptor)
        {
            LogAssertion(kSourcePath, kLineNoDescriptor);
            continue;
        }
        RCPtr<IControl> made;
        // The factory creates the row as a child of this panel; the check below rejects a control
        // of another class or one placed under a different parent.
        factory->CreateControl(made, descriptor, this);
        RCPtr<LSubtestView> view(dynamic_cast<LSubtestView*>(made.Get()));
        if (!view || view->GetParent() != this)
        {
            // A rejected row is reported and its entry stays empty, so GetSubtestView returns an
            // empty pointer for that index.
            LogAssertion(kSourcePath, kLineBadRow);
            continue;
        }
        mSubtestViews.GetAt(i) = view;
    }
    return 0;
}

RCPtr<LSubtestView> LSubtestListView::GetSubtestView(std::uint32_t index) const
{
    // Any index at or past the current count gives an empty pointer, never an out-of-range access.
    if (index >= mSubtestViews.GetCount())
        return RCPtr<LSubtestView>();
    return mSubtestViews.GetAt(index);
}

} // namespace AQT2
} // namespace QZ
