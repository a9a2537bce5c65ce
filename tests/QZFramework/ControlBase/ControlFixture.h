#pragma once
// Controls for the control base's tests: descriptors made in code (a layout, a look list of
// looks with client insets), a notification recorder, and a factory whose skins create plain
// controls under a test host.

#include "QZFramework/ControlBase/Control.h"
#include "QZFramework/ControlBase/ControlFactory.h"
#include "QZFramework/Notification/NotificationClient.h"

#include "ControlTestHost.h"

#include <string>
#include <vector>

namespace QZTest {

// A look whose client part is inset by (left, top, right, bottom).
inline QZ::RCPtr<QZ::LLookDescriptor> InsetLook(int left, int top, int right, int bottom)
{
    QZ::RCPtr<QZ::LLookDescriptor> look(new QZ::LLookDescriptor(QZ::String("inset")));
    look->mClientPart = QZ::RCPtr<QZ::LDockedPart>(
        new QZ::LDockedPart(QZ::RCPtr<QZ::LVisualPartDescriptor>(), 0, left, top, right, bottom, false, 0, false, 0));
    return look;
}

// A visual part filled with one colour.
inline QZ::RCPtr<QZ::LVisualPartDescriptor> SolidPart(const QZ::Color& colour)
{
    QZ::RCPtr<QZ::LColorizer> colorizer(new QZ::LColorizer(QZ::String("c"), QZ::IColorizer::kSolid, colour, colour,
                                                           QZ::PointT<float>(), QZ::PointT<float>()));
    return QZ::RCPtr<QZ::LVisualPartDescriptor>(new QZ::LVisualPartDescriptor(
        QZ::String("p"), QZ::String(), QZ::RectT<int>(), QZ::PointT<int>(4, 4), 0, colorizer, 1.0f, QZ::String(),
        QZ::RectT<int>()));
}

// A look filled with background (inset by `inset`) whose text box is the look inset by `margin`
// pixels on every side, drawn in foreground; alignment top left.
inline QZ::RCPtr<QZ::LLookDescriptor> TextLook(const QZ::Color& background, const QZ::Color& foreground, int margin = 0,
                                               int inset = 0)
{
    QZ::RCPtr<QZ::LLookDescriptor> look(new QZ::LLookDescriptor(QZ::String("text")));
    look->mClientPart = QZ::RCPtr<QZ::LDockedPart>(
        new QZ::LDockedPart(SolidPart(background), 0, inset, inset, -inset, -inset, false, 0, false, 0));
    look->mHasText = true;
    look->mText.mTextLeftAbs = margin;
    look->mText.mTextRightRel = 1.0f;
    look->mText.mTextRightAbs = -margin;
    look->mText.mTextTopAbs = margin;
    look->mText.mTextBottomRel = 1.0f;
    look->mText.mTextBottomAbs = -margin;
    look->mTextForegroundPart = SolidPart(foreground);
    return look;
}

// A descriptor of a control sized width x height (self) with the looks given.
inline QZ::RCPtr<QZ::LControlDescriptor> SizedDescriptor(const char* name, double width, double height,
                                                         std::vector<QZ::RCPtr<QZ::LLookDescriptor>> looks = {})
{
    QZ::RCPtr<QZ::LControlDescriptor> descriptor(
        new QZ::LControlDescriptor(QZ::String("Framework.Panel"), QZ::String(name), nullptr));
    descriptor->mLayoutDescriptor = QZ::RCPtr<QZ::LLayoutDescriptor>(new QZ::LLayoutDescriptor());
    descriptor->mLayoutDescriptor->mSize[0].mAbs = width;
    descriptor->mLayoutDescriptor->mSize[1].mAbs = height;
    descriptor->mSkinDescriptor = QZ::RCPtr<QZ::LSkinDescriptor>(new QZ::LSkinDescriptor());
    if (!looks.empty())
    {
        descriptor->mSkinDescriptor->mLookList = QZ::RCPtr<QZ::LookList>(new QZ::LookList());
        for (const auto& look : looks)
            descriptor->mSkinDescriptor->mLookList->Append(look);
    }
    return descriptor;
}

// Places the control at (x, y) in its parent's client area with the size width x height.
inline void Place(QZ::LControl& control, double x, double y, double width, double height)
{
    QZ::LLayoutDescriptor::PositionSpec position;
    QZ::LLayoutDescriptor::SizeSpec size;
    position.mAbs = x;
    size.mAbs = width;
    control.SetAxisPlacement(0, position, size);
    position.mAbs = y;
    size.mAbs = height;
    control.SetAxisPlacement(1, position, size);
}

// Runs the creator of the plain control on the descriptor.
inline QZ::RCPtr<QZ::LControl> Create(const QZ::RCPtr<QZ::LControlDescriptor>& descriptor, QZ::LControl* parent)
{
    QZ::RCPtr<QZ::IControl> made;
    QZ::CreateControlT<QZ::LControl>(made, parent, descriptor);
    return QZ::RCPtr<QZ::LControl>(dynamic_cast<QZ::LControl*>(made.Get()));
}

// Records the ids of the notifications a distributor delivers to it.
class NotificationLog : public QZ::LNotificationClient
{
public:
    QZ::NotificationHandlerResultCode ReceiveNotification(
        const QZ::RCPtr<QZ::LNotificationDistributor>&, const QZ::ConstRCPtr<QZ::LNotification>& notification) override
    {
        mIds.push_back(notification->GetId());
        return 1;
    }
    void Listen(QZ::LControl* control, std::initializer_list<const char*> ids)
    {
        for (const char* id : ids)
            RegisterForNotification(QZ::RCPtr<QZ::LNotificationDistributor>(control), id);
    }
    std::vector<std::string> mIds;
};

} // namespace QZTest
