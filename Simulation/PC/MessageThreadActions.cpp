// The outside control's actions on the program's message thread: fingers on root window 0 and the
// power key on the main window, each posted to the toolkit's message thread and waited for, as
// the OS window delivers them.
#include "Simulation/PC/SimulationControl.h"

#include "QZFramework/Application/OSWindowJuce.h"
#include "QZFramework/ControlBase/RootWindow.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <condition_variable>
#include <functional>
#include <mutex>

namespace QZSim {

namespace {

constexpr int kWaitMs = 5000;
constexpr std::int32_t kLeftButton = 1;

// Runs the call on the message thread and waits for it; false, with why in error, when there is
// no message thread or it did not run the call in time (it may still run later: it keeps what it
// needs).
bool RunOnMessageThread(std::function<bool(std::string&)> call, std::string& error)
{
    struct Outcome
    {
        std::mutex lock;
        std::condition_variable done;
        bool finished = false;
        bool ok = false;
        std::string error;
    };
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr) {
        error = "the program has no message thread";
        return false;
    }
    auto outcome = std::make_shared<Outcome>();
    const bool posted = juce::MessageManager::callAsync([outcome, call] {
        std::string why;
        const bool ok = call(why);
        std::lock_guard<std::mutex> guard(outcome->lock);
        outcome->ok = ok;
        outcome->error = why;
        outcome->finished = true;
        outcome->done.notify_all();
    });
    if (!posted) {
        error = "the message thread took no more messages";
        return false;
    }
    std::unique_lock<std::mutex> guard(outcome->lock);
    if (!outcome->done.wait_for(guard, std::chrono::milliseconds(kWaitMs), [&] { return outcome->finished; })) {
        error = "the message thread did not run it in time";
        return false;
    }
    error = outcome->error;
    return outcome->ok;
}

class ToolkitMessageThreadActions : public IMessageThreadActions
{
public:
    bool SendPointer(Pointer kind, unsigned source, int x, int y, std::string& error) override
    {
        return RunOnMessageThread(
            [kind, source, x, y](std::string& why) {
                QZ::IRootWindowApplication* application = QZ::LRootWindow::GetApplication();
                QZ::LRootWindow* window = application != nullptr ? application->GetRootWindow(0) : nullptr;
                if (window == nullptr) {
                    why = "there is no root window 0";
                    return false;
                }
                const QZ::RCPtr<QZ::LRootWindow> keep(window);
                const QZ::PointT<int> point(x, y);
                if (kind == Pointer::Move)
                    window->ProcessMouseMove(point, 0, source);
                else
                    window->ProcessMouseEvent(kind == Pointer::Down ? QZ::LRootWindow::kPress : QZ::LRootWindow::kRelease,
                        kLeftButton, 0, point, source);
                return true;
            },
            error);
    }

    bool PressPowerKey(std::string& error) override
    {
        return WithMainWindow(
            [](QZ::OSWindow& window) {
                window.systemPowerKeyPressed();
                window.systemPowerKeyReleased();
            },
            error);
    }

    bool CloseMainWindow(std::string& error) override
    {
        return WithMainWindow([](QZ::OSWindow& window) { window.closeButtonPressed(); }, error);
    }

private:
    // Runs the call with the main window on the message thread: the power key and the close box
    // reach the program the way the board's key and the desktop's close box do.
    static bool WithMainWindow(std::function<void(QZ::OSWindow&)> call, std::string& error)
    {
        return RunOnMessageThread(
            [call](std::string& why) {
                juce::Desktop& desktop = juce::Desktop::getInstance();
                for (int i = 0; i < desktop.getNumComponents(); ++i) {
                    auto* window = dynamic_cast<QZ::OSWindow*>(desktop.getComponent(i));
                    if (window != nullptr && window->IsMainWindow()) {
                        call(*window);
                        return true;
                    }
                }
                why = "there is no main window";
                return false;
            },
            error);
    }
};

} // namespace

std::unique_ptr<IMessageThreadActions> MakeMessageThreadActions()
{
    return std::make_unique<ToolkitMessageThreadActions>();
}

} // namespace QZSim
