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
    };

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
            {{1, 0, "ioTest"}, [this] { TapOnPage(144, 252); }, seconds(120)},
            {{1, 1, "usbbTest"},
                [this, &run] {
                    run.Act("usb-b plug");
                    TapOnPage(144, 148);
                    std::this_thread::sleep_for(std::chrono::seconds(5));
                    run.Screenshot("usbbTest-asked");
                    TapOnPage(140, 280);
                },
                seconds(60)},
            {{1, 2, "mediaTest"}, [this] { TapOnPage(144, 348); }, seconds(240)},
            {{2, 0, "memoryTest"}, [this] { TapOnPage(144, 204); }, seconds(120)},
            {{2, 1, "rtcTest"}, [this] { TapOnPage(140, 520); }, seconds(30)},
            {{2, 2, "supercapTest"},
                [&run] {
                    run.Act("external-power off");
                    std::this_thread::sleep_for(std::chrono::seconds(1));
                    run.Screenshot("supercapTest-unpowered");
                    run.Act("external-power on");
                },
                seconds(30)},
            {{2, 3, "fanTest"}, [this] { TapOnPage(144, 204); }, seconds(120)},
            {{2, 4, "versionTest"}, [this] { TapOnPage(852, 560); }, seconds(30)},
            {{2, 5, "macTest"},
                [this, &run] {
                    TapOnPage(264, 92);
                    run.Type("02:5A:14:00:10:01");
                    run.Key("Return");
                },
                seconds(30)},
        };
    }

    // Drives every step; the result each page's tab shows, by page name. Each page's time is
    // printed.
    std::map<std::string, TabResult> DriveAll(const std::vector<Step>& steps)
    {
        std::map<std::string, TabResult> results;
        for (const Step& step : steps) {
            const auto started = std::chrono::steady_clock::now();
            Show(step.page);
            mRun.Screenshot(std::string(step.page.name) + "-shown");
            step.act();
            results[step.page.name] = WaitForVerdict(step.page, step.timeout);
            std::printf("%s: %s after %.1f s\n", step.page.name, TabResultName(results[step.page.name]),
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        }
        return results;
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
