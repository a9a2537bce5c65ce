#pragma once
// Fixture skins for the widgets' tests: a small tree notation from which control descriptors are
// built in code (class key, name, position and absolute size, a number of looks, docking and
// creation parameters), a factory that creates the widgets under their class keys, and a host with
// a manual clock in which the tree is laid out.

#include "QZFramework/ControlBase/Control.h"
#include "QZFramework/ControlBase/ControlFactory.h"
#include "QZFramework/Controls/Button.h"
#include "QZFramework/Controls/Dialog.h"
#include "QZFramework/Controls/Dropper.h"
#include "QZFramework/Controls/Label.h"
#include "QZFramework/Controls/MultiStateButton.h"
#include "QZFramework/Controls/Panel.h"
#include "QZFramework/Controls/ScrollBar.h"
#include "QZFramework/Controls/ScrollView.h"
#include "QZFramework/Controls/TabControl.h"
#include "QZFramework/Notification/Notification.h"
#include "QZFramework/Notification/NotificationClient.h"

#include "ControlTestHost.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace QZTest {

// One control of a fixture skin.
struct Node
{
    std::string classKey;
    std::string name;
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    int looks = 0;
    std::vector<Node> children;
    std::map<std::string, std::string> params;
    bool dockX = false;
    bool dockY = false;
    int tabStop = 0;

    Node& Dock(bool onX, bool onY)
    {
        dockX = onX;
        dockY = onY;
        return *this;
    }
    Node& Param(const std::string& key, const std::string& value)
    {
        params[key] = value;
        return *this;
    }
    Node& Looks(int count)
    {
        looks = count;
        return *this;
    }
    Node& Tab(int order)
    {
        tabStop = order;
        return *this;
    }
};

inline Node N(const std::string& classKey, const std::string& name, double x, double y, double width, double height,
              std::vector<Node> children = {})
{
    Node node;
    node.classKey = classKey;
    node.name = name;
    node.x = x;
    node.y = y;
    node.width = width;
    node.height = height;
    node.children = std::move(children);
    return node;
}

inline QZ::RCPtr<QZ::LControlDescriptor> BuildDescriptor(const Node& node, QZ::LControlDescriptor* parent)
{
    QZ::RCPtr<QZ::LControlDescriptor> d(
        new QZ::LControlDescriptor(QZ::String(node.classKey.c_str()), QZ::String(node.name.c_str()), parent));
    QZ::RCPtr<QZ::LLayoutDescriptor> layout(new QZ::LLayoutDescriptor());
    layout->mPosition[0].mAbs = node.x;
    layout->mPosition[1].mAbs = node.y;
    layout->mPosition[0].mIsDocked = node.dockX;
    layout->mPosition[1].mIsDocked = node.dockY;
    layout->mSize[0].mAbs = node.width;
    layout->mSize[1].mAbs = node.height;
    layout->mTabStop = node.tabStop;
    d->mLayoutDescriptor = layout;
    d->mSkinDescriptor = QZ::RCPtr<QZ::LSkinDescriptor>(new QZ::LSkinDescriptor());
    if (node.looks > 0)
    {
        d->mSkinDescriptor->mLookList = QZ::RCPtr<QZ::LookList>(new QZ::LookList());
        for (int i = 0; i < node.looks; ++i)
            d->mSkinDescriptor->mLookList->Append(
                QZ::RCPtr<QZ::LLookDescriptor>(new QZ::LLookDescriptor(QZ::String(("look" + std::to_string(i)).c_str()))));
    }
    if (!node.params.empty())
    {
        d->mCreateParams = QZ::RCPtr<QZ::LStringTable>(new QZ::LStringTable());
        for (const auto& param : node.params)
            d->mCreateParams->SetString(QZ::String(param.first.c_str()), QZ::String(param.second.c_str()));
    }
    for (const Node& child : node.children)
        d->mSubControls.Append(BuildDescriptor(child, d.Get()));
    return d;
}

// Records the notifications a control delivers: ids in order, with their payloads. A counted
// object: make it with new and hold it in an RCPtr.
class Recorder : public QZ::LNotificationClient
{
public:
    QZ::NotificationHandlerResultCode ReceiveNotification(
        const QZ::RCPtr<QZ::LNotificationDistributor>& from, const QZ::ConstRCPtr<QZ::LNotification>& notification) override
    {
        mIds.push_back(notification->GetId());
        mPayloads.push_back(QZ::RCPtr<QZ::LRefCountedObject>(const_cast<QZ::LRefCountedObject*>(notification->GetPayload().Get())));
        mSenders.push_back(from.Get());
        if (mOnReceive)
            mOnReceive(notification);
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
        mSenders.clear();
    }
    std::vector<std::string> mIds;
    std::vector<QZ::RCPtr<QZ::LRefCountedObject>> mPayloads;
    std::vector<QZ::LNotificationDistributor*> mSenders;
    std::function<void(const QZ::ConstRCPtr<QZ::LNotification>&)> mOnReceive;
};

// A factory with the widgets registered under their class keys, installed as the controls'
// factory for the life of the test, and a host of 400 x 300 with a manual clock.
class WidgetTest : public ::testing::Test
{
protected:
    WidgetTest()
        : mFactory(new QZ::LControlFactory(QZ::String("test")))
        , mHost(400, 300)
    {
        Register<QZ::LButton>("Framework.Button");
        Register<QZ::LLabel>("Framework.Label");
        Register<QZ::LPanel>("Framework.Panel");
        Register<QZ::LPanel>("Framework.ScrollChannel");
        Register<QZ::LScrollbar>("Framework.ScrollBar");
        Register<QZ::LTabControl>("Framework.TabControl");
        Register<QZ::LDropper>("Framework.Dropper");
        Register<QZ::LFileDropper>("Framework.FileDropper");
        Register<QZ::LMultiStateButton>("Test.MultiStateButton");
        Register<QZ::LScrollView>("Test.ScrollView");
        Register<QZ::LDialog>("Test.Dialog");
        mPrevious = QZ::LControl::Factory();
        QZ::LControl::Factory() = mFactory.Get();
    }
    ~WidgetTest() override
    {
        for (auto& top : mTops)
            top->Destroy();
        mTops.clear();
        QZ::LControl::Factory() = mPrevious;
    }

    template <class T>
    void Register(const char* key)
    {
        mFactory->RegisterCreator(QZ::String(key), &QZ::CreateControlT<T>);
    }

    // Creates the tree as a top-level control of the host and lays it out.
    template <class T = QZ::LControl>
    QZ::RCPtr<T> Make(const Node& node)
    {
        QZ::RCPtr<QZ::IControl> made;
        mFactory->CreateControl(made, BuildDescriptor(node, nullptr), nullptr);
        QZ::RCPtr<QZ::LControl> control(dynamic_cast<QZ::LControl*>(made.Get()));
        EXPECT_TRUE(control);
        mHost.Adopt(control);
        mTops.push_back(control);
        return QZ::RCPtr<T>(dynamic_cast<T*>(control.Get()));
    }

    // A descendant by a path of names ("channel/thumb").
    template <class T = QZ::LControl>
    static QZ::RCPtr<T> Find(const QZ::RCPtr<QZ::LControl>& root, const std::string& path)
    {
        QZ::RCPtr<QZ::LControl> at = root;
        std::string rest = path;
        while (at && !rest.empty())
        {
            const std::size_t slash = rest.find('/');
            at = at->FindChildByName(QZ::String(rest.substr(0, slash).c_str()));
            rest = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
        }
        return QZ::RCPtr<T>(dynamic_cast<T*>(at.Get()));
    }

    // Moves the clock on by the milliseconds and delivers one idle pass.
    void Tick(std::int64_t milliseconds) { mHost.Tick(milliseconds); }

    QZ::RCPtr<QZ::LControlFactory> mFactory;
    ControlTestHost mHost;
    QZ::LControlFactory* mPrevious = nullptr;
    std::vector<QZ::RCPtr<QZ::LControl>> mTops;
};

// A vertical scroll bar of 16 x 100: arrows of 16 x 16 at the ends, a channel of 16 x 68 between
// them with a thumb of 16 x 10.
inline Node VerticalBar(const std::string& name = "bar", double x = 0, double y = 0, double height = 100)
{
    return N("Framework.ScrollBar", name, x, y, 16, height,
             {N("Framework.Button", "dec", 0, 0, 16, 16).Looks(14),
              N("Framework.Button", "inc", 0, height - 16, 16, 16).Looks(14),
              N("Framework.ScrollChannel", "channel", 0, 16, 16, height - 32,
                {N("Framework.Button", "thumb", 0, 0, 16, 10).Looks(14)})
                  .Looks(2)});
}

// The same lying on its side: 100 x 16.
inline Node HorizontalBar(const std::string& name = "bar", double x = 0, double y = 0, double width = 100)
{
    return N("Framework.ScrollBar", name, x, y, width, 16,
             {N("Framework.Button", "dec", 0, 0, 16, 16).Looks(14),
              N("Framework.Button", "inc", width - 16, 0, 16, 16).Looks(14),
              N("Framework.ScrollChannel", "channel", 16, 0, width - 32, 16,
                {N("Framework.Button", "thumb", 0, 0, 10, 16).Looks(14)})
                  .Looks(2)});
}

} // namespace QZTest
