#pragma once
// Lists for the list family's tests: skins made in code (a list box of a given size with a
// "templateItem" row of a given height and fourteen looks), a factory that knows the list classes,
// a host with a manual clock, a measuring renderer of fixed metrics (10 pixels per character,
// 20 pixels high), and a recorder of what a control tells its clients.

#include "QZFramework/ControlBase/ControlFactory.h"
#include "QZFramework/Controls/Button.h"
#include "QZFramework/Controls/ListControls.h"
#include "QZFramework/Controls/Listbox.h"
#include "QZFramework/Notification/NotificationClient.h"
#include "QZFramework/Notification/NotificationIds.h"

#include "AssertionRecorder.h"
#include "ControlTestHost.h"
#include "../Utilities/Graphics/GraphicsTestEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace QZTest {

// A look list of `count` plain looks (no insets).
inline QZ::RCPtr<QZ::LookList> PlainLooks(int count)
{
    QZ::RCPtr<QZ::LookList> looks(new QZ::LookList());
    for (int i = 0; i < count; ++i)
        looks->Append(QZ::RCPtr<QZ::LLookDescriptor>(new QZ::LLookDescriptor(QZ::String::Format("look%d", i))));
    return looks;
}

inline QZ::RCPtr<QZ::LControlDescriptor> ListDescriptor(const char* classKey, const char* name, double width,
                                                        double height, int looks, QZ::LControlDescriptor* parent)
{
    QZ::RCPtr<QZ::LControlDescriptor> descriptor(
        new QZ::LControlDescriptor(QZ::String(classKey), QZ::String(name), parent));
    descriptor->mLayoutDescriptor = QZ::RCPtr<QZ::LLayoutDescriptor>(new QZ::LLayoutDescriptor());
    descriptor->mLayoutDescriptor->mSize[0].mAbs = width;
    descriptor->mLayoutDescriptor->mSize[1].mAbs = height;
    descriptor->mSkinDescriptor = QZ::RCPtr<QZ::LSkinDescriptor>(new QZ::LSkinDescriptor());
    if (looks > 0)
        descriptor->mSkinDescriptor->mLookList = PlainLooks(looks);
    if (parent != nullptr)
        parent->mSubControls.Append(descriptor);
    return descriptor;
}

// A list box of the class `classKey`, width x height, whose template row is as wide as the client
// area and `rowHeight` high, with the row class `rowClass`.
inline QZ::RCPtr<QZ::LControlDescriptor> ListSkin(const char* classKey, double width, double height,
                                                  double rowHeight, const char* rowClass = "Framework.ListBoxItem")
{
    QZ::RCPtr<QZ::LControlDescriptor> list = ListDescriptor(classKey, "list", width, height, 3, nullptr);
    QZ::RCPtr<QZ::LControlDescriptor> row = ListDescriptor(rowClass, "templateItem", 0, rowHeight, 14, list.Get());
    row->mLayoutDescriptor->mSize[0].mReference = QZ::LLayoutDescriptor::kSizeClient;
    row->mLayoutDescriptor->mSize[0].mRel = 1.0f;
    return list;
}

// A checked list skin: rows of the class `rowClass` with a 12 x 12 "checkBox" button.
inline QZ::RCPtr<QZ::LControlDescriptor> CheckedListSkin(const char* classKey, double width, double height,
                                                         double rowHeight,
                                                         const char* rowClass = "Framework.CheckedListBoxItem")
{
    QZ::RCPtr<QZ::LControlDescriptor> list = ListSkin(classKey, width, height, rowHeight, rowClass);
    ListDescriptor("Framework.Button", "checkBox", 12, 12, 14, list->mSubControls[0].Get());
    return list;
}

// Records the ids and payloads a control delivers to its clients.
class Listener : public QZ::LNotificationClient
{
public:
    QZ::NotificationHandlerResultCode ReceiveNotification(
        const QZ::RCPtr<QZ::LNotificationDistributor>&, const QZ::ConstRCPtr<QZ::LNotification>& notification) override
    {
        mIds.push_back(notification->GetId());
        mPayloads.push_back(notification->GetPayload());
        return 1;
    }
    void Listen(QZ::LControl* control, std::initializer_list<const char*> ids)
    {
        for (const char* id : ids)
            RegisterForNotification(QZ::RCPtr<QZ::LNotificationDistributor>(control), id);
    }
    int Count(const std::string& id) const
    {
        int n = 0;
        for (const std::string& seen : mIds)
            n += seen == id ? 1 : 0;
        return n;
    }
    void Clear()
    {
        mIds.clear();
        mPayloads.clear();
    }
    std::vector<std::string> mIds;
    std::vector<QZ::RCPtr<QZ::LRefCountedObject>> mPayloads;
};

// A factory that knows the list classes, installed while the fixture lives, with a host and the
// fixed-metrics renderer.
class ListFixture : public ::testing::Test
{
protected:
    ListFixture()
        : mFactory(new QZ::LControlFactory(QZ::String("ListTests")))
        , mRenderer(new FixedMetricsRenderer())
        , mEnvironment(QZ::RCPtr<QZ::LMeasurementRenderer>(mRenderer.Get()))
        , mHost(400, 300)
    {
        QZ::RegisterListControls(*mFactory);
        mFactory->RegisterCreator(QZ::String("Framework.Button"), &QZ::CreateControlT<QZ::LButton>);
        mSavedFactory = QZ::LControl::Factory();
        QZ::LControl::Factory() = mFactory.Get();
    }
    ~ListFixture() override
    {
        for (auto& control : mControls)
            control->Destroy();
        mControls.clear();
        QZ::LControl::Factory() = mSavedFactory;
    }

    // Creates the top-level control of the skin under the host and lays it out.
    template <class T>
    QZ::RCPtr<T> Make(const QZ::RCPtr<QZ::LControlDescriptor>& skin)
    {
        QZ::RCPtr<QZ::IControl> made;
        mFactory->CreateControl(made, skin, nullptr);
        QZ::RCPtr<QZ::LControl> control(dynamic_cast<QZ::LControl*>(made.Get()));
        if (!control)
            return QZ::RCPtr<T>();
        mHost.Adopt(control);
        mControls.push_back(control);
        return QZ::RCPtr<T>(dynamic_cast<T*>(control.Get()));
    }

    // A listener (counted, so heap-made) of the ids the control delivers.
    static QZ::RCPtr<Listener> Listen(QZ::LControl* control, std::initializer_list<const char*> ids)
    {
        QZ::RCPtr<Listener> listener(new Listener());
        listener->Listen(control, ids);
        return listener;
    }

    // The texts the rows show, top row first.
    static std::vector<std::string> RowTexts(QZ::LListBox& list)
    {
        std::vector<std::string> texts;
        for (int row = 0; row < list.GetItemControlCount(); ++row)
            texts.push_back(list.GetItemControl(row)->GetText().GetCString());
        return texts;
    }

    static void AddItems(QZ::LListBox& list, std::initializer_list<const char*> texts)
    {
        for (const char* text : texts)
            list.AddItem(QZ::String(text));
    }

    QZ::RCPtr<QZ::LControlFactory> mFactory;
    QZ::RCPtr<FixedMetricsRenderer> mRenderer;
    ScopedGraphicsEnvironment mEnvironment;
    ControlTestHost mHost;
    QZ::LControlFactory* mSavedFactory = nullptr;
    std::vector<QZ::RCPtr<QZ::LControl>> mControls;
};

} // namespace QZTest
