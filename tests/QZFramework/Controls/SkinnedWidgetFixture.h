#pragma once
// The widgets' tests: a control factory with the widget classes registered, a skin read from text
// (colorizers, parts, looks and look lists, then the skin's controls), and a plain root control of
// a chosen size under a test host with a manual clock, so that each widget is created as a child
// of a laid-out tree exactly as the skin would create it.

#include "QZFramework/ControlBase/Control.h"
#include "QZFramework/ControlBase/ControlFactory.h"
#include "QZFramework/Controls/Button.h"
#include "QZFramework/Controls/CenteredSlider.h"
#include "QZFramework/Controls/Knob.h"
#include "QZFramework/Controls/Label.h"
#include "QZFramework/Controls/LevelMeter.h"
#include "QZFramework/Controls/NumericUpDown.h"
#include "QZFramework/Controls/Panel.h"
#include "QZFramework/Controls/ProgressBar.h"
#include "QZFramework/Controls/Slider.h"
#include "QZFramework/Controls/Splitter.h"
#include "QZFramework/Controls/StatusBar.h"
#include "QZFramework/Controls/ToolTip.h"
#include "QZFramework/Notification/NotificationIds.h"

#include "../ControlBase/ControlFixture.h"
#include "../ControlBase/SkinFixture.h"
#include "AssertionRecorder.h"
#include "ControlTestHost.h"
#include "FixtureDir.h"
#include "TestApplication.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace QZTest {

// Registers the widget classes under their class keys; the parts' classes that other files build
// come from PartClasses.
void RegisterSkinnedWidgetCreators(QZ::LControlFactory& factory);

// The factory, host and root, for fixtures of any kind (SkinnedWidgetTest below for most).
class SkinnedWidgets
{
public:
    explicit SkinnedWidgets(double width = 400, double height = 300)
        : mHost(width, height)
    {
        QZ::LControl::Factory() = mFactory.Get();
        RegisterSkinnedWidgetCreators(*mFactory);
    }
    virtual ~SkinnedWidgets()
    {
        if (mRoot)
            mRoot->Destroy();
        mRoot = QZ::RCPtr<QZ::LControl>();
        QZ::LControl::Factory() = nullptr;
        mApp = QZ::RCPtr<TestApplication>();
    }

    // Reads a resource document: `resources` (Colorizers, Parts, Looks, LookLists elements) and
    // `controls` (top-level SubControls of the skin "s").
    void ReadSkin(const std::string& controls, const std::string& resources = "")
    {
        const std::string text = "<Resources><Application Name=\"App\"/>" + resources + "<Skins><Skin Name=\"s\">" +
                                 controls + "</Skin></Skins></Resources>";
        ASSERT_EQ(QZ::kResultOk, mFactory->ParseXml(text.c_str(), static_cast<std::uint32_t>(text.size())))
            << mFactory->GetLastXmlError().GetCString() << " line " << mFactory->GetLastXmlErrorLine();
    }

    // The root: a plain control filling the host.
    QZ::LControl* Root()
    {
        if (!mRoot)
        {
            mRoot = Create(SizedDescriptor("root", mHost.mSize.x, mHost.mSize.y), nullptr);
            mHost.Adopt(mRoot);
        }
        return mRoot.Get();
    }

    // Creates the skin's top-level control of the name as a child of the root (or of parent).
    template <class T>
    QZ::RCPtr<T> Make(const char* name, QZ::LControl* parent = nullptr)
    {
        QZ::RCPtr<QZ::IControl> made;
        mFactory->CreateControl(made, mFactory->FindControlDescriptor(QZ::String(name)), parent ? parent : Root());
        return QZ::RCPtr<T>(dynamic_cast<T*>(made.Get()));
    }

    static QZ::RCPtr<QZ::LControl> Part(QZ::LControl* owner, const char* name)
    {
        return owner->FindChildByName(QZ::String(name));
    }

    // The host's clock (what the widgets time themselves with) and the application's, together.
    void SetClock(std::uint32_t milliseconds)
    {
        mApp->SetMilliseconds(milliseconds);
        mHost.mNow = milliseconds;
    }
    // Moves both clocks on without an idle tick.
    void Skip(std::uint32_t milliseconds) { SetClock(mApp->GetMillisecondCounter() + milliseconds); }
    // Moves both clocks on and runs one idle tick.
    void Advance(std::uint32_t milliseconds)
    {
        mApp->AdvanceMilliseconds(milliseconds);
        mHost.Tick(milliseconds);
    }

    QZ::RCPtr<QZ::LControlFactory> mFactory{new QZ::LControlFactory(QZ::String("App"))};
    FixtureDir mDir;
    QZ::RCPtr<TestApplication> mApp{new TestApplication(mDir.Path(), mFactory)};
    ControlTestHost mHost;
    QZ::RCPtr<QZ::LControl> mRoot;
};

class SkinnedWidgetTest : public ::testing::Test, public SkinnedWidgets
{
protected:
    explicit SkinnedWidgetTest(double width = 400, double height = 300)
        : SkinnedWidgets(width, height)
    {
    }
};

// A SubControl opening with a placement at (x, y) of size (w, h); other attributes as given.
inline std::string At(const std::string& classKey, const std::string& name, int x, int y, int w, int h,
                      std::map<std::string, std::string> more = {})
{
    more["XPositionAbs"] = std::to_string(x);
    more["YPositionAbs"] = std::to_string(y);
    more["XSizeAbs"] = std::to_string(w);
    more["YSizeAbs"] = std::to_string(h);
    return SubControl(classKey, name, more);
}

// A CreateParamList of the pairs.
inline std::string Params(const std::map<std::string, std::string>& params)
{
    std::string text = "<CreateParamList>";
    for (const auto& entry : params)
        text += "<CreateParam ID=\"" + entry.first + "\">" + entry.second + "</CreateParam>";
    return text + "</CreateParamList>";
}

// Records each notification a control delivers with its payload.
class PayloadLog : public QZ::LNotificationClient
{
public:
    struct Entry
    {
        std::string id;
        QZ::RCPtr<QZ::LRefCountedObject> payload;
    };
    QZ::NotificationHandlerResultCode ReceiveNotification(
        const QZ::RCPtr<QZ::LNotificationDistributor>&, const QZ::ConstRCPtr<QZ::LNotification>& notification) override
    {
        mEntries.push_back({notification->GetId(), notification->GetPayload()});
        return 1;
    }
    void Listen(QZ::LControl* control, std::initializer_list<const char*> ids)
    {
        for (const char* id : ids)
            RegisterForNotification(QZ::RCPtr<QZ::LNotificationDistributor>(control), id);
    }
    std::size_t Count(const std::string& id) const
    {
        std::size_t n = 0;
        for (const Entry& e : mEntries)
            n += e.id == id ? 1 : 0;
        return n;
    }
    std::vector<Entry> mEntries;
};

} // namespace QZTest
