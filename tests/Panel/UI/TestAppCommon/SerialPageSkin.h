#pragma once
// The skin of the serial-number page for its tests and the pages' whole-tree test: the five
// children with their skin texts (the status labels' "LABEL" keeps a literal "%" to show that it is
// filled literally). Looks from BoardPageResources.

#include "../VK20Common/BoardPageFixture.h"

#include <string>

namespace QZTest {

constexpr const char* kSerialNotReady = "Finish the other tests first";
constexpr const char* kSerialReady = "Scan the serial number";

inline SkinControl SerialPageSkin(const std::string& name = "serialTest")
{
    return Skin("TestApp.System.SerialTestView", name, 10, 10, 460, 300,
                {PlainLabel("instructionsLabel", 10, 10, 440)
                     .Text("LABEL", kSerialNotReady)
                     .Text("LABEL_READY_FOR_SERIAL_SCAN", kSerialReady),
                 Skin("Framework.TextBox", "serialNumberInputTextBox", 10, 44, 260, 28).Looks("input"),
                 Button("programmSerialButton", 290, 42, 120, "Program"),
                 StatusLabel("midiDeviceSerialTestStatusLabel", 10, 90, 420, "Control surface %s (100%)")
                     .Text("LABEL_NA", "Control surface: none"),
                 StatusLabel("bootloaderSerialTestStatusLabel", 10, 126, 420, "Boot loader %s")
                     .Text("LABEL_NA", "Boot loader: none")})
        .Looks("deviceLook");
}

} // namespace QZTest
