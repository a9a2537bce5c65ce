#pragma once
// QZ::LRoutingMatrixPanel: an audio routing matrix as a grid of push buttons, one per node (row,
// column); a node that is on shows "X" and the button's checked state. A touch toggles the node
// and switches off every other node of its column (a column has at most one node on), then the
// panel delivers "NID_ROUTING_MATRIX_CHANGED" (no payload) synchronously to its own clients, who
// read the matrix back. The setters never deliver it.
//
// The skin gives the template button "routingNodeTemplateButton" (a direct child, any button
// class; its descriptor is kept and the button itself detached) and the creation parameters
// "NUM_ROWS" and "NUM_COLS" (decimal; a missing one leaves its dimension at 1). The nodes are made
// from the template as "routingButton-%02d-%02d" (row, column), each filling its cell of the
// client area less 2 pixels on every side.
//
// A dimension outside 1 to kMaxDimension (0, a huge or unreadable number) is refused with an
// assertion and stays 1, so no cell size divides by zero and rows x columns cannot overflow.
// Mask form: one unsigned 64-bit mask per row, bit c = column c; columns from 64 up carry nothing.
//
// The handler table (HandlerOwners.md): "NID_LEFT_CLICK" from every node button.
// Creator: QZ::CreateControlT<QZ::LRoutingMatrixPanel>. Message thread only.

#include "Panel/Engine/TestAppCommon/RoutingMatrix.h"
#include "QZFramework/ControlBase/ControlDescriptor.h"
#include "QZFramework/Controls/Button.h"
#include "QZFramework/Controls/Panel.h"
#include "QZFramework/Notification/NotificationHandler.h"
#include "QZFramework/Notification/NotificationReceiveChain.h"
#include "QZFramework/Utilities/Storage/QZArray.h"

#include <cstdint>
#include <vector>

namespace QZ {

namespace RoutingMatrixPanelTexts {
constexpr const char* kSourcePath = "Panel/UI/TestAppCommon/RoutingMatrixPanel";
constexpr int kLineNoHandlerTable = 35;
constexpr int kLineNoTemplate = 39;
constexpr const char* kNoHandlerTable = "Null Pointer : Faield to create notification handler";
constexpr const char* kNoTemplate = "Null Pointer : Failed to find templateRoutingNodeButton";
constexpr const char* kTemplateName = "routingNodeTemplateButton";
constexpr const char* kNodeNameFormat = "routingButton-%02d-%02d";
constexpr const char* kRowsParam = "NUM_ROWS";
constexpr const char* kColumnsParam = "NUM_COLS";
constexpr const char* kOnText = "X";
constexpr double kCellInset = 2.0;
constexpr std::uint32_t kMaxDimension = 256;
// Assertions of the grid (no rule names them; the lines are our own).
constexpr int kLineBadDimension = 60;     // "NUM_ROWS" or "NUM_COLS" outside 1 .. kMaxDimension
constexpr int kLineNoFactory = 70;        // no control factory to make the nodes
constexpr int kLineNoDescriptor = 75;     // a node's descriptor could not be made
constexpr int kLineNotANodeButton = 80;   // a node is no button, or not the panel's child
constexpr int kLineBindNode = 85;         // a node's "NID_LEFT_CLICK" registration failed
constexpr int kLineGridRows = 90;         // the grid's rows differ from the matrix
constexpr int kLineGridColumns = 95;      // a grid row's buttons differ from the matrix
constexpr int kLineSenderNotAButton = 100; // a click from something that is no button
constexpr int kLineRowsDiffer = 110;      // SetRoutingMatrix with another row count
constexpr int kLineColumnsDiffer = 115;   // ... with another column count
} // namespace RoutingMatrixPanelTexts

class LRoutingMatrixPanel : public LPanel
{
public:
    using RoutingMasks = Array<std::uint64_t>;

    LRoutingMatrixPanel(LControl* parent, const String& name);
    ~LRoutingMatrixPanel() override;

    // The panel's Initialize, the handler table and the template (each missing one thrown), the
    // dimensions from the skin, then the grid, shown all off. 0.
    QZRESULT Initialize() override;
    QZ_NOTIFICATION_CHAIN_LEVEL(QZ::LRoutingMatrixPanel, QZ::LPanel, mCreated)

    void GetMatrixSize(std::uint32_t& rows, std::uint32_t& columns) const;
    // An independent copy (its own cells).
    void GetRoutingMatrix(RoutingMatrix& out) const;
    // The nodes of a matrix of the same size, shown; 0x80000003 (asserted) for another size. The
    // column rule is not applied.
    QZRESULT SetRoutingMatrix(const RoutingMatrix& matrix);
    void GetRoutingMasks(RoutingMasks& out) const;
    // Every node from the masks, shown; 0x80000003 (nothing changed) when the count is not the
    // row count.
    QZRESULT SetRoutingMasks(const RoutingMasks& masks);
    // An all-off matrix of the new size and a new grid; 0, or 0x80000003 (asserted, nothing
    // changed) for a dimension outside 1 .. kMaxDimension.
    QZRESULT SetMatrixSize(std::uint32_t rows, std::uint32_t columns);

    // The node button at (row, column); empty outside the grid.
    RCPtr<LButton> GetNodeButton(std::uint32_t row, std::uint32_t column) const;

    // A touch on a node (see above). 1.
    NotificationHandlerResultCode OnNodeButtonClicked(const RCPtr<LNotificationDistributor>& from,
                                                      const ConstRCPtr<LNotification>& notification);

private:
    // The dimension a creation parameter gives: `fallback` when missing, 1 (asserted) when refused.
    std::uint32_t ReadDimension(const char* key, std::uint32_t fallback) const;
    void BuildNodeButtons();
    void DestroyNodeButtons();
    void UpdateNodeButtons();
    bool FindNodeButton(const LControl* button, std::uint32_t& row, std::uint32_t& column) const;

    RCPtr<LNotificationHandler<LRoutingMatrixPanel>> mNotificationHandlerRCPtr;
    RCPtr<LControlDescriptor> mNodeTemplateDescriptorRCPtr;
    RoutingMatrix mRoutingMatrix;
    std::vector<std::vector<RCPtr<LButton>>> mNodeButtons; // one row of buttons per matrix row
};

extern template void CreateControlT<LRoutingMatrixPanel>(RCPtr<IControl>&, IControl*, const RCPtr<LControlDescriptor>&);

} // namespace QZ
