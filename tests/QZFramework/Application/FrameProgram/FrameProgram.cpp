// A small program on the application frame: it shows the skin of its "Resources" folder full
// screen and writes to standard output what reaches its controls, one line each:
//   FIRST_FRAME <ms>     the key probe was drawn for the first time, <ms> after the program began
//   NOTIFY <name> <id>   a control of the skin sent a notification the program listens to
//   KEY <code>           the focused key probe received a key code (hexadecimal)
//   PROBE_FOCUSED        the key probe was pressed and took the focus (keys sent before are lost)
// A digit key 1 to 9 also marks its tenth of the key probe in white (the last digit only), so
// that a screenshot shows which key the window was last painted after. With
// QZ_FRAME_PROGRAM_CHATTER=<n> each KEY line is followed by a line of n dots: a program that
// prints much while its window changes.
// The real-window tests start it under a virtual display; the start-up benchmark times it. With
// QZ_FRAME_PROGRAM_PLAIN=1 in its environment it shows the same rectangles through plain toolkit
// calls instead: the benchmark's reference.

#include "QZFramework/Application/ApplicationBaseJuce.h"
#include "QZFramework/ControlBase/Control.h"
#include "QZFramework/ControlBase/ControlFactory.h"
#include "QZFramework/ControlBase/KeyParam.h"
#include "QZFramework/ControlBase/RootWindow.h"
#include "QZFramework/Notification/Notification.h"
#include "QZFramework/Notification/NotificationIds.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

using QZ::RCPtr;
using QZ::String;

const double gProgramStart = juce::Time::getMillisecondCounterHiRes();

constexpr std::uint32_t kEscapeKey = 0x1B;
constexpr std::uint32_t kFirstDigitKey = 0x31;
constexpr std::uint32_t kLastDigitKey = 0x39;
constexpr int kDigitMarks = 10;

// The dots printed after each KEY line (QZ_FRAME_PROGRAM_CHATTER), none by default.
std::size_t ChatterBytes()
{
    const char* chatter = std::getenv("QZ_FRAME_PROGRAM_CHATTER");
    return chatter != nullptr ? static_cast<std::size_t>(std::strtoul(chatter, nullptr, 10)) : 0u;
}

// A plain control that takes the focus when pressed and reports every key but Escape (which goes
// on to the global hot keys and ends the program).
class KeyProbe : public QZ::LControl
{
public:
    KeyProbe(QZ::LControl* parent, const String& name)
        : QZ::LControl(parent, name)
    {
    }

    void OnLeftButtonDown(const RCPtr<QZ::LMouseButtonParam>&) override
    {
        SetFocus();
        std::printf("PROBE_FOCUSED\n");
        std::fflush(stdout);
    }

    QZ::QZRESULT ProcessKey(const RCPtr<QZ::LKeyParam>& key) override
    {
        const std::uint32_t virtualKey = key->mKey.GetVirtualKey();
        if (virtualKey == kEscapeKey)
            return 1;
        std::printf("KEY %08X\n", static_cast<unsigned>(key->mKey.mCode));
        if (const std::size_t chatter = ChatterBytes(); chatter > 0)
            std::printf("%s\n", std::string(chatter, '.').c_str());
        std::fflush(stdout);
        if (virtualKey >= kFirstDigitKey && virtualKey <= kLastDigitKey) {
            mDigit = static_cast<int>(virtualKey - kFirstDigitKey) + 1;
            InvalidateAll();
        }
        return 0;
    }

    void DrawContent(const RCPtr<QZ::LRenderer>& renderer) override
    {
        if (mDigit > 0 && renderer) {
            const QZ::RectT<double> rect = GetRect();
            const int width = static_cast<int>(rect.width) / kDigitMarks;
            renderer->FillRectangle(QZ::RectT<int>((mDigit - 1) * width, 0, width, static_cast<int>(rect.height)),
                                    QZ::Color(1.0f, 1.0f, 1.0f, 1.0f), false);
        }
        if (mDrawn)
            return;
        mDrawn = true;
        std::printf("FIRST_FRAME %.1f\n", juce::Time::getMillisecondCounterHiRes() - gProgramStart);
        std::fflush(stdout);
    }

private:
    bool mDrawn = false;
    int mDigit = 0;
};

class FrameProgram : public QZ::LApplicationBase<FrameProgram>
{
public:
    using QZ::LApplicationBase<FrameProgram>::LApplicationBase;

    void GetVersionString(String& text) override { text = String("1.0"); }
    void GetMainControlName(String& text) override { text = String("mainControl"); }
    QZ::IniFileHandle GetIniFile(std::int32_t) override { return nullptr; }
    std::int32_t GetRendererType() override { return 3; }
    bool IsExitAllowed() override { return true; }

    std::int32_t RunApplicationStartup() override
    {
        const std::int32_t result = QZ::LApplicationBase<FrameProgram>::RunApplicationStartup();
        if (result >= 0)
            GetControlFactory()->RegisterCreator(String("FrameProgram.KeyProbe"), &QZ::CreateControlT<KeyProbe>);
        return result;
    }

    // The main window fills the screen; the program listens to its button once the tree exists.
    void OnMainWindowReady() override
    {
        const RCPtr<QZ::LRootWindow>& main = GetRootWindow(0);
        if (!main || mListening)
            return;
        mListening = true;
        if (QZ::IWindowOSServices* window = main->GetOSWindow())
            window->ShowWindow(3);
        if (const RCPtr<QZ::LControl>& root = main->GetRootControl()) {
            if (RCPtr<QZ::LControl> button = root->FindChildByName(String("okButton")))
                RegisterForNotification(RCPtr<QZ::LNotificationDistributor>(button), QZ::NID_LEFT_CLICK);
        }
    }

    QZ::NotificationHandlerResultCode ReceiveNotification(
        const RCPtr<QZ::LNotificationDistributor>& from, const QZ::ConstRCPtr<QZ::LNotification>& notification) override
    {
        if (auto* control = dynamic_cast<QZ::LControl*>(from.Get())) {
            std::printf("NOTIFY %s %s\n", control->GetName().GetCString(), notification->GetId());
            std::fflush(stdout);
            return 0;
        }
        return QZ::LApplicationBase<FrameProgram>::ReceiveNotification(from, notification);
    }

private:
    bool mListening = false;
};

// The reference: a full-screen toolkit window filling the skin's rectangles itself.
class PlainWindow : public juce::DocumentWindow
{
public:
    PlainWindow()
        : juce::DocumentWindow("Plain window", juce::Colours::black, 0, true)
    {
        setUsingNativeTitleBar(true);
        setVisible(true);
        if (const juce::Displays::Display* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
            setBounds(display->totalArea);
    }
    void paint(juce::Graphics& g) override
    {
        g.fillAll(juce::Colour(32, 32, 32));
        g.setColour(juce::Colour(0, 192, 0));
        g.fillRect(40, 40, 200, 80);
        g.setColour(juce::Colour(0, 0, 192));
        g.fillRect(300, 40, 200, 80);
        g.setColour(juce::Colour(192, 0, 0));
        g.fillRect(40, 200, 200, 80);
        if (!mDrawn) {
            mDrawn = true;
            std::printf("FIRST_FRAME %.1f\n", juce::Time::getMillisecondCounterHiRes() - gProgramStart);
            std::fflush(stdout);
        }
    }
    void closeButtonPressed() override { juce::JUCEApplicationBase::quit(); }

private:
    bool mDrawn = false;
};

class PlainProgram : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "PlainProgram"; }
    const juce::String getApplicationVersion() override { return "1.0"; }
    void initialise(const juce::String&) override { mWindow = std::make_unique<PlainWindow>(); }
    void shutdown() override { mWindow.reset(); }

private:
    std::unique_ptr<PlainWindow> mWindow;
};

} // namespace

int main(int argc, char** argv)
{
    if (const char* plain = std::getenv("QZ_FRAME_PROGRAM_PLAIN"); plain != nullptr && std::strcmp(plain, "1") == 0) {
        juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return new PlainProgram(); };
        return juce::JUCEApplicationBase::main(argc, const_cast<const char**>(argv));
    }
    return QZ::RunJuceFrameworkApp<FrameProgram>(argc, argv);
}
