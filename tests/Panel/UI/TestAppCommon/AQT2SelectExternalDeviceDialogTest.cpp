// The choice of the measuring device: OK stores the default or an alternative device through the
// provider before the dialog tells the "application" center; every other close stores nothing.
#include "Panel/UI/TestAppCommon/AQT2SelectExternalDeviceDialog.h"

#include "AQT2PageFixture.h"
#include "AssertionRecorder.h"
#include "QZFramework/Controls/ComboBox.h"
#include "QZFramework/Notification/NotificationClient.h"

#include <gtest/gtest.h>

namespace {

using QZ::RCPtr;
using QZ::AQT2::LAudioQualityTestSelectExternalDeviceDialog;
using QZ::AQT2::LSelectExternalDeviceDialogClosedNotification;

constexpr std::int32_t kNone = -2;

// The stored device choice; kNone when none is stored.
std::int32_t Stored()
{
    auto& provider = QZ::AQT2::ConfigurationProvider::GetInstance();
    return provider.HasAlternativeConfigurationIndex() ? provider.ReadAlternativeConfigurationIndex() : kNone;
}

// Records the closes the dialog announces on the "application" center.
class ClosedRecorder : public QZ::LNotificationClient
{
public:
    ClosedRecorder()
    {
        RegisterForNotification(QZ::RCPtr<QZ::LNotificationDistributor>(QZTest::ModelRoad::Center().Get()),
                                QZ::NID_SELECT_EXTERNAL_DEVICE_DIALOG_CLOSED);
    }
    QZ::NotificationHandlerResultCode ReceiveNotification(const RCPtr<QZ::LNotificationDistributor>&,
                                                          const QZ::ConstRCPtr<QZ::LNotification>& notification) override
    {
        const auto* payload =
            dynamic_cast<const LSelectExternalDeviceDialogClosedNotification*>(notification->GetPayload().Get());
        mCloses.push_back(payload != nullptr ? std::make_pair(payload->mResult, payload->mSelectedIndex)
                                             : std::make_pair(-100, -100));
        // What the listener finds stored when it hears of the close.
        mStoredWhenHeard.push_back(Stored());
        return 0;
    }
    std::vector<std::pair<std::int32_t, std::int32_t>> mCloses;
    std::vector<std::int32_t> mStoredWhenHeard;
};

class DeviceDialog : public QZTest::ViewTest
{
protected:
    DeviceDialog()
        : ViewTest(400, 160)
    {
        Register<LAudioQualityTestSelectExternalDeviceDialog>("Test.DeviceDialog");
        mSkinRead = ReadSkin({QZTest::DeviceDialogSkin()}, QZTest::AudioQualityResources());
    }
    bool mSkinRead = false;
};

TEST_F(DeviceDialog, OKStoresTheChoiceBeforeTheCloseIsAnnouncedOtherClosesStoreNothing)
{
    ASSERT_TRUE(mSkinRead) << SkinError();
    struct Case
    {
        int alternatives;
        int selected;
        const char* button;
        std::int32_t result;
        std::int32_t stored; // the stored "Alternative Device Configuration Index" (kNone: none)
        bool asserts;
    };
    const Case cases[] = {
        {2, 2, "buttonOK", 1, 1, false},         // alternative device 1
        {2, 1, "buttonOK", 1, 0, false},         // alternative device 0
        {2, 0, "buttonOK", 1, -1, false},        // the default device
        {2, 1, "buttonCancel", 2, kNone, false}, // nothing stored
        {0, 0, "buttonOK", 1, -1, false},        // no alternatives: the default is the one choice
        {0, 1, "buttonOK", 1, kNone, true},      // past the alternatives: asserted, nothing stored
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.alternatives) + " alternatives, item " + std::to_string(c.selected) + ", " +
                     c.button);
        QZTest::FixtureDir dir;
        QZTest::ProviderScope scope(dir);
        QZ::AQT2::ConfigurationProvider::ResetInstance(QZTest::TestDeviceTable(0, c.alternatives));
        RCPtr<ClosedRecorder> recorder(new ClosedRecorder());
        RCPtr<LAudioQualityTestSelectExternalDeviceDialog> dialog(
            dynamic_cast<LAudioQualityTestSelectExternalDeviceDialog*>(Create("deviceDialog").Get()));
        ASSERT_TRUE(dialog);
        auto* combo = dynamic_cast<QZ::LComboBox*>(dialog->FindChildByName(QZ::String("deviceSelectionComboBox")).Get());
        ASSERT_NE(nullptr, combo);
        // Whoever shows the dialog fills the device names in index order.
        for (const char* name : {"Default interface", "Interface B", "Interface C"})
            combo->AddItem(QZ::String(name));
        combo->SetSelectedIndex(c.selected);
        QZTest::AssertionRecorder asserts;
        QZTest::ModalWindow window(*this, 400, 160);
        window.mScript = [&](QZTest::ModalWindow& w) {
            mPictures.emplace_back("dialog", w.Draw());
            w.Click(c.button);
        };
        EXPECT_EQ(c.result, dialog->ShowModal());
        EXPECT_EQ(c.stored, Stored());
        EXPECT_EQ(c.asserts,
                  asserts.Fired(QZ::AQT2::SelectExternalDeviceDialogTexts::kSourcePath,
                                QZ::AQT2::SelectExternalDeviceDialogTexts::kLineIndexOutOfRange));
        EXPECT_TRUE(recorder->mCloses.empty()) << "posted, not delivered at once";
        QZTest::ModelRoad::Drain();
        ASSERT_EQ(1u, recorder->mCloses.size());
        EXPECT_EQ(std::make_pair(c.result, static_cast<std::int32_t>(c.selected)), recorder->mCloses[0]);
        EXPECT_EQ(c.stored, recorder->mStoredWhenHeard[0]);
        recorder->UnregisterAll();
    }
}

} // namespace
