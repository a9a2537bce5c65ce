#pragma once
// The skin of a menu title for the menu tests: a combo menu 60 x 20 at (x, 0) of its parent whose
// "popupMenu" opens under it, with rows 14 high that carry a check box and a hot-key label.

#include "QZFramework/Controls/ComboMenu.h"
#include "QZFramework/Controls/PopupMenu.h"

#include "ListFixture.h"

namespace QZTest {

inline QZ::RCPtr<QZ::LControlDescriptor> MenuTitleSkin(QZ::LControlDescriptor* parent, const char* name, double x,
                                                       double popupWidth)
{
    QZ::RCPtr<QZ::LControlDescriptor> title = ListDescriptor("Framework.ComboMenu", name, 60, 20, 4, parent);
    title->mLayoutDescriptor->mPosition[0].mAbs = x;
    QZ::RCPtr<QZ::LControlDescriptor> popup =
        CheckedListSkin("Framework.PopupMenu", popupWidth, 60, 14, "Framework.MenuItem");
    popup->mName = QZ::String(QZ::ComboMenuTexts::kPopupName);
    popup->mLayoutDescriptor->mPosition[1].mRel = 1.0f;
    popup->mLayoutDescriptor->mPosition[1].mReference = QZ::LLayoutDescriptor::kPositionParent;
    ListDescriptor("Framework.Label", QZ::PopupMenuTexts::kHotKeyLabelName, 30, 12, 1, popup->mSubControls[0].Get());
    popup->mParent = title.Get();
    title->mSubControls.Append(popup);
    return title;
}

} // namespace QZTest
