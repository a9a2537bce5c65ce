#pragma once
// The operator's way through the program's pages on the 1280 x 800 panel, as the program's skin
// lays them out (tools/ProgramSkin): the device view's group tabs in the top row, each group's page
// tabs in the row below, the page below those. A page's tab shows its result in its colour, so the
// verdict of every page is read from the screenshot at its tab.

#include "ProgramRun.h"

#include <juce_graphics/juce_graphics.h>

#include <chrono>
#include <cstdio>
#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <sstream>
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
    // The verdict panels' pass button.
    static constexpr juce::uint32 kPassColour = 0xFF1E8C3A;
    static constexpr juce::uint32 kPageColour = 0xFF262B33;
    static constexpr juce::uint32 kTabRowColour = 0xFF1A1D22;
    // A finger's marker on the follow-finger test.
    static constexpr juce::uint32 kMarkerColour = 0xFFE0C020;
    // An untouched target of the match-finger test.
    static constexpr juce::uint32 kTargetColour = 0xFF30A0E0;
    // How long the screen may take to show what an action asks for on a loaded machine.
    static constexpr int kSettleSeconds = 15;
    // A page whose part does not answer: the operator steps it a little and waits this long to
    // see that no verdict comes.
    static constexpr int kSilentRounds = 2;
    static constexpr std::chrono::seconds kSilentVerdictTime{10};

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

    // Whether the screenshot shows the group's pages (its tab framed as the selected one).
    static bool GroupShown(const juce::Image& shot, int group)
    {
        return shot.getPixelAt(TabLeft(group, kGroupTabWidth) + 1, kGroupRowTop + 4 + 1) == juce::Colours::white;
    }

    // Screenshots the page until its tab shows a final result (passed or failed) or the time is up;
    // the result it shows then. A page that passes moves the operator on to the next page, in
    // another group after the last of its own: its group is shown again to read its tab.
    TabResult WaitForVerdict(const Page& page, std::chrono::seconds timeout)
    {
        const juce::Image shot = mRun.ShotWhen(std::string(page.name) + "-verdict",
            [&](const juce::Image& image) {
                if (!GroupShown(image, page.group)) {
                    mRun.Tap(TabLeft(page.group, kGroupTabWidth) + kGroupTabWidth / 2, kGroupRowTop + kRowHeight / 2);
                    return false;
                }
                const TabResult result = ResultOf(image, page);
                return result == TabResult::Passed || result == TabResult::Failed;
            },
            timeout);
        return GroupShown(shot, page.group) ? ResultOf(shot, page) : TabResult::Other;
    }

    // Steps the control surface's browse encoder forward until the page's verdict panel shows
    // its pass button at (x, y) of the page: at most rounds rounds of stepsPerRound steps, a
    // screenshot after each round. Whether the button showed. shows, when given, tells whether a
    // screenshot shows what the round must show (the screen is read again until it does, for a
    // few seconds; then it is expected).
    bool StepUntilPassShows(const std::string& name, int x, int y, int rounds, int stepsPerRound = 1,
        const std::function<bool(int, const juce::Image&)>& shows = {})
    {
        // A page whose part does not answer shows nothing of what a round would show.
        const bool silent = IsSilent(name);
        if (silent)
            rounds = std::min(rounds, kSilentRounds);
        const bool expectShown = shows && !silent;
        // The pointer away from the button, which would show its hover look.
        mRun.MovePointerAway();
        const auto passShown = [&](const juce::Image& shot) {
            return shot.isValid() && shot.getPixelAt(x, kPageTop + y).getARGB() == kPassColour;
        };
        for (int round = 0; round <= rounds; ++round) {
            const juce::Image shot = mRun.ShotWhen(name + "-step" + std::to_string(round * stepsPerRound),
                [&](const juce::Image& image) { return passShown(image) || (shows && shows(round, image)); },
                std::chrono::seconds(expectShown ? kSettleSeconds : 1));
            if (passShown(shot))
                return true;
            if (expectShown) {
                EXPECT_TRUE(shows(round, shot)) << name << " after " << round * stepsPerRound << " steps";
            }
            if (round < rounds)
                mRun.Act("step-encoder control-surface " + std::to_string(stepsPerRound));
        }
        return false;
    }

    // The pass button of a verdict panel placed at (x, y) of the page (its size in the skin).
    static int PassX(int panelX) { return panelX + 16 + 100; }
    static int PassY(int panelY) { return panelY + 56 + 24; }
    static int FailX(int panelX) { return panelX + 304 + 100; }

    // The page whose part is broken: where the operator judges, the verdict is fail there.
    void SetBrokenPage(const std::string& page) { mBrokenPage = page; }

    // Pages whose part does not answer the operator at all (a silent device, or the control
    // surface that steps them unplugged): the driver acts on them as on any page, but expects
    // nothing of what the part would show and waits only kSilentVerdictTime for the verdict
    // that does not come.
    void SetSilentPages(const std::vector<std::string>& pages) { mSilentPages.insert(pages.begin(), pages.end()); }
    bool IsSilent(const std::string& page) const { return mSilentPages.count(page) != 0; }

    // The operator's verdict on the page's panel at (x, y): pass, or fail on the broken part's page.
    void TapVerdict(const char* page, int panelX, int panelY)
    {
        TapOnPage(page == mBrokenPage ? FailX(panelX) : PassX(panelX), PassY(panelY));
    }

    // One page as the operator works it: shown, acted on, and its verdict awaited.
    struct Step
    {
        Page page;
        std::function<void()> act;
        std::chrono::seconds timeout;
    };

    // Every page the run drives, in the operator's order, as the skin places their controls
    // (positions in the page, below the two tab rows). The serial-number page comes last, once
    // every other page has passed (ReadyForSerial, ProgramSerial).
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
            // Off, on, off, every LED through its colours (a step each), then the verdict panel at
            // (316, 500); steps past it do nothing.
            {{0, 5, "ledTest", "TestApp.UI.LEDTest"},
                [this] {
                    if (StepUntilPassShows("ledTest", PassX(316), PassY(500), 40, 16))
                        TapVerdict("ledTest", 316, 500);
                },
                seconds(30)},
            // Four test pictures over the whole screen, then the verdict panel at (24, 140).
            {{0, 6, "displayTest", "TestApp.UI.DisplayView"},
                [this] {
                    // Steps 1 to 4 show a test picture over the whole screen: no tab row, no page.
                    const auto picture = [](int step, const juce::Image& shot) {
                        return step < 1 || step > 4
                            || (shot.getPixelAt(1000, kGroupRowTop + 28).getARGB() != kTabRowColour
                                && shot.getPixelAt(640, 400).getARGB() != kPageColour);
                    };
                    if (StepUntilPassShows("displayTest", PassX(24), PassY(140), 8, 1, picture))
                        TapVerdict("displayTest", 24, 140);
                },
                seconds(30)},
            {{0, 7, "ctpTest", "TestApp.UI.CTPTestView"}, [this] { FingerTests(); }, seconds(60)},
            // The displays start, step through their pictures, then the verdict panel at (24, 140).
            {{0, 8, "wheelDisplayTest", "TestApp.UI.WheelDisplayTestView"},
                [this] {
                    if (StepUntilPassShows("wheelDisplayTest", PassX(24), PassY(140), 40))
                        TapVerdict("wheelDisplayTest", 24, 140);
                },
                seconds(60)},
            // Each jog wheel turned a full circle and back, its top touched and released.
            {{0, 9, "platterTest", "TestApp.UI.PlatterTestView"},
                [&run] {
                    run.Act("operate-all platter");
                    for (const char* deck : {"platterA", "platterB"}) {
                        run.Act(std::string("control touch ") + deck + " touch press");
                        run.Act(std::string("control touch ") + deck + " touch release");
                    }
                },
                seconds(60)},
            // The sequence pages: START below their result rows.
            {{1, 0, "ioTest", "TestApp.Device.IOTestView"}, [this] { TapOnPage(144, 68 + 3 * 48 + 16 + 24); },
                seconds(120)},
            {{1, 1, "usbbTest", "TestApp.Device.USBBTestView"},
                [this, &run] {
                    run.Act("usb-b plug");
                    TapOnPage(144, 148);
                    std::this_thread::sleep_for(std::chrono::seconds(5));
                    run.Screenshot("usbbTest-asked");
                    TapVerdict("usbbTest", 24, 200);
                },
                seconds(60)},
            {{1, 2, "mediaTest", "TestApp.Device.MediaTestView"}, [this] { TapOnPage(144, 68 + 5 * 48 + 16 + 24); },
                seconds(240)},
            {AudioPage(), [this] { AudioConfigurations(AudioPage()); }, seconds(60)},
            {{2, 0, "memoryTest", "TestApp.System.MemoryTest"}, [this] { TapOnPage(144, 68 + 2 * 48 + 16 + 24); },
                seconds(120)},
            {{2, 1, "rtcTest", "TestApp.System.RTCTestView"}, [this] { TapVerdict("rtcTest", 24, 440); }, seconds(30)},
            {{2, 2, "supercapTest", "TestApp.System.SupercapTestView"},
                [&run] {
                    run.Act("external-power off");
                    std::this_thread::sleep_for(std::chrono::seconds(1));
                    run.Screenshot("supercapTest-unpowered");
                    run.Act("external-power on");
                },
                seconds(30)},
            {{2, 3, "fanTest", "TestApp.System.FanTestView"}, [this] { TapOnPage(144, 68 + 2 * 48 + 16 + 24); },
                seconds(120)},
            {{2, 4, "versionTest", "TestApp.System.VersionTestView"}, [this] { TapVerdict("versionTest", 736, 480); },
                seconds(30)},
            // The addresses are read from the board: nothing for the operator to do on a healthy unit.
            {{2, 5, "macTest", "TestApp.System.MACTestView"}, [] {}, seconds(30)},
        };
    }

    static const Page& AudioPage()
    {
        static const Page page{1, 3, "audioQualityTest", "TestApp.Device.AutomaticAudioQualityTestView"};
        return page;
    }

    static const Page& SerialPage()
    {
        static const Page page{2, 6, "serialTest", "TestApp.System.SerialTestView"};
        return page;
    }

    // The diagnostics group's versions page: one label a version row, 44 pixels apart from (24, 16)
    // of the page, 900 wide, in the order of VersionRows().
    static const Page& VersionInfoPage()
    {
        static const Page page{3, 5, "versionInfo", "TestApp.VersionInfoPanel.PEL3"};
        return page;
    }
    static const std::vector<std::string>& VersionRows()
    {
        static const std::vector<std::string> rows = {"socVariantLabel", "wifiBluetoothModuleLabel",
            "displayPartNumberLabel", "touchPanelFirmwareVersionLabel", "linuxKernelVersionLabel",
            "vk20BoardHardwareRevisionLabel", "controlSurfaceHardwareRevisionLabel",
            "controlSurfaceFirmwareVersionLabel", "leftWheelDisplayFirmwareVersionLabel",
            "rightWheelDisplayFirmwareVersionLabel", "deviceSoftwareVersionLabel", "testAppVersionLabel"};
        return rows;
    }
    // The unit software's version query as the program's trace names it; the versions page asks
    // it next to last in each reading of its rows.
    static constexpr const char* kUnitSoftwareQuery = "Starting command: /opt/xq36/XQ36 -v";

    // The version rows that do not read as on a healthy unit: by label name, the rows the
    // diagnostics group's versions page shows in the failed look (their reader failed: they read
    // UNKNOWN, or ERROR), and as "trace: LINE" each line of failure ("UNKNOWN ...", "ERROR ...")
    // a reader's command printed (the program's trace echoes every command's output). The page
    // reads its rows again every second: when the second unit-software query since the page was
    // shown has started, a whole reading of the rows has ended and is shown.
    std::vector<std::string> UnreadableVersionRows()
    {
        const std::size_t traceFrom = mRun.StandardErrorText().size();
        const std::size_t queries = mRun.StandardErrorCount(kUnitSoftwareQuery);
        Show(VersionInfoPage());
        EXPECT_TRUE(mRun.WaitForStandardError(kUnitSoftwareQuery, queries + 2, std::chrono::seconds(kSettleSeconds)))
            << "the versions page does not read its rows";
        const Page& page = VersionInfoPage();
        const juce::Image shot = mRun.ShotWhen("versionInfo-read",
            [&](const juce::Image& image) {
                return GroupShown(image, page.group)
                    && image.getPixelAt(TabLeft(page.index, PageTabWidth(page.group)) + 1, kPageRowTop + 4 + 1)
                    == juce::Colours::white;
            },
            std::chrono::seconds(kSettleSeconds));
        std::vector<std::string> unreadable;
        for (std::size_t row = 0; row < VersionRows().size(); ++row) {
            // The label's fill, right of its text.
            const int y = kPageTop + 16 + static_cast<int>(row) * 44 + 4;
            if (Classify(shot.getPixelAt(24 + 890, y)) == TabResult::Failed)
                unreadable.push_back(VersionRows()[row]);
        }
        std::istringstream lines(mRun.StandardErrorText().substr(traceFrom));
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("UNKNOWN", 0) == 0 || line.rfind("ERROR", 0) == 0)
                unreadable.push_back("trace: " + line);
        return unreadable;
    }

    // Whether the serial-number page offers its entry (its text box at (24, 68) shown).
    bool ReadyForSerial()
    {
        Show(SerialPage());
        const juce::Image shot = mRun.Screenshot("serialTest-ready");
        return shot.isValid() && shot.getPixelAt(264, kPageTop + 92).getARGB() != kPageColour;
    }

    // Scans a serial number (19 characters, the number the last 15) and programs it.
    TabResult ProgramSerial(const std::string& code)
    {
        TapOnPage(264, 92);
        mRun.Type(code);
        TapOnPage(528 + 120, 92);
        return WaitForVerdict(SerialPage(), std::chrono::seconds(30));
    }

    // The touch screen's two finger tests: five fingers followed by markers, then every target.
    // Silent, the encoder step that starts them reaches nothing: the fingers touch a page that
    // does not follow them, and there is nothing to judge.
    void FingerTests()
    {
        mRun.Act("step-encoder control-surface 1");
        std::this_thread::sleep_for(std::chrono::seconds(1));
        mRun.Screenshot("ctpTest-follow");
        const bool silent = IsSilent("ctpTest");
        const auto at = [](int x, int y) { return " " + std::to_string(x) + " " + std::to_string(y); };
        for (int finger = 0; finger < 5; ++finger)
            mRun.Act("pointer down " + std::to_string(finger) + at(200 + finger * 200, 300));
        for (int finger = 0; finger < 5; ++finger)
            mRun.Act("pointer move " + std::to_string(finger) + at(220 + finger * 200, 340));
        // A marker under each finger (beside the marker's number, inside the marker).
        const auto markerUnder = [](const juce::Image& shot, int finger) {
            return shot.getPixelAt(220 + finger * 200 - 20, 340 - 20).getARGB() == kMarkerColour;
        };
        const juce::Image fingers = mRun.ShotWhen("ctpTest-fingers",
            [&](const juce::Image& shot) {
                for (int finger = 0; finger < 5; ++finger)
                    if (!markerUnder(shot, finger))
                        return false;
                return true;
            },
            std::chrono::seconds(silent ? 1 : kSettleSeconds));
        for (int finger = 0; finger < 5; ++finger) {
            if (!silent) {
                EXPECT_TRUE(markerUnder(fingers, finger)) << "no marker under finger " << finger;
            }
            mRun.Act("pointer up " + std::to_string(finger) + at(220 + finger * 200, 340));
        }
        if (silent)
            return;
        // Asked on the follow-finger panel at (380, 600) of the screen.
        mRun.ShotWhen("ctpTest-asked",
            [](const juce::Image& shot) { return shot.getPixelAt(PassX(380), PassY(600)).getARGB() == kPassColour; },
            std::chrono::seconds(kSettleSeconds));
        mRun.Tap(std::string("ctpTest") == mBrokenPage ? FailX(380) : PassX(380), PassY(600));
        mRun.ShotWhen("ctpTest-targets",
            [](const juce::Image& shot) { return shot.getPixelAt(8, 8).getARGB() == kTargetColour; },
            std::chrono::seconds(kSettleSeconds));
        // The nine targets, each tapped once.
        const int size = 96;
        for (int y : {0, (ProgramRun::kRunHeight - size) / 2, ProgramRun::kRunHeight - size})
            for (int x : {0, (ProgramRun::kRunWidth - size) / 2, ProgramRun::kRunWidth - size})
                Tap(x + size / 2, y + size / 2);
    }

    // The audio quality page's ten configurations, each started from its tab and its START as the
    // operator does. A run takes about two seconds, less than the time between two looks at the
    // screen on a loaded machine, so the driver follows the runs in the program's trace
    // ("AudioQualityTest started: configuration=N", "... completed: configuration=N") and reads
    // each configuration's verdict from its tab once its run has ended. The test build's audio
    // threads can starve on a loaded machine (capture overruns fail a configuration): one that
    // fails is run again, as the operator would on a bench that stalled. Every attempt's screen
    // is kept.
    static constexpr int kAudioConfigurations = 10;
    static constexpr int kAudioAttempts = 3;
    static constexpr int kAudioTabWidth = 120;
    static constexpr std::chrono::seconds kAudioRunTime{60};
    static constexpr const char* kAudioRunStarted = "AudioQualityTest started: configuration=";
    static constexpr const char* kAudioRunCompleted = "AudioQualityTest completed: configuration=";
    // The START button below the configurations (its left part, clear of its text) and its looks
    // while it can be tapped (plain, under the pointer, with the focus frame the same inside).
    static constexpr int kAudioStartX = 360;
    static constexpr int kAudioStartY = 640 - 56;
    // The CLOSE button of the page's error box (over the screen's middle).
    static constexpr int kAudioErrorCloseX = 240 + 288 + 112;
    static constexpr int kAudioErrorCloseY = 200 + 320 + 24;
    static bool AudioErrorCloseShown(const juce::Image& shot)
    {
        const juce::uint32 colour = shot.getPixelAt(kAudioErrorCloseX - 100, kAudioErrorCloseY - 16).getARGB();
        return colour == 0xFF35598C || colour == 0xFF4168A0;
    }

    static bool AudioStartShown(const juce::Image& shot)
    {
        const juce::uint32 colour = shot.getPixelAt(kAudioStartX + 12, kPageTop + kAudioStartY + 12).getARGB();
        return colour == 0xFF35598C || colour == 0xFF4168A0;
    }

    void AudioConfigurations(const Page& page)
    {
        for (int configuration = 0; configuration < kAudioConfigurations; ++configuration) {
            TabResult result = TabResult::Other;
            for (int attempt = 1; attempt <= kAudioAttempts && result != TabResult::Passed; ++attempt) {
                const std::string name =
                    "audioQualityTest-" + std::to_string(configuration + 1) + "-" + std::to_string(attempt);
                result = RunAudioConfiguration(page, configuration, name);
                std::printf("audio configuration %d, attempt %d: %s\n", configuration + 1, attempt, TabResultName(result));
                std::fflush(stdout);
            }
        }
    }

    // One run of the configuration; the verdict its tab shows after it.
    TabResult RunAudioConfiguration(const Page& page, int configuration, const std::string& name)
    {
        const std::size_t runsBefore = mRun.StandardErrorCount(kAudioRunStarted);
        const std::string completed = kAudioRunCompleted + std::to_string(configuration) + ",";
        const std::size_t endsBefore = mRun.StandardErrorCount(completed);
        ShowAudioPage(page, name + "-page");
        TapOnPage(TabLeft(configuration, kAudioTabWidth) + kAudioTabWidth / 2, kRowHeight / 2);
        // Selecting a configuration moves the focus through the page, which prepares the audio
        // devices again before it offers START.
        mRun.LookUntil(AudioStartShown, std::chrono::seconds(kSettleSeconds));
        TapOnPage(kAudioStartX + 120, kAudioStartY + 24);
        if (!mRun.WaitForStandardError(kAudioRunStarted, runsBefore + 1, std::chrono::seconds(kSettleSeconds))) {
            mRun.Screenshot(name + "-not-started");
            ADD_FAILURE() << "START did not start audio configuration " << configuration + 1;
            return TabResult::Other;
        }
        const std::string startedOne = mRun.StandardErrorAfter(kAudioRunStarted, runsBefore);
        EXPECT_EQ(std::to_string(configuration), startedOne)
            << "START of audio configuration " << configuration + 1 << " ran configuration index " << startedOne;
        if (!mRun.WaitForStandardError(completed, endsBefore + 1, kAudioRunTime)) {
            mRun.Screenshot(name + "-not-completed");
            return TabResult::Other;
        }
        // A run that could not measure (its recordings kept losing audio) ends in the page's error
        // box, which the operator closes before anything else.
        if (mRun.StandardErrorAfter(completed, endsBefore).find("result=0x00000000") == std::string::npos) {
            mRun.ShotWhen(name + "-error", AudioErrorCloseShown, std::chrono::seconds(kSettleSeconds));
            Tap(kAudioErrorCloseX, kAudioErrorCloseY);
            return TabResult::Other;
        }
        // The verdict comes back from the model a moment after the run's end. The last
        // configuration passed ends the page, and the operator is moved on to the next page:
        // the audio page is shown again to read its tab.
        TabResult result = TabResult::Other;
        mRun.ShotWhen(name,
            [&](const juce::Image& image) {
                if (!AudioPageShown(image, page)) {
                    Show(page);
                    return false;
                }
                result = Classify(image.getPixelAt(TabLeft(configuration, kAudioTabWidth) + 8, kPageTop + 4 + 8));
                return result == TabResult::Passed || result == TabResult::Failed;
            },
            std::chrono::seconds(kSettleSeconds));
        return result;
    }

    static bool AudioPageShown(const juce::Image& shot, const Page& page)
    {
        return GroupShown(shot, page.group)
            && shot.getPixelAt(TabLeft(page.index, PageTabWidth(page.group)) + 1, kPageRowTop + 4 + 1)
            == juce::Colours::white;
    }

    // Shows the audio page when the operator was moved on from it.
    void ShowAudioPage(const Page& page, const std::string& name)
    {
        if (!AudioPageShown(mRun.Look(), page)) {
            Show(page);
            mRun.ShotWhen(name, [&](const juce::Image& shot) { return AudioPageShown(shot, page); },
                std::chrono::seconds(kSettleSeconds));
        }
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
            // The page is shown once its tab is framed as the selected one; it starts listening to
            // the unit as it is shown, a moment later on a loaded machine.
            mRun.ShotWhen(std::string(step.page.name) + "-shown",
                [&](const juce::Image& shot) {
                    const int left = TabLeft(step.page.index, PageTabWidth(step.page.group));
                    return GroupShown(shot, step.page.group)
                        && shot.getPixelAt(left + 1, kPageRowTop + 4 + 1) == juce::Colours::white;
                },
                std::chrono::seconds(kSettleSeconds));
            std::this_thread::sleep_for(std::chrono::seconds(1));
            Outcome& outcome = outcomes[step.page.name];
            outcome.built = IsBuilt(step.page, mRun.StandardError());
            if (!outcome.built) {
                std::printf("%s: not built (no view for %s or %s)\n", step.page.name, step.page.viewClass,
                    GroupClass(step.page.group));
                continue;
            }
            step.act();
            outcome.result =
                WaitForVerdict(step.page, IsSilent(step.page.name) ? kSilentVerdictTime : step.timeout);
            std::printf("%s: %s after %.1f s\n", step.page.name, TabResultName(outcome.result),
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
            std::fflush(stdout);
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
    std::string mBrokenPage;
    std::set<std::string> mSilentPages;
};

} // namespace QZTest
