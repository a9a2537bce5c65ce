/*
 * Tests the version-info bindings that the factory creates: twelve objects in a fixed order, each
 * giving a label name and filling a text while returning a result code. The fixture starts a MIDI
 * unit with processors only and resolves its ports. mBoard supplies simulated device files and
 * scripted command output. Values() runs every binding once so a test can check its text and
 * result by label. Other tests call the device-software and MIDI hardware-revision lookups
 * directly, and TearDown restores the default settings that a test may have changed.
 */
#include "Panel/Engine/TestAppCommon/VersionInfoBinding.h"

#include "MidiTestSupport.h"

#include "../VK20Common/Platform/BoardFixture.h"
#include "AssertionRecorder.h"

#include <map>
#include <string>

namespace {

using QZ::RCPtr;
using QZ::String;

// The texts and results of the bindings by label name.
std::map<std::string, std::pair<std::string, int>> Values()
{
    std::map<std::string, std::pair<std::string, int>> values;
    const QZ::RCPtrArray<QZ::LIVersionInfoBinding> bindings = QZ::GetVersionInfoBindingFactory().CreateBindings();
    for (std::uint32_t i = 0; i < bindings.GetCount(); ++i) {
        // The text is seeded so that a binding which never writes to it shows "unchanged" in the
        // map, not an empty string.
        String text("unchanged");
        const int result = bindings[i]->GetValueText(text);
        // The key is the label name, so two bindings with the same label would leave only the
        // later one in the map.
        values[bindings[i]->GetLabelName().GetCString()] = {text.GetCString(), result};
    }
    return values;
}

// Builds an 18-byte USB device descriptor: byte 0 is its length and byte 1 is type 1 (device).
// Vendor, product and release are stored little-endian at offsets 8, 10 and 12, so release 0x0123
// puts 0x23 at byte 12 and 0x01 at byte 13.
std::string UsbDescriptor(std::uint16_t vendor, std::uint16_t product, std::uint16_t release)
{
    std::string d(18, '\0');
    d[0] = 18;
    d[1] = 1;
    const std::uint16_t fields[] = {vendor, product, release};
    for (int i = 0; i < 3; ++i) {
        d[8 + 2 * i] = static_cast<char>(fields[i] & 0xFF);
        d[9 + 2 * i] = static_cast<char>(fields[i] >> 8);
    }
    return d;
}

class VersionInfoBindingTest : public QZTest::MidiUnitFixture
{
protected:
    void SetUp() override
    {
        StartUnit(QZTest::ProcessorsOnly());
        // A negative count means the unit's required MIDI ports were not found, and no test here
        // can run without them.
        ASSERT_GE(mManager->ResolveRequiredPorts(), 0);
    }
    void TearDown() override
    {
        // Settings are global, so a test that changed them would affect later tests unless they
        // are reset before the base fixture tears down.
        QZ::SetVersionInfoSettings(QZ::VersionInfoSettings::Defaults());
        MidiUnitFixture::TearDown();
    }

    QZTest::BoardFixture mBoard;
};

TEST_F(VersionInfoBindingTest, TheTwelveBindingsInTheirOrder)
{
    const auto first = QZ::GetVersionInfoBindingFactory().CreateBindings();
    const auto second = QZ::GetVersionInfoBindingFactory().CreateBindings();
    const char* const names[] = {"socVariantLabel", "wifiBluetoothModuleLabel", "displayPartNumberLabel",
        "touchPanelFirmwareVersionLabel", "linuxKernelVersionLabel", "vk20BoardHardwareRevisionLabel",
        "controlSurfaceHardwareRevisionLabel", "controlSurfaceFirmwareVersionLabel",
        "leftWheelDisplayFirmwareVersionLabel", "rightWheelDisplayFirmwareVersionLabel", "deviceSoftwareVersionLabel",
        "testAppVersionLabel"};
    ASSERT_EQ(first.GetCount(), 12u);
    ASSERT_EQ(second.GetCount(), 12u);
    for (std::uint32_t i = 0; i < 12; ++i) {
        // Pointer equality means the factory hands out the same twelve instances on every call,
        // not new ones.
        EXPECT_EQ(first[i].Get(), second[i].Get()) << i;
        EXPECT_STREQ(first[i]->GetLabelName().GetCString(), names[i]);
    }

    QZTest::AssertionRecorder assertions;
    // A binding with an empty function must not crash: it returns 0, writes "ERROR" and fires an
    // assertion at the source's no-function line.
    const QZ::LVersionInfoBinding<QZ::BindToFunction> empty(String("emptyLabel"), QZ::BindToFunction());
    String text;
    EXPECT_EQ(empty.GetValueText(text), 0);
    EXPECT_STREQ(text.GetCString(), "ERROR");
    EXPECT_TRUE(assertions.Fired(QZ::VersionInfoBindingSource::kPath, QZ::VersionInfoBindingSource::kLineNoFunction));
}

TEST_F(VersionInfoBindingTest, ValuesOnTheSimulatedBoardAndUnit)
{
    const QZ::VersionInfoSettings settings = QZ::VersionInfoSettings::Defaults();
    // Release 0x0123 is shown as "01.23 (0123)". No descriptor is written for the left wheel
    // display, so that one reads "UNKNOWN" with result 0.
    mBoard.Write("/dev/bus/usb/001/004", UsbDescriptor(settings.usbVendorID, settings.controlSurfaceProductID, 0x0123));
    mBoard.Write("/dev/bus/usb/002/002", UsbDescriptor(settings.usbVendorID, settings.rightWheelDisplayProductID, 0x0210));
    // The device-software version is the trimmed output of "XQ36 -v" in the configured directory.
    mBoard.commands.ExpectOutput(std::string(settings.deviceSoftwareDirectory.GetCString()) + "/XQ36 -v", "4.5.6\n");

    auto values = Values();
    EXPECT_EQ(values["controlSurfaceHardwareRevisionLabel"], std::make_pair(std::string("3"), 1));
    EXPECT_EQ(values["controlSurfaceFirmwareVersionLabel"], std::make_pair(std::string("01.23 (0123)"), 1));
    EXPECT_EQ(values["leftWheelDisplayFirmwareVersionLabel"], std::make_pair(std::string("UNKNOWN"), 0));
    EXPECT_EQ(values["rightWheelDisplayFirmwareVersionLabel"], std::make_pair(std::string("02.10 (0210)"), 1));
    EXPECT_EQ(values["deviceSoftwareVersionLabel"], std::make_pair(std::string("4.5.6"), 1));
    EXPECT_EQ(values["testAppVersionLabel"], std::make_pair(std::string("1.0.24"), 1));
    // Commands the board does not know end with the shell's "not found".
    EXPECT_EQ(values["linuxKernelVersionLabel"], std::make_pair(std::string("UNKNOWN"), 0));
}

TEST_F(VersionInfoBindingTest, DeviceSoftwareMissingOrItsFolderUnsafe)
{
    QZ::VersionInfoSettings settings = QZ::VersionInfoSettings::Defaults();
    String text;
    // No output is scripted for this command, so the shell's exit status 127 makes the lookup fail
    // with "UNKNOWN".
    EXPECT_EQ(QZ::GetDeviceSoftwareVersion(text), 0) << "status 127";
    EXPECT_STREQ(text.GetCString(), "UNKNOWN");
    // A directory containing a shell separator is refused before any command is built, which the
    // unchanged call count below proves.
    settings.deviceSoftwareDirectory = "/opt/xq36; reboot";
    QZ::SetVersionInfoSettings(settings);
    const std::size_t calls = mBoard.commands.Calls().size();
    EXPECT_EQ(QZ::GetDeviceSoftwareVersion(text), 0);
    EXPECT_STREQ(text.GetCString(), "UNKNOWN");
    EXPECT_EQ(mBoard.commands.Calls().size(), calls) << "nothing reaches the shell";
}

TEST_F(VersionInfoBindingTest, HardwareRevisionFromTheIdentityReply)
{
    String text("kept");
    // Per the message below, a jog-wheel display sends no revision, so the call succeeds with
    // "N/A" and does not wait for a reply.
    EXPECT_EQ(QZ::GetMidiHardwareRevision(1, 1, 1000, text), 1);
    EXPECT_STREQ(text.GetCString(), "N/A") << "a jog-wheel display sends no revision";

    // With the control surface silent, no identity reply arrives: the call returns 0 and leaves
    // the caller's text as it was.
    Midi().SetSilent(QZSim::kControlSurfaceName, true);
    text = "kept";
    EXPECT_EQ(QZ::GetMidiHardwareRevision(0, 1, 100, text), 0);
    EXPECT_STREQ(text.GetCString(), "kept");

    // Without a MIDI manager, the lookup fails the same way and still leaves the text untouched.
    QZ::ApplicationAccess::SetMidiManager(RCPtr<QZ::LMidiManager>());
    EXPECT_EQ(QZ::GetMidiHardwareRevision(0, 1, 100, text), 0);
    EXPECT_STREQ(text.GetCString(), "kept");
}

} // namespace
