// The routing matrix panel: the grid of node buttons, the column rule and the mask form.
#include "Panel/UI/TestAppCommon/RoutingMatrixPanel.h"

#include "QZFramework/Application/FrameworkApp.h"
#include "QZFramework/ControlBase/ControlFactory.h"
#include "QZFramework/Notification/NotificationIds.h"
#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/Exception.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace QZ {

using namespace RoutingMatrixPanelTexts;

// The creator's explicit instantiation; the header declares it extern, so other files use this
// one.
template void CreateControlT<LRoutingMatrixPanel>(RCPtr<IControl>&, IControl*, const RCPtr<LControlDescriptor>&);

namespace {

// Bounds check for SetMatrixSize: 1 to kMaxDimension inclusive, so 0 and 257 are refused.
bool IsDimension(std::uint32_t value)
{
    return value >= 1 && value <= kMaxDimension;
}

} // namespace

LRoutingMatrixPanel::LRoutingMatrixPanel(LControl* parent, const String& name)
    : LPanel(parent, name)
{
    // Starting at 1 x 1 gives ReadDimension its fallbacks in Initialize, so a skin without
    // "NUM_ROWS" or "NUM_COLS" leaves that dimension at 1.
    mRoutingMatrix.Initialize(1, 1);
}

LRoutingMatrixPanel::~LRoutingMatrixPanel() = default;

QZRESULT LRoutingMatrixPanel::Initialize()
{
    const QZRESULT base = LPanel::Initialize();
    // A failing base Initialize returns its code before anything is built.
    if (base < 0)
        return base;
    mNotificationHandlerRCPtr =
        RCPtr<LNotificationHandler<LRoutingMatrixPanel>>(new LNotificationHandler<LRoutingMatrixPanel>(this));
    if (!mNotificationHandlerRCPtr)
        ThrowRuntimeError(ExceptionText(kRuntimeErrorKind, RoutingMatrixPanelTexts::kNoHandlerTable,
            RoutingMatrixPanelTexts::kSourcePath, RoutingMatrixPanelTexts::kLineNoHandlerTable)
                              .c_str());
    const RCPtr<LControl> nodeTemplate = FindChildByName(String(RoutingMatrixPanelTexts::kTemplateName));
    if (!nodeTemplate)
        ThrowRuntimeError(ExceptionText(kRuntimeErrorKind, kNoTemplate, RoutingMatrixPanelTexts::kSourcePath,
            RoutingMatrixPanelTexts::kLineNoTemplate)
                              .c_str());
    // The descriptor is kept before the template is detached: the template stops being a child,
    // and every node is made from this descriptor.
    mNodeTemplateDescriptorRCPtr = nodeTemplate->GetDescriptor();
    nodeTemplate->Detach();
    const std::uint32_t rows = ReadDimension(kRowsParam, mRoutingMatrix.GetRows());
    const std::uint32_t columns = ReadDimension(kColumnsParam, mRoutingMatrix.GetColumns());
    // The matrix gets its size before BuildNodeButtons, which sizes the grid from it;
    // UpdateNodeButtons then checks that both agree.
    mRoutingMatrix.Initialize(rows, columns);
    BuildNodeButtons();
    UpdateNodeButtons();
    return 0;
}

std::uint32_t LRoutingMatrixPanel::ReadDimension(const char* key, std::uint32_t fallback) const
{
    const RCPtr<LControlDescriptor> descriptor = GetDescriptor();
    String text;
    // A missing descriptor, parameter list or key gives the fallback, not the assertion.
    if (!descriptor || !descriptor->mCreateParams || !descriptor->mCreateParams->Lookup(String(key), text))
        return fallback;
    // Leading decimal digits, as the skin writes them; anything that is no dimension is refused.
    errno = 0;
    // errno was cleared first so an earlier error is not taken for an overflow here. strtoll stops
    // at the first non-digit, so "12abc" gives 12; "" and "abc" leave end at the start and are
    // refused, as are "0" and "300".
    char* end = nullptr;
    const char* digits = text.GetCString();
    const long long value = std::strtoll(digits != nullptr ? digits : "", &end, 10);
    if (errno != 0 || end == digits || value < 1 || value > static_cast<long long>(kMaxDimension))
    {
        LogAssertion(RoutingMatrixPanelTexts::kSourcePath, kLineBadDimension);
        // A refused value gives 1, not the fallback.
        return 1;
    }
    return static_cast<std::uint32_t>(value);
}

void LRoutingMatrixPanel::DestroyNodeButtons()
{
    for (const std::vector<RCPtr<LButton>>& row : mNodeButtons)
        for (const RCPtr<LButton>& button : row)
            if (button)
            {
                // Each button's click registration is removed before the button leaves the panel;
                // the vector is cleared after the loop.
                if (mNotificationHandlerRCPtr)
                    UnregisterForNotification(RCPtr<LNotificationDistributor>(button.Get()), NID_LEFT_CLICK);
                button->Detach();
            }
    mNodeButtons.clear();
}

void LRoutingMatrixPanel::BuildNodeButtons()
{
    // The old grid goes first, so a resize leaves no buttons of the former size attached.
    DestroyNodeButtons();
    LControlFactory* factory = LFrameworkApp::sFrameworkApp != nullptr
                                   ? LFrameworkApp::sFrameworkApp->GetControlFactory().Get()
                                   : nullptr;
    if (factory == nullptr)
        LogAssertion(RoutingMatrixPanelTexts::kSourcePath, RoutingMatrixPanelTexts::kLineNoFactory);
    const std::uint32_t rows = mRoutingMatrix.GetRows();
    const std::uint32_t columns = mRoutingMatrix.GetColumns();
    // The grid takes the matrix's size even when no node can be made; missing nodes stay empty
    // slots, which UpdateNodeButtons skips and GetNodeButton returns as empty.
    mNodeButtons.assign(rows, std::vector<RCPtr<LButton>>(columns));
    if (factory == nullptr || !mNodeTemplateDescriptorRCPtr || !mNodeTemplateDescriptorRCPtr->mLayoutDescriptor)
        return;
    for (std::uint32_t r = 0; r < rows; ++r)
        for (std::uint32_t c = 0; c < columns; ++c)
        {
            // Cell (r, c) of the client area, 2 pixels in from every side; fractions in single
            // precision, as the layout keeps them.
            const RCPtr<LLayoutDescriptor> layout = mNodeTemplateDescriptorRCPtr->mLayoutDescriptor->Clone();
            // Axis 0 runs along the columns, axis 1 along the rows. For 4 columns and c = 1 the
            // position is 0.25 of the client plus 2 and the size field 0.5 minus 2.
            const float fractions[2][2] = {
                {static_cast<float>(c) / static_cast<float>(columns), static_cast<float>(c + 1) / static_cast<float>(columns)},
                {static_cast<float>(r) / static_cast<float>(rows), static_cast<float>(r + 1) / static_cast<float>(rows)}};
            for (int axis = 0; axis < 2; ++axis)
            {
                layout->mPosition[axis].mReference = LLayoutDescriptor::kPositionClient;
                layout->mPosition[axis].mRel = fractions[axis][0];
                layout->mPosition[axis].mAbs = kCellInset;
                layout->mSize[axis].mReference = LLayoutDescriptor::kSizeClient;
                layout->mSize[axis].mRel = fractions[axis][1];
                layout->mSize[axis].mAbs = -kCellInset;
            }
            char name[40];
            // Row 3, column 12 gives "routingButton-03-12"; with dimensions of at most 256 each
            // index has at most three digits, so the name fits the buffer.
            std::snprintf(name, sizeof name, kNodeNameFormat, static_cast<int>(r), static_cast<int>(c));
            const RCPtr<LControlDescriptor> descriptor =
                LControlDescriptor::CreateCopy(mNodeTemplateDescriptorRCPtr, layout, String(name));
            if (!descriptor)
            {
                LogAssertion(
                    RoutingMatrixPanelTexts::kSourcePath, RoutingMatrixPanelTexts::kLineNoDescriptor);
                // The cell stays empty; the other nodes are still made.
                continue;
            }
            RCPtr<IControl> made;
            factory->CreateControl(made, descriptor, this);
            const RCPtr<LButton> button(dynamic_cast<LButton*>(made.Get()));
            // A control that is no button, or whose parent is not this panel, is not put in the
            // grid.
            if (!button || button->GetParent() != this)
            {
                LogAssertion(RoutingMatrixPanelTexts::kSourcePath, kLineNotANodeButton);
                continue;
            }
            mNodeButtons[r][c] = button;
            // A failed registration is asserted, but the button stays in the grid and is still
            // shown.
            if (mNotificationHandlerRCPtr->AddHandler(&LRoutingMatrixPanel::OnNodeButtonClicked,
                                                      RCPtr<LNotificationDistributor>(button.Get()), NID_LEFT_CLICK, 0) < 0)
                LogAssertion(RoutingMatrixPanelTexts::kSourcePath, kLineBindNode);
        }
}

void LRoutingMatrixPanel::UpdateNodeButtons()
{
    // A grid whose rows or row lengths differ from the matrix is asserted and nothing is shown;
    // rows checked before a mismatch keep their update.
    if (mNodeButtons.size() != mRoutingMatrix.GetRows())
    {
        LogAssertion(RoutingMatrixPanelTexts::kSourcePath, kLineGridRows);
        return;
    }
    for (std::uint32_t r = 0; r < mNodeButtons.size(); ++r)
    {
        if (mNodeButtons[r].size() != mRoutingMatrix.GetColumns())
        {
            LogAssertion(RoutingMatrixPanelTexts::kSourcePath, kLineGridColumns);
            return;
        }
        for (std::uint32_t c = 0; c < mNodeButtons[r].size(); ++c)
            if (const RCPtr<LButton>& button = mNodeButtons[r][c])
            {
                const bool on = mRoutingMatrix.GetCell(r, c);
                button->SetChecked(on);
                // A node that is on shows "X"; one that is off shows no text.
                button->SetText(on ? String(kOnText) : String());
            }
    }
}

void LRoutingMatrixPanel::GetMatrixSize(std::uint32_t& rows, std::uint32_t& columns) const
{
    rows = mRoutingMatrix.GetRows();
    columns = mRoutingMatrix.GetColumns();
}

void LRoutingMatrixPanel::GetRoutingMatrix(RoutingMatrix& out) const
{
    RoutingMatrix copy;
    copy.Initialize(mRoutingMatrix.GetRows(), mRoutingMatrix.GetColumns());
    for (std::uint32_t r = 0; r < mRoutingMatrix.GetRows(); ++r)
        for (std::uint32_t c = 0; c < mRoutingMatrix.GetColumns(); ++c)
            copy.SetCell(r, c, mRoutingMatrix.GetCell(r, c) ? 1 : 0);
    out = copy;
}

QZRESULT LRoutingMatrixPanel::SetRoutingMatrix(const RoutingMatrix& matrix)
{
    // Rows are checked before columns; on either mismatch the matrix stays as it was.
    if (matrix.GetRows() != mRoutingMatrix.GetRows())
    {
        LogAssertion(RoutingMatrixPanelTexts::kSourcePath, kLineRowsDiffer);
        return kResultInvalidArgument;
    }
    if (matrix.GetColumns() != mRoutingMatrix.GetColumns())
    {
        LogAssertion(RoutingMatrixPanelTexts::kSourcePath, kLineColumnsDiffer);
        return kResultInvalidArgument;
    }
    // The copy is filled first and assigned afterwards, so the panel's matrix changes only once
    // the whole copy is built.
    RoutingMatrix copy;
    copy.Initialize(matrix.GetRows(), matrix.GetColumns());
    for (std::uint32_t r = 0; r < matrix.GetRows(); ++r)
        for (std::uint32_t c = 0; c < matrix.GetColumns(); ++c)
            copy.SetCell(r, c, matrix.GetCell(r, c) ? 1 : 0);
    mRoutingMatrix = copy;
    UpdateNodeButtons();
    return 0;
}

void LRoutingMatrixPanel::GetRoutingMasks(RoutingMasks& out) const
{
    const std::uint32_t rows = mRoutingMatrix.GetRows();
    // The shift is limited to bits 0 to 63. With 70 columns, columns 64 to 69 never reach the
    // mask.
    const std::uint32_t maskColumns = mRoutingMatrix.GetColumns() < 64 ? mRoutingMatrix.GetColumns() : 64;
    out.SetCount(rows);
    for (std::uint32_t r = 0; r < rows; ++r)
    {
        std::uint64_t mask = 0;
        for (std::uint32_t c = 0; c < maskColumns; ++c)
            if (mRoutingMatrix.GetCell(r, c))
                mask |= std::uint64_t{1} << c;
        out.GetAt(r) = mask;
    }
}

QZRESULT LRoutingMatrixPanel::SetRoutingMasks(const RoutingMasks& masks)
{
    // A wrong count returns without an assertion and changes nothing.
    if (masks.GetCount() != mRoutingMatrix.GetRows())
        return kResultInvalidArgument;
    for (std::uint32_t r = 0; r < mRoutingMatrix.GetRows(); ++r)
        for (std::uint32_t c = 0; c < mRoutingMatrix.GetColumns(); ++c)
        {
            // c < 64 is tested first, so the shift never reaches 64. With 3 columns, a mask of 5
            // (binary 101) turns on columns 0 and 2 and turns off column 1.
            const bool on = c < 64 && ((masks.GetAt(r) >> c) & 1u) != 0;
            mRoutingMatrix.SetCell(r, c, on ? 1 : 0);
        }
    UpdateNodeButtons();
    return 0;
}

QZRESULT LRoutingMatrixPanel::SetMatrixSize(std::uint32_t rows, std::uint32_t columns)
{
    if (!IsDimension(rows) || !IsDimension(columns))
    {
        LogAssertion(RoutingMatrixPanelTexts::kSourcePath, kLineBadDimension);
        return kResultInvalidArgument;
    }
    // Every node is switched off and the grid is remade at the new size.
    mRoutingMatrix.Initialize(rows, columns);
    BuildNodeButtons();
    UpdateNodeButtons();
    return 0;
}

RCPtr<LButton> LRoutingMatrixPanel::GetNodeButton(std::uint32_t row, std::uint32_t column) const
{
    // The row is checked before its length, so no index reaches past the grid.
    if (row >= mNodeButtons.size() || column >= mNodeButtons[row].size())
        return RCPtr<LButton>();
    return mNodeButtons[row][column];
}

bool LRoutingMatrixPanel::FindNodeButton(const LControl* button, std::uint32_t& row, std::uint32_t& column) const
{
    // A linear search over every node, comparing by address.
    for (std::uint32_t r = 0; r < mNodeButtons.size(); ++r)
        for (std::uint32_t c = 0; c < mNodeButtons[r].size(); ++c)
            if (mNodeButtons[r][c].Get() == button)
            {
                row = r;
                column = c;
                return true;
            }
    return false;
}

NotificationHandlerResultCode LRoutingMatrixPanel::OnNodeButtonClicked(const RCPtr<LNotificationDistributor>& from,
                                                                       const ConstRCPtr<LNotification>&)
{
    // This reference keeps the panel alive while DeliverNow runs its clients.
    RCPtr<LControl> keep(this);
    const auto* button = dynamic_cast<const LButton*>(from.Get());
    if (button == nullptr)
    {
        LogAssertion(RoutingMatrixPanelTexts::kSourcePath, RoutingMatrixPanelTexts::kLineSenderNotAButton);
        return 1;
    }
    std::uint32_t row = 0;
    std::uint32_t column = 0;
    if (FindNodeButton(button, row, column))
    {
        for (std::uint32_t r = 0; r < mRoutingMatrix.GetRows(); ++r)
        {
            // Only the clicked node flips; every other node of its column goes off. For a column
            // with row 0 on, a click on row 1 turns row 1 on and row 0 off. A click on the node
            // that is already on leaves the whole column off.
            const bool on = r == row ? !mRoutingMatrix.GetCell(r, column) : false;
            mRoutingMatrix.SetCell(r, column, on ? 1 : 0);
        }
        UpdateNodeButtons();
    }
    // The change is delivered even when the button is not in the grid and nothing changed.
    DeliverNow(NID_ROUTING_MATRIX_CHANGED);
    return 1;
}

} // namespace QZ
