#pragma once
// The window of the board test pages: the main control at the root over the parameter model of
// ModelRoad.h, a device view below it that hands out the pages by name as the modules of the
// device and system tests ("usbbTest", "rtcTest", "superCapTest", "macTest", "serialTest"), and one page below
// that, built from a small skin of its own. Typing goes to the focused control as characters, as
// the OS window delivers them; the clock is the harness's manual one, and can start anywhere
// (near 2^31 or 2^32 to see the counter's wrap).

#include "Panel/UI/DriverCommon/MainControl.h"
#include "Panel/UI/TestAppCommon/ManualVerificationTestPanel.h"
#include "Panel/UI/TestAppCommon/TestStatusMultiLookLabel.h"

#include "../TestAppCommon/ModelRoad.h"
#include "../TestAppCommon/ValueRoadFixture.h"
#include "ViewTest.h"

#include <memory>
#include <string>
#include <vector>

namespace QZTest {

class BoardDeviceTests : public NamedGroup<IDeviceTests>
{
public:
    using NamedGroup::NamedGroup;
    QZ::RCPtr<IIOTests> GetIOTests() override { return QZ::RCPtr<IIOTests>(); }
    QZ::RCPtr<IMediaTests> GetMediaTests() override { return QZ::RCPtr<IMediaTests>(); }
    QZ::RCPtr<IAudioQualityTest2> GetAudioQualityTest2() override { return QZ::RCPtr<IAudioQualityTest2>(); }
    QZ::RCPtr<IUSBBTest> GetUSBBTest() override { return Child<IUSBBTest>("usbbTest"); }
};

class BoardSystemTests : public NamedGroup<ISystemTests>
{
public:
    using NamedGroup::NamedGroup;
    QZ::RCPtr<IMemoryTest> GetMemoryTest() override { return QZ::RCPtr<IMemoryTest>(); }
    QZ::RCPtr<IRTCTest> GetRTCTest() override { return Child<IRTCTest>("rtcTest"); }
    QZ::RCPtr<ISuperCapTest> GetSuperCapTest() override { return Child<ISuperCapTest>("superCapTest"); }
    QZ::RCPtr<IVersionTest> GetVersionTest() override { return QZ::RCPtr<IVersionTest>(); }
    QZ::RCPtr<IMACTest> GetMACTest() override { return Child<IMACTest>("macTest"); }
    QZ::RCPtr<ISerialTest> GetSerialTest() override { return Child<ISerialTest>("serialTest"); }
    QZ::RCPtr<IFanTest> GetFanTest() override { return QZ::RCPtr<IFanTest>(); }
};

class BoardDeviceView : public QZ::LPanel, public IDevice
{
public:
    BoardDeviceView(QZ::LControl* parent, const QZ::String& name)
        : QZ::LPanel(parent, name)
        , mDeviceTests(new BoardDeviceTests(this))
        , mSystemTests(new BoardSystemTests(this))
    {
    }
    QZ::RCPtr<IUITests> GetUITests() override { return QZ::RCPtr<IUITests>(); }
    QZ::RCPtr<IDeviceTests> GetDeviceTests() override { return mDeviceTests; }
    QZ::RCPtr<ISystemTests> GetSystemTests() override { return mSystemTests; }

    QZ::RCPtr<IDeviceTests> mDeviceTests;
    QZ::RCPtr<ISystemTests> mSystemTests;
};

// The module ids of the pages (their first parameter).
constexpr std::int32_t kUSBBFirstID = 169;
constexpr std::int32_t kRTCFirstID = 176;
constexpr std::int32_t kSuperCapFirstID = 177;
constexpr std::int32_t kMACFirstID = 179;
constexpr std::int32_t kSerialFirstID = 180;

// Colours of the looks, read back from the pictures.
constexpr std::uint32_t kBoardPageColour = 0xFF202030u;
constexpr std::uint32_t kBoardResultColours[5] = {0xFF9E9E9Eu, 0xFFD03030u, 0xFF30A040u, 0xFFE0C020u,
                                                  0xFF4080E0u};

inline SkinControl StatusLabel(const std::string& name, int x, int y, int width, const std::string& format)
{
    return Skin("TestApp.MultiStateLabel.TestLabel", name, x, y, width, 26).Looks("result").Text("LABEL", format);
}
inline SkinControl PlainLabel(const std::string& name, int x, int y, int width)
{
    return Skin("Framework.Label", name, x, y, width, 24).Looks("plainLabel");
}
inline SkinControl Button(const std::string& name, int x, int y, int width, const std::string& text)
{
    return Skin("Framework.Button", name, x, y, width, 32).Looks("button").Text("LABEL", text);
}
inline SkinControl LogList(const std::string& name, int x, int y, int width, int height)
{
    return Skin("Framework.ListBox", name, x, y, width, height,
                {Skin("Framework.ListBoxItem", "templateItem", 0, 0, width, 18).Looks("listRow")})
        .Looks("list");
}

inline std::string BoardPageResources()
{
    std::vector<SolidLook> result;
    for (std::uint32_t colour : kBoardResultColours)
        result.push_back(SolidLook{colour, 0, 3, 0xFF000000u});
    const SolidLook plain{0xFF303848u, 0, 3, 0xFFE0E0E0u};
    return ValueRoadResources() + SolidLookList("result", result) + SolidLookList("plainLabel", {plain}) +
           SolidLookList("button", std::vector<SolidLook>(14, SolidLook{0xFF4060A0u, 0, 3, 0xFFFFFFFFu})) +
           SolidLookList("list", std::vector<SolidLook>(14, SolidLook{0xFF181820u, 0, 3, 0xFFE0E0E0u})) +
           SolidLookList("listRow", std::vector<SolidLook>(14, SolidLook{0xFF181820u, 0, 3, 0xFFE0E0E0u})) +
           SolidLookList("input", std::vector<SolidLook>(12, SolidLook{0xFFF0F0F0u, 0xFF4060A0u, 2, 0xFF000000u})) +
           SolidLookList("overlay", {SolidLook{0xFFD03030u}, SolidLook{0xFF30A040u}}) +
           SolidLookList("barLook", {SolidLook{0xFF101010u}});
}

class BoardPageTest : public ViewTest
{
protected:
    explicit BoardPageTest(bool withLibrary = true)
        : mModel(std::make_unique<ModelRoad>(withLibrary))
    {
        Register<QZ::LMainControl>("TestApp.MainControl");
        Register<BoardDeviceView>("Test.BoardDeviceView");
        Register<QZ::LManualVerificationTestPanel>("TestApp.ManualVerificationTest");
        Register<QZ::LFixedTestStatusMultiLookLabel<QZ::GenericTestStatusLabelTag>>("TestApp.MultiStateLabel.TestLabel");
    }

    // Reads the skin of the main control with the page below its device view and shows it.
    // False when the skin did not parse or no main control was made.
    bool ShowPage(const SkinControl& page)
    {
        const SkinControl main = Skin("TestApp.MainControl", "mainControl", 0, 0, 480, 320,
                                      {Skin("Test.BoardDeviceView", "viewDevice", 0, 0, 480, 320, {page}).Looks("deviceLook")})
                                     .Looks("mainLook");
        if (!ReadSkin(std::vector<SkinControl>{main}, BoardPageResources()))
            return false;
        mMain = Show<QZ::LMainControl>("mainControl");
        return static_cast<bool>(mMain);
    }

    // Types the text into the focused control, one character at a time, each `stepMs` apart.
    void Type(const std::string& text, std::uint32_t stepMs = 0)
    {
        for (char c : text)
        {
            mRoot->DeliverKey(QZ::RCPtr<QZ::LKeyParam>(
                new QZ::LKeyParam(QZ::KeyCode(static_cast<std::uint16_t>(static_cast<unsigned char>(c)), 0), 1)));
            if (stepMs != 0)
                Tick(stepMs);
        }
    }
    // Starts the millisecond counters at `now`.
    void StartClockAt(std::uint32_t now)
    {
        mApp->SetMilliseconds(now);
        mRootApp.mNow = now;
    }
    // Ticks `count` times `stepMs` apart, letting the model's values come back after each.
    void Run(int count, std::uint32_t stepMs)
    {
        for (int i = 0; i < count; ++i)
        {
            Tick(stepMs);
            mModel->Settle();
        }
    }
    std::int32_t ModelResult(std::int32_t id) { return mModel->Value(id).GetInt8(); }

    std::unique_ptr<ModelRoad> mModel;
    QZ::RCPtr<QZ::LMainControl> mMain;
};

} // namespace QZTest
