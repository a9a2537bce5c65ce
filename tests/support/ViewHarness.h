#pragma once
// The view harness: a control tree of the test application's views in the conditions of the
// program, for the tests of every view (and their benchmarks).
//
//   - The tree is built by the real control factory (QZ::LControlFactory) from a fixture skin text:
//     the class keys a test uses are registered with their creators (the frame's 40 "Framework."
//     keys are registered as at start-up), the skin is parsed from XML text, and the skin's
//     top-level control is created in the four creation steps.
//   - It is the root control of a real root window (QZ::LRootWindow) on QZTest::FakeWindowOSServices,
//     with QZTest::RootWindowTestApplication (what root windows ask: clock, key state, cursors) and
//     QZTest::TestApplication (the framework application object), both on one manual clock.
//   - Input goes through the root window as the OS window delivers it: keys to the focused control,
//     pointer events to the control under the point; Tick moves the clocks and pumps the window
//     with its idle pass (queued notifications, idle work such as a button's simulated click).
//   - The whole window is painted offscreen by the toolkit renderer, as the OS window paints it;
//     pixels are read back, and a picture is written as PNG (QZ::LRenderContextInfo::WriteImageFile).
//
// Skin text: SkinControl builds one SubControl with every placement attribute (as
// tests/QZFramework/ControlBase/SkinFixture.h lists them), an absolute position and size, a look
// list, creation parameters (the skin's CreateParamList, which controls read through their
// descriptor), texts (the control's string table, which QZ::LControl::GetCreateParam and the
// initial "LABEL" read) and children; SolidLookList builds the resources of a look list whose looks
// are solid fills, optionally with a frame and the control's text. A control draws its children
// only through its looks: give every container a look (an empty SolidLook{0} draws nothing).
//
//   QZTest::ViewHarness view(320, 200);
//   view.Register<QZ::LTabControlTestModuleView>("TestApp.DiagnosticPage");
//   view.ReadSkin({QZTest::Skin("Framework.Panel", "main", 0, 0, 320, 200, {...}).Looks("grey")},
//                 QZTest::SolidLookList("grey", {{0xFF808080u}}));
//   auto main = view.Show("main");
//   view.Key(0x1B);                                  // Escape, as the OS window sends it
//   auto picture = view.Draw();
//   EXPECT_EQ(0xFF808080u, QZTest::ViewHarness::Pixel(picture, 5, 5));
//   QZTest::ViewHarness::WritePng(picture, "/tmp/main");  // writes /tmp/main.png
//
// ViewTest.h wraps it in a GoogleTest fixture that writes the pictures a test drew when it fails
// (or always, with QZ_TEST_PICTURES=1). This header needs no test framework, so benchmarks use it.
// Beside the view tests: tests/Panel/UI/TestAppCommon/TestModuleStandIns.h (pages and labels that
// are test modules whose result the test sets) and TabViewFixture.h (tab views whose buttons have
// a look per state, read back from the pixels). Controls start from the font "Sans" 13 (the
// application object has none before it loads a skin). Everything runs on the test's thread,
// which is the message thread.

#include "QZFramework/Application/FrameworkApp.h"
#include "QZFramework/ControlBase/Control.h"
#include "QZFramework/ControlBase/ControlFactory.h"
#include "QZFramework/ControlBase/KeyParam.h"
#include "QZFramework/ControlBase/RootWindow.h"
#include "QZFramework/Renderer/JUCE/JUCERenderContextInfo.h"
#include "QZFramework/Renderer/JUCE/JUCERenderer.h"
#include "QZFramework/Renderer/Renderer.h"
#include "QZFramework/System/KeyUtils.h"
#include "QZFramework/Utilities/Graphics/Font.h"
#include "QZFramework/Utilities/Graphics/RgnLight.h"

#include "../QZFramework/ControlBase/SkinFixture.h"
#include "FakeWindowOSServices.h"
#include "GraphicsTestEnvironment.h"
#include "RootWindowTestApplication.h"
#include "TestApplication.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace QZTest {

// ---------------------------------------------------------------- skin text

// One control of a fixture skin: class key, name, position and size in its parent (absolute
// pixels), and what else its SubControl element says.
struct SkinControl
{
    std::string classKey;
    std::string name;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    std::string lookList;                          // the look list of its <Skin> element, if any
    std::map<std::string, std::string> placement;  // placement attributes replaced (TabStop, IsVisible, ...)
    std::map<std::string, std::string> params;     // its CreateParamList
    std::map<std::string, std::string> texts;      // its string table
    std::vector<SkinControl> children;

    SkinControl& Looks(const std::string& list)
    {
        lookList = list;
        return *this;
    }
    SkinControl& Param(const std::string& key, const std::string& value)
    {
        params[key] = value;
        return *this;
    }
    // A text of the control's string table (keyed "<parent's class key>|<name>", or
    // "App|<name>" at the top, so controls of one name under parents of one class share it).
    SkinControl& Text(const std::string& key, const std::string& value)
    {
        texts[key] = value;
        return *this;
    }
    SkinControl& Place(const std::string& attribute, const std::string& value)
    {
        placement[attribute] = value;
        return *this;
    }
    SkinControl& Add(SkinControl child)
    {
        children.push_back(std::move(child));
        return *this;
    }

    // The SubControl element with its children. Texts are written as given (escape "&" and "<").
    std::string Xml() const
    {
        std::map<std::string, std::string> attributes = placement;
        attributes["XPositionAbs"] = std::to_string(x);
        attributes["YPositionAbs"] = std::to_string(y);
        attributes["XSizeAbs"] = std::to_string(width);
        attributes["YSizeAbs"] = std::to_string(height);
        std::string text = SubControl(classKey, name, attributes);
        if (!lookList.empty())
            text += "<Skin Name=\"s\" LookList=\"" + lookList + "\"/>";
        if (!params.empty())
        {
            text += "<CreateParamList>";
            for (const auto& param : params)
                text += "<CreateParam ID=\"" + param.first + "\">" + param.second + "</CreateParam>";
            text += "</CreateParamList>";
        }
        for (const SkinControl& child : children)
            text += child.Xml();
        return text + "</SubControl>";
    }
};

inline SkinControl Skin(const std::string& classKey, const std::string& name, int x, int y, int width, int height,
                        std::vector<SkinControl> children = {})
{
    SkinControl control;
    control.classKey = classKey;
    control.name = name;
    control.x = x;
    control.y = y;
    control.width = width;
    control.height = height;
    control.children = std::move(children);
    return control;
}

// The StringTables document of the texts of the trees (locale 1033); the first text of a table
// and key stays.
inline std::string SkinStrings(const std::vector<SkinControl>& tops, const std::string& application = "App")
{
    std::map<std::string, std::map<std::string, std::string>> tables;
    struct Walker
    {
        std::map<std::string, std::map<std::string, std::string>>& tables;
        void Walk(const SkinControl& control, const std::string& owner)
        {
            for (const auto& text : control.texts)
                tables[owner + "|" + control.name].emplace(text.first, text.second);
            for (const SkinControl& child : control.children)
                Walk(child, control.classKey);
        }
    } walker{tables};
    for (const SkinControl& top : tops)
        walker.Walk(top, application);
    std::string text = "<StringTables>";
    for (const auto& table : tables)
    {
        text += "<StringTable ID=\"" + table.first + "\">";
        for (const auto& entry : table.second)
            text += "<String ID=\"" + entry.first + "\"><Locale LCID=\"1033\">" + entry.second + "</Locale></String>";
        text += "</StringTable>";
    }
    return text + "</StringTables>";
}

// One look of SolidLookList: the control filled with `fill` (0: nothing drawn); a `frame` colour
// other than 0 draws a frame of `frameWidth` pixels in it around the fill; a `text` colour other
// than 0 shows the control's text in it, placed by `hAlign` (0 left, 0.5 centred, 1 right) and
// centred vertically.
struct SolidLook
{
    std::uint32_t fill = 0xFF808080u;
    std::uint32_t frame = 0;
    int frameWidth = 3;
    std::uint32_t text = 0;
    double hAlign = 0.5;
};

// The Colorizers, Parts, Looks and LookLists elements of one look list `name` whose look i is
// looks[i] (names inside are prefixed with the list's name, so several lists go in one skin).
inline std::string SolidLookList(const std::string& name, const std::vector<SolidLook>& looks)
{
    auto colour = [](std::uint32_t argb) {
        char text[16];
        std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(argb));
        return std::string(text);
    };
    std::string colorizers;
    std::string parts;
    std::string lookText;
    std::string list = "<LookList Name=\"" + name + "\" NumLooks=\"" + std::to_string(looks.size()) + "\">";
    for (std::size_t i = 0; i < looks.size(); ++i)
    {
        const SolidLook& look = looks[i];
        const std::string id = name + "." + std::to_string(i);
        auto solidPart = [&](const std::string& part, std::uint32_t argb) {
            colorizers += "<Colorizer Name=\"" + part + "\" ColorType=\"Solid\" Color=\"" + colour(argb) + "\"/>";
            parts += "<Part Name=\"" + part + "\" Width=\"4\" Height=\"4\" ResizeType=\"Stretch\" ColorizerName=\"" +
                     part + "\"/>";
        };
        lookText += "<Look Name=\"" + id + "\">";
        if (look.frame != 0)
        {
            const std::string inset = std::to_string(look.frameWidth);
            solidPart(id + ".frame", look.frame);
            solidPart(id + ".fill", look.fill);
            lookText += "<ClientPart Name=\"" + id + ".frame\" OffsetLeft=\"0\" OffsetTop=\"0\" OffsetRight=\"0\" "
                        "OffsetBottom=\"0\"/><NonClientParts><NonClientPart Name=\"" + id + ".fill\" OffsetLeft=\"" +
                        inset + "\" OffsetTop=\"" + inset + "\" OffsetRight=\"-" + inset + "\" OffsetBottom=\"-" +
                        inset + "\"/></NonClientParts>";
        }
        else if (look.fill != 0)
        {
            solidPart(id + ".fill", look.fill);
            lookText += "<ClientPart Name=\"" + id + ".fill\" OffsetLeft=\"0\" OffsetTop=\"0\" OffsetRight=\"0\" "
                        "OffsetBottom=\"0\"/>";
        }
        if (look.text != 0)
        {
            solidPart(id + ".text", look.text);
            lookText += "<TextProperties TextLeftRel=\"0\" TextLeftAbs=\"4\" TextRightRel=\"1\" TextRightAbs=\"-4\" "
                        "TextHAlign=\"" + std::to_string(look.hAlign) + "\" TextTopRel=\"0\" TextTopAbs=\"0\" TextBottomRel=\"1\" TextBottomAbs=\"0\" "
                        "TextVAlign=\"0.5\" TextForegroundPart=\"" + id + ".text\"/>";
        }
        lookText += "</Look>";
        list += "<Look Name=\"" + id + "\" Index=\"" + std::to_string(i) + "\"/>";
    }
    return "<Colorizers>" + colorizers + "</Colorizers><Parts>" + parts + "</Parts><Looks>" + lookText +
           "</Looks><LookLists>" + list + "</LookList></LookLists>";
}

// ---------------------------------------------------------------- the harness

class ViewHarness
{
public:
    // A window of width x height client pixels. `fixtureFolder` is where the application object's
    // paths point (nothing is made there).
    explicit ViewHarness(int width = 480, int height = 320, const std::string& fixtureFolder = "/nonexistent")
        : mWindow(width, height)
        , mEnvironment(QZ::RCPtr<QZ::LMeasurementRenderer>())
        , mRenderer(new QZ::LJUCERenderer())
        , mFactory(new QZ::LControlFactory(QZ::String("App")))
        , mApp(new FrameApplication(fixtureFolder, mFactory))
        , mRoot(new QZ::LRootWindow(mRenderer, &mWindow))
    {
        mEnvironment.mRenderer = QZ::RCPtr<QZ::LMeasurementRenderer>(mRenderer.Get());
        // The font controls start from: the application object has none until it loads a skin.
        mPreviousFont = QZ::LControl::DefaultFont();
        QZ::LControl::DefaultFont() = QZ::LFont::Get(QZ::String("Sans"), 0, 13.0f);
        mPreviousFactory = QZ::LControl::Factory();
        QZ::LControl::Factory() = mFactory.Get();
        mApp->RegisterFrameworkClasses();
        // As the OS window does: the root window is its own queue's distributor.
        mRoot->AttachDistributor(QZ::RCPtr<QZ::LNotificationDistributor>(mRoot.Get()));
        mRoot->AdjustContainedRefCount(1);
        mRootApp.mRootWindows.push_back(mRoot.Get());
    }

    virtual ~ViewHarness()
    {
        mRoot->SetRootControl(QZ::RCPtr<QZ::LControl>());
        // Every control ends its registrations both ways before the tree goes: views are
        // registered at their pages and labels, tab buttons at their tab controls, and so on.
        for (const QZ::RCPtr<QZ::LControl>& top : mTops)
        {
            std::vector<QZ::RCPtr<QZ::LControl>> all;
            top->CollectDescendants(all);
            all.push_back(top);
            for (const QZ::RCPtr<QZ::LControl>& control : all)
            {
                control->NotifyClientsOfShutdown();
                control->UnregisterAll();
            }
        }
        mTops.clear();
        mRootApp.mRootWindows.clear();
        mRoot = QZ::RCPtr<QZ::LRootWindow>();
        QZ::LControl::Factory() = mPreviousFactory;
        QZ::LControl::DefaultFont() = mPreviousFont;
    }

    ViewHarness(const ViewHarness&) = delete;
    ViewHarness& operator=(const ViewHarness&) = delete;

    // --- the skin ---

    // Registers a class key with the creator of T (the first registration of a key stays).
    template <class T>
    void Register(const char* classKey)
    {
        mFactory->RegisterCreator(QZ::String(classKey), &QZ::CreateControlT<T>);
    }
    void Register(const char* classKey, QZ::ControlCreator creator)
    {
        mFactory->RegisterCreator(QZ::String(classKey), creator);
    }

    // Reads a skin: `resources` (Colorizers, Parts, Looks, LookLists elements, such as
    // SolidLookList gives) and `controls` (the top-level SubControls). False when the text does not
    // parse; SkinError then says why.
    bool ReadSkin(const std::string& controls, const std::string& resources = "")
    {
        const std::string text = "<Resources><Application Name=\"App\"/>" + resources +
                                 "<Skins><Skin Name=\"s\" FontName=\"Sans\" FontSize=\"13\" FontStyle=\"0\">" +
                                 controls + "</Skin></Skins></Resources>";
        return mFactory->ParseXml(text.c_str(), static_cast<std::uint32_t>(text.size())) == QZ::kResultOk;
    }
    // Reads the skin of the trees (their SubControls and their texts) with the resources.
    bool ReadSkin(const std::vector<SkinControl>& tops, const std::string& resources = "")
    {
        std::string controls;
        for (const SkinControl& top : tops)
            controls += top.Xml();
        if (!ReadSkin(controls, resources))
            return false;
        const std::string strings = SkinStrings(tops);
        if (strings != "<StringTables></StringTables>")
            mFactory->ParseStrings(QZ::String(strings.c_str()), 1033);
        return true;
    }
    std::string SkinError() const
    {
        return std::string(mFactory->GetLastXmlError().GetCString()) + " line " +
               std::to_string(mFactory->GetLastXmlErrorLine());
    }

    // --- the window ---

    // Creates the skin's top-level control of that name and makes it the window's root control,
    // which fills the window: its tree gets the root window (ProcessRootWindowAquired) and the
    // focus goes to its first tab stop. Empty when the name does not create a T.
    template <class T = QZ::LControl>
    QZ::RCPtr<T> Show(const char* name)
    {
        const QZ::RCPtr<QZ::LControl> control = Create(name);
        if (!control)
            return QZ::RCPtr<T>();
        Show(control);
        return QZ::RCPtr<T>(dynamic_cast<T*>(control.Get()));
    }
    // Makes a control made with Create the window's root control.
    void Show(const QZ::RCPtr<QZ::LControl>& control) { mRoot->SetRootControl(control); }
    // Creates the skin's top-level control of that name without showing it (no root window).
    QZ::RCPtr<QZ::LControl> Create(const char* name)
    {
        QZ::RCPtr<QZ::IControl> made;
        mFactory->CreateControl(made, mFactory->FindControlDescriptor(QZ::String(name)), nullptr);
        QZ::RCPtr<QZ::LControl> control(dynamic_cast<QZ::LControl*>(made.Get()));
        if (control)
            mTops.push_back(control);
        return control;
    }

    QZ::LControl* RootControl() const { return mRoot->GetRootControl().Get(); }
    // A descendant of the root control by a path of child names ("view/tabControl/pageHolder/one");
    // empty when a name is missing or the control is no T.
    template <class T = QZ::LControl>
    QZ::RCPtr<T> Find(const std::string& path) const
    {
        QZ::RCPtr<QZ::LControl> at(RootControl());
        std::string rest = path;
        while (at && !rest.empty())
        {
            const std::size_t slash = rest.find('/');
            at = at->FindChildByName(QZ::String(rest.substr(0, slash).c_str()));
            rest = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
        }
        return QZ::RCPtr<T>(dynamic_cast<T*>(at.Get()));
    }
    // The control with the keyboard focus, and its name ("" for none).
    QZ::LControl* Focused() const { return mRoot->GetFocusedControl().Get(); }
    std::string FocusedName() const { return Focused() != nullptr ? Focused()->GetName().GetCString() : ""; }

    // --- input, as the OS window delivers it ---

    // A key to the focused control: a virtual key (0x09 Tab, 0x0D Return, 0x1B Escape, ...) with
    // the framework's modifier flags (QZ::kModifierShift, QZ::kModifierCtrl).
    void Key(std::uint32_t virtualKey, std::int32_t modifiers = 0)
    {
        mRoot->DeliverKey(QZ::RCPtr<QZ::LKeyParam>(new QZ::LKeyParam(QZ::KeyCode(QZ::VirtualKey(virtualKey), modifiers), 1)));
    }
    void Move(int x, int y)
    {
        mWindow.mPointer = QZ::PointT<int>(x, y);
        mRoot->ProcessMouseMove(QZ::PointT<int>(x, y), 0, 0);
    }
    void Press(int x, int y)
    {
        mWindow.mPointer = QZ::PointT<int>(x, y);
        mWindow.mButtons |= 1u;
        mRoot->ProcessMouseEvent(QZ::LRootWindow::kPress, 1, 0, QZ::PointT<int>(x, y), 0);
    }
    void Release(int x, int y)
    {
        mWindow.mPointer = QZ::PointT<int>(x, y);
        mWindow.mButtons &= ~1u;
        mRoot->ProcessMouseEvent(QZ::LRootWindow::kRelease, 1, 0, QZ::PointT<int>(x, y), 0);
    }
    // A left click at a window point, far enough in time from any other to be no double click.
    void Click(int x, int y)
    {
        Tick(1000);
        Move(x, y);
        Press(x, y);
        Release(x, y);
        Tick(10);
    }
    // A left click in the middle of the control.
    void Click(const QZ::LControl& control)
    {
        const QZ::RectT<double> r = control.GetAbsoluteRect();
        Click(static_cast<int>(r.x + r.width / 2), static_cast<int>(r.y + r.height / 2));
    }
    // Moves both clocks on and pumps the window once with its idle pass.
    void Tick(std::uint32_t milliseconds)
    {
        mApp->AdvanceMilliseconds(milliseconds);
        mRootApp.Advance(milliseconds);
        mEnvironment.mMilliseconds += milliseconds;
        mRoot->ProcessNotifications(true);
    }

    // --- drawing ---

    // The whole window painted into a new offscreen picture, as the OS window paints it.
    QZ::RCPtr<QZ::LRenderContextInfo> Draw()
    {
        QZ::RCPtr<QZ::LRenderContextInfo> context;
        mRenderer->CreateRenderContext(QZ::RectT<int>(0, 0, mWindow.mSize.x, mWindow.mSize.y), 0, true, context);
        if (!context)
            return context;
        QZ::RgnLight pending;
        mRoot->TakeInvalidRegion(pending);
        QZ::RgnLight whole;
        whole.AddArea(QZ::RectT<double>(0, 0, mWindow.mSize.x, mWindow.mSize.y));
        mRenderer->RenderStart(context);
        mRoot->Paint(whole);
        mRenderer->RenderFinish(context);
        return context;
    }
    // The picture's pixel as ARGB (0 outside the picture).
    static std::uint32_t Pixel(const QZ::RCPtr<QZ::LRenderContextInfo>& picture, int x, int y)
    {
        auto* toolkit = dynamic_cast<QZ::LJUCERenderContextInfo*>(picture.Get());
        juce::Image* image = toolkit != nullptr ? toolkit->GetFrontImage() : nullptr;
        if (image == nullptr || x < 0 || y < 0 || x >= image->getWidth() || y >= image->getHeight())
            return 0;
        return image->getPixelAt(x, y).getARGB();
    }
    // The picture's pixel at a point of the control (its own coordinates).
    static std::uint32_t PixelOf(const QZ::RCPtr<QZ::LRenderContextInfo>& picture, const QZ::LControl& control,
                                 double x, double y)
    {
        const QZ::RectT<double> r = control.GetAbsoluteRect();
        return Pixel(picture, static_cast<int>(r.x + x), static_cast<int>(r.y + y));
    }
    // Writes the picture to "<pathWithoutSuffix>.png"; 0, or a negative result.
    static QZ::QZRESULT WritePng(const QZ::RCPtr<QZ::LRenderContextInfo>& picture, const std::string& pathWithoutSuffix)
    {
        return picture ? picture->WriteImageFile(QZ::String(pathWithoutSuffix.c_str())) : QZ::kResultFailed;
    }

    // --- the parts, for what the calls above do not cover ---

    // The framework application object with the frame's class registration opened up.
    class FrameApplication : public TestApplication
    {
    public:
        using TestApplication::TestApplication;
        // The frame's 40 "Framework." class keys (and the panel fallback), as at start-up.
        void RegisterFrameworkClasses() { RegisterFrameworkControls(); }
        // A modal run (a dialog's ShowModal): the hook's answer when a test sets one, else the
        // failure of TestApplication.
        std::int32_t RunControlModal(const QZ::RCPtr<QZ::LControl>& control, bool closeButton) override
        {
            return mRunModal ? mRunModal(control) : TestApplication::RunControlModal(control, closeButton);
        }
        std::function<std::int32_t(const QZ::RCPtr<QZ::LControl>&)> mRunModal;
    };

    FakeWindowOSServices mWindow;
    ScopedGraphicsEnvironment mEnvironment;
    QZ::RCPtr<QZ::LRenderer> mRenderer;
    QZ::RCPtr<QZ::LControlFactory> mFactory;
    QZ::RCPtr<FrameApplication> mApp;
    // Made after the application object, which installs its own answers for root windows.
    RootWindowTestApplication mRootApp;
    QZ::RCPtr<QZ::LRootWindow> mRoot;
    std::vector<QZ::RCPtr<QZ::LControl>> mTops;

private:
    QZ::LControlFactory* mPreviousFactory = nullptr;
    QZ::RCPtr<QZ::LFont> mPreviousFont;
};

} // namespace QZTest
