#pragma once
// The USB Audio Class 2 gadget (the unit as a sound card of a host computer, used by the
// multi-device routing view) and the real-time priorities of the USB interrupt threads. Each runs
// a fixed shell script on the caller's thread.

#include "QZFramework/Utilities/Storage/StringT.h"

namespace QZ {
namespace VK20 {

// Builds gadget "g1" in configfs and binds it to the OTG controller. True when the script's shell
// returned status 0. The manufacturer and product texts are quoted for the shell.
bool EnableUAC2Gadget(const String& manufacturer, const String& product, int vendorId, int productId,
    int sampleSize, unsigned captureChannels, unsigned playbackChannels, int sampleRate, bool useBoardFunctionDriver);
void DisableUAC2Gadget();
// Gives the OTG controller's interrupt threads FIFO priority 99.
bool SetUSBInterruptThreadPriorities();

// A text as one shell word: in single quotes, with each single quote written as '\''.
String QuoteForShell(const String& text);

} // namespace VK20
} // namespace QZ
