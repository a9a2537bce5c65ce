#pragma once
// The operator's way through the program's pages on the 1280 x 800 panel, as the program's skin
// lays them out (tools/ProgramSkin): the device view's group tabs in the top row, each group's page
// tabs in the row below, the page below those. A page's tab shows its result in its colour, so the
// verdict of every page is read from the screenshot at its tab.

#include "ProgramRun.h"

#include <juce_graphics/juce_graphics.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace QZTest {

// A result as a tab shows it.
enum class TabResult
{
    Untested,
    Failed,
    Passed,
    Testing,
    Other
};

inline const char* TabResultName(TabResult result)
{
    static const char* const kNames[] = {"untested", "failed", "passed", "testing", "other"};
    return kNames[static_cast<int>(result)];
}

class OperatorPages
{
public:
    // The assertion lines a program without some of its classes prints: the class keys it has no
    // creator for (in the skin's tree and for a tool tip), tab pages that are not test views (the
    // plain control made in their place) and look indexes beyond the plain control's looks.
    // Expected only while a class is missing.
    static std::vector<std::string> AssertionsOfMissingViews(const std::string& standardError)
    {
        if (standardError.find(" not registered.") == std::string::npos)
            return {};
        return {"ControlFactory:241", "ControlFactory:197", "ToolTip:52", "TabControlTestModuleView:75", "Control:820"};
    }

    // The skin's geometry.
    static constexpr int kGroupRowTop = 0;
    static constexpr int kPageRowTop = 56;
    static constexpr int kRowHeight = 56;
    static constexpr int kPageTop = 112;
    static constexpr int kGroupTabWidth = 220;

    struct Page
    {
        int group;      // 0 UI, 1 device, 2 system, 3 diagnostics
        int index;      // its tab in the group
        const char* name;
        const char* viewClass; // the class key of the page's view
    };

    // The class keys of the groups' views, which hand each page's results to it.
    static const char* GroupClass(int group)
    {
        static const char* const kClasses[] = {"TestApp.UITestPage", "TestApp.DeviceTestPage", "TestApp.SystemTestPage",
            "TestApp.DiagnosticPage"};
        return kClasses[group];
    }

    // Whether the program has the page's view and its group's view (start-up names every class key
    // of the skin it has no view for: "<key> not registered.").
    static bool IsBuilt(const Page& page, const std::string& standardError)
    {
        for (const char* key : {page.viewClass, GroupClass(page.group)})
            if (standardError.find(std::string(key) + " not registered.") != std::string::npos)
                return false;
        return true;
    }

    explicit OperatorPages(ProgramRun& run)
        : mRun(run)
    {
    }

    static int PageTabWidth(int group)
    {
        static const int kWidths[] = {122, 240, 176, 200};
        return kWidths[group];
    }
    static int TabLeft(int index, int width) { return 4 + index * (width + 4); }

    // Shows the page: its group's tab, then its own.
    void Show(const Page& page)
    {
        Tap(TabLeft(page.group, kGroupTabWidth) + kGroupTabWidth / 2, kGroupRowTop + kRowHeight / 2);
        Tap(TabLeft(page.index, PageTabWidth(page.group)) + PageTabWidth(page.group) / 2, kPageRowTop + kRowHeight / 2);
    }

    // A tap at a point of the page (below the two tab rows).
    void TapOnPage(int x, int y) { Tap(x, kPageTop + y); }

    // The result the page's tab shows on a screenshot; its group's tab must be the one shown.
    static TabResult ResultOf(const juce::Image& shot, const Page& page)
    {
        // Inside the tab, clear of its frame and its text.
        const int x = TabLeft(page.index, PageTabWidth(page.group)) + 8;
        return Classify(shot.getPixelAt(x, kPageRowTop + 4 + 8));
    }

    static TabResult Classify(juce::Colour colour)
    {
        const struct
        {
            juce::uint32 argb;
            TabResult result;
        } kColours[] = {{0xFF5A5F66, TabResult::Untested}, {0xFFB02828, TabResult::Failed},
            {0xFF1E8C3A, TabResult::Passed}, {0xFFC89A10, TabResult::Testing}};
        for (const auto& known : kColours)
            if (colour.getARGB() == known.argb)
                return known.result;
        return TabResult::Other;
    }

    // Screenshots the page until its tab shows a final result (passed or failed) or the time is up;
    // the result it shows then.
    TabResult WaitForVerdict(const Page& page, std::chrono::seconds timeout)
    {
        const juce::Image shot = mRun.ShotWhen(std::string(page.name) + "-verdict",
            [&](const juce::Image& image) {
                const TabResult result = ResultOf(image, page);
                return result == TabResult::Passed || result == TabResult::Failed;
            },
            timeout);
        return ResultOf(shot, page);
    }

    // One page as the operator works it: shown, acted on, and its verdict awaited.
    struct Step
    {
        Page page;
        std::function<void()> act;
        std::chrono::seconds timeout;
    };

    // Every page the run drives, in the operator's order.
    std::vector<Step> Steps()
    {
        using std::chrono::seconds;
        ProgramRun& run = mRun;
        return {
            {{0, 0, "switchTest", "TestApp.UI.SwitchTestView"},
                [&run] {
                    run.Act("operate-all button");
                    run.Act("operate-all switch");
                },
                seconds(60)},
            {{0, 1, "encoderTest", "TestApp.UI.EncoderView"}, [&run] { run.Act("operate-all encoder"); }, seconds(60)},
            {{0, 2, "potTest", "TestApp.UI.PotTestView"},
                [&run] {
                    run.Act("operate-all pot");
                    run.Act("operate-all fader");
                },
                seconds(60)},
            {{0, 3, "padTest", "TestApp.UI.PadTestView"}, [&run] { run.Act("operate-all pad"); }, seconds(60)},
            {{0, 4, "touchTest", "TestApp.UI.TouchTestView"}, [&run] { run.Act("operate-all touch"); }, seconds(60)},
            {{0, 8, "wheelDisplayTest", "TestApp.UI.WheelDisplayTestView"}, [this] { TapOnPage(140, 140 + 80); },
                seconds(120)},
            {{0, 9, "platterTest", "TestApp.UI.PlatterTestView"}, [&run] { run.Act("operate-all platter"); },
                seconds(60)},
            {{1, 0, "ioTest", "TestApp.Device.IOTestView"}, [this] { TapOnPage(144, 252); }, seconds(120)},
            {{1, 1, "usbbTest", "TestApp.Device.USBBTestView"},
                [this, &run] {
                    run.Act("usb-b plug");
                    TapOnPage(144, 148);
                    std::this_thread::sleep_for(std::chrono::seconds(5));
                    run.Screenshot("usbbTest-asked");
                    TapOnPage(140, 280);
                },
                seconds(60)},
            {{1, 2, "mediaTest", "TestApp.Device.MediaTestView"}, [this] { TapOnPage(144, 348); }, seconds(240)},
            {{1, 3, "audioQualityTest", "TestApp.Device.AutomaticAudioQualityTestView"}, [] {}, seconds(600)},
            {{2, 0, "memoryTest", "TestApp.System.MemoryTest"}, [this] { TapOnPage(144, 204); }, seconds(120)},
            {{2, 1, "rtcTest", "TestApp.System.RTCTestView"}, [this] { TapOnPage(140, 520); }, seconds(30)},
            {{2, 2, "supercapTest", "TestApp.System.SupercapTestView"},
                [&run] {
                    run.Act("external-power off");
                    std::this_thread::sleep_for(std::chrono::seconds(1));
                    run.Screenshot("supercapTest-unpowered");
                    run.Act("external-power on");
                },
                seconds(30)},
            {{2, 3, "fanTest", "TestApp.System.FanTestView"}, [this] { TapOnPage(144, 204); }, seconds(120)},
            {{2, 4, "versionTest", "TestApp.System.VersionTestView"}, [this] { TapOnPage(852, 560); }, seconds(30)},
            {{2, 5, "macTest", "TestApp.System.MACTestView"},
                [this, &run] {
                    TapOnPage(264, 92);
                    run.Type("02:5A:14:00:10:01");
                    run.Key("Return");
                },
                seconds(30)},
            {{2, 6, "serialTest", "TestApp.System.SerialTestView"},
                [this, &run] {
                    TapOnPage(264, 92);
                    run.Type("XQ36-0000001");
                    run.Key("Return");
                    TapOnPage(648, 92);
                },
                seconds(60)},
        };
    }

    // What became of one page.
    struct Outcome
    {
        bool built = false; // false: the program lacks its view, and it was only shown
        TabResult result = TabResult::Other;
    };

    // Drives every step of a page the program has a view for, shows the others; the result each
    // page's tab shows, by page name. Each page's time is printed.
    std::map<std::string, Outcome> DriveAll(const std::vector<Step>& steps)
    {
        std::map<std::string, Outcome> outcomes;
        for (const Step& step : steps) {
            const auto started = std::chrono::steady_clock::now();
            Show(step.page);
            mRun.Screenshot(std::string(step.page.name) + "-shown");
            Outcome& outcome = outcomes[step.page.name];
            outcome.built = IsBuilt(step.page, mRun.StandardError());
            if (!outcome.built) {
                std::printf("%s: not built (no view for %s or %s)\n", step.page.name, step.page.viewClass,
                    GroupClass(step.page.group));
                continue;
            }
            step.act();
            outcome.result = WaitForVerdict(step.page, step.timeout);
            std::printf("%s: %s after %.1f s\n", step.page.name, TabResultName(outcome.result),
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        }
        return outcomes;
    }

private:
    void Tap(int x, int y)
    {
        mRun.Tap(x, y);
        // The page settles (reads the board, starts listening to the unit) before anything else.
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
    }

    ProgramRun& mRun;
};

} // namespace QZTest
