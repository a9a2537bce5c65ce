#pragma once
// A window with the main control at its root, the device view below it and the views of a test
// below that, over the parameter model of ModelRoad.h: the fixture of the tests that follow a value
// from a view through the model and back.
//
//   mainControl (TestApp.MainControl)
//     viewDevice (Test.DeviceView)
//       versionTest (Test.VersionView: a test view that is the version module; its verdict panel is
//                    bound at its own id)
//         manualVerificationTest (TestApp.ManualVerificationTest) with passButton and failButton
//       ioTests (Test.RecordingIO: records the values it is given; a hook may answer each one)

#include "Panel/UI/DriverCommon/MainControl.h"
#include "Panel/UI/TestAppCommon/ManualVerificationTestPanel.h"
#include "Panel/UI/TestAppCommon/TestModuleView.h"
#include "Panel/UI/TestAppCommon/VersionsTestView.h"
#include "QZFramework/Controls/Button.h"

#include "ModelRoad.h"
#include "ViewTest.h"

#include <functional>
#include <memory>
#include <vector>

namespace QZTest {

// The version module as a plain test view: its one child module is the verdict panel.
QZ_TEST_MODULE_CONTROLS_BEGIN
class TestVersionView : public QZ::LTestModuleView, public IVersionTest
{
public:
    using QZ::LTestModuleView::LTestModuleView;
    QZ::RCPtr<IManualVerificationTest> GetManualVerificationTest() override
    {
        return QZ::FindManualVerificationTest(this, QZ::String("manualVerificationTest"));
    }
};
QZ_TEST_MODULE_CONTROLS_END

// The IO module as a recorder of what the main control hands it.
class RecordingIO : public QZ::LPanel, public IIOTests
{
public:
    using QZ::LPanel::LPanel;
    struct Received
    {
        QZ::ParamDescriptor descriptor;
        QZ::Variant value;
    };
    std::int32_t SetParamValue(const QZ::ParamDescriptor& descriptor, const QZ::Variant& value, bool) override
    {
        mReceived.push_back({descriptor, value});
        if (mOnValue)
            mOnValue(descriptor, value);
        return mAnswer;
    }

    std::vector<Received> mReceived;
    std::function<void(const QZ::ParamDescriptor&, const QZ::Variant&)> mOnValue;
    std::int32_t mAnswer = 0;
};

constexpr std::int32_t kIOFirstID = 131;       // the IO group's first id below the device module
constexpr std::int32_t kVersionFirstID = 178;  // the version module's one parameter

inline SkinControl VerdictPanelSkin(const std::string& name, int x, int y)
{
    return Skin("TestApp.ManualVerificationTest", name, x, y, 200, 60,
                {Skin("Framework.Button", "passButton", 10, 10, 80, 40).Looks("pass").Text("LABEL", "PASS"),
                 Skin("Framework.Button", "failButton", 110, 10, 80, 40).Looks("fail").Text("LABEL", "FAIL")})
        .Looks("verdictPanel");
}

inline std::string ValueRoadResources()
{
    return SolidLookList("mainLook", {SolidLook{0xFF101018u}}) + SolidLookList("deviceLook", {SolidLook{0xFF202030u}}) +
           SolidLookList("verdictPanel", {SolidLook{0xFF303848u}}) +
           SolidLookList("versionLabel", {SolidLook{0xFF202838u, 0, 3, 0xFFE0E0E0u}}) +
           SolidLookList("pass", std::vector<SolidLook>(14, SolidLook{0xFF30A040u, 0, 3, 0xFFFFFFFFu})) +
           SolidLookList("fail", std::vector<SolidLook>(14, SolidLook{0xFFD03030u, 0, 3, 0xFFFFFFFFu}));
}

class ValueRoadTest : public ViewTest
{
protected:
    // realVersionView: the versions page itself at "versionTest" (else TestVersionView).
    explicit ValueRoadTest(bool withLibrary = true, bool realVersionView = false)
        : mModel(std::make_unique<ModelRoad>(withLibrary))
    {
        Register<QZ::LMainControl>("TestApp.MainControl");
        Register<TestDeviceView>("Test.DeviceView");
        if (realVersionView)
            Register<QZ::LVersionsTestView>("Test.VersionView");
        Register<TestVersionView>("Test.VersionView");
        Register<RecordingIO>("Test.RecordingIO");
        Register<QZ::LManualVerificationTestPanel>("TestApp.ManualVerificationTest");
    }

    // The skin's trees: "mainControl" as above; "loosePanel", a verdict panel with no main control.
    static std::vector<SkinControl> Trees(bool withDeviceView = true, std::vector<SkinControl> versionLabels = {})
    {
        versionLabels.push_back(VerdictPanelSkin("manualVerificationTest", 10, 10));
        SkinControl device =
            Skin("Test.DeviceView", "viewDevice", 0, 0, 480, 320,
                 {Skin("Test.VersionView", "versionTest", 10, 10, 460, 180, versionLabels).Looks("deviceLook"),
                  Skin("Test.RecordingIO", "ioTests", 10, 270, 100, 40)})
                .Looks("deviceLook");
        SkinControl main = Skin("TestApp.MainControl", "mainControl", 0, 0, 480, 320).Looks("mainLook");
        if (withDeviceView)
            main.Add(device);
        return {main, VerdictPanelSkin("loosePanel", 0, 0)};
    }

    // Shows the main control's tree; false when the skin did not parse or the tree was not made.
    bool ShowMain(bool withDeviceView = true, std::vector<SkinControl> versionLabels = {})
    {
        if (!ReadSkin(Trees(withDeviceView, std::move(versionLabels)), ValueRoadResources()))
            return false;
        mMain = Show<QZ::LMainControl>("mainControl");
        mPanel = Find<QZ::LManualVerificationTestPanel>("viewDevice/versionTest/manualVerificationTest");
        mVersion = Find<QZ::LTestModuleView>("viewDevice/versionTest");
        mIO = Find<RecordingIO>("viewDevice/ioTests");
        return static_cast<bool>(mMain);
    }

    std::unique_ptr<ModelRoad> mModel;
    QZ::RCPtr<QZ::LMainControl> mMain;
    QZ::RCPtr<QZ::LManualVerificationTestPanel> mPanel;
    QZ::RCPtr<QZ::LTestModuleView> mVersion;
    QZ::RCPtr<RecordingIO> mIO;
};

} // namespace QZTest
