/*
 * Drives the USB gadget through three fixed shell scripts run by detail::ExecuteScript.
 * EnableUAC2Gadget fills kEnableScript's placeholders in order (function base name, ids, quoted
 * manufacturer and product, rate, playback mask, capture mask, sample size) and reports success
 * only on status 0. DisableUAC2Gadget takes the same configfs tree apart in reverse and ignores
 * the result. SetUSBInterruptThreadPriorities raises the controller's interrupt threads.
 */
#include "Panel/Engine/VK20Common/Platform/VK20USBGadget.h"

#include "Panel/Engine/VK20Common/Platform/ShellText.h"
#include "Panel/Engine/VK20Common/Platform/VK20Device.h"
#include "QZFramework/ObjectBase/DebugTracer.h"

namespace QZ {
namespace VK20 {
namespace {

// The scripts keep the indentation they are written with; "sh -v" does not mind it. The
// manufacturer and product placeholders receive shell-quoted words.
constexpr const char* kEnableScript = R"script(
		#!/bin/sh

		GADGET_BASE_NAME=%s
		GADGET_MODULE_NAME=usb_f_$GADGET_BASE_NAME
		GADGET_FUNC_NAME=$GADGET_BASE_NAME.otg0

		VID=%d
		PID=%d
		MANUFACTURER=%s
		PRODUCT=%s
		SRATE=%d
		PCHANNELMASK=%d
		CCHANNELMASK=%d
		SSIZE=%d

		modprobe configfs &&
		modprobe libcomposite &&
		modprobe $GADGET_MODULE_NAME &&
		sleep 1 &&
		(
		cd /sys/kernel/config &&
		mkdir -p usb_gadget/g1 &&
		cd usb_gadget/g1 &&
		echo $VID > idVendor &&
		echo $PID > idProduct &&
		mkdir -p strings/0x409 &&
		echo 00000000        > strings/0x409/serialnumber &&
		echo "$MANUFACTURER" > strings/0x409/manufacturer &&
		echo "$PRODUCT"      > strings/0x409/product &&
		mkdir -p configs/c.1 &&
		(
		cd configs/c.1 &&
		mkdir -p strings/0x409 &&
		echo "Configuration" > strings/0x409/configuration
		) &&
		mkdir functions/$GADGET_FUNC_NAME
		echo $SRATE        > functions/$GADGET_FUNC_NAME/p_srate  &&
		echo $SRATE        > functions/$GADGET_FUNC_NAME/c_srate  &&
		echo $PCHANNELMASK > functions/$GADGET_FUNC_NAME/p_chmask &&
		echo $CCHANNELMASK > functions/$GADGET_FUNC_NAME/c_chmask &&
		echo $SSIZE        > functions/$GADGET_FUNC_NAME/p_ssize  &&
		echo $SSIZE        > functions/$GADGET_FUNC_NAME/c_ssize  &&
		ln -s functions/$GADGET_FUNC_NAME configs/c.1   &&
		echo ff580000.usb > UDC &&
		sleep 1
		)
		)script";

// Gets the function name back from the link in c.1, so whichever base name was chosen when
// enabling is removed. The UDC is unbound first, and the link is removed before c.1 and before the
// function directory it points to.
constexpr const char* kDisableScript = R"script(
		#!/bin/sh

		GADGET_FUNC_NAME=`ls /sys/kernel/config/usb_gadget/g1/configs/c.1/ | grep .otg`

		cd /sys/kernel/config/usb_gadget/g1 &&
		echo "" > UDC
		rmdir /sys/kernel/config/usb_gadget/g1/strings/0x409
		rm    /sys/kernel/config/usb_gadget/g1/configs/c.1/$GADGET_FUNC_NAME
		rmdir /sys/kernel/config/usb_gadget/g1/configs/c.1/strings/0x409
		rmdir /sys/kernel/config/usb_gadget/g1/configs/c.1
		rmdir /sys/kernel/config/usb_gadget/g1/functions/$GADGET_FUNC_NAME
		rmdir /sys/kernel/config/usb_gadget/g1
		sleep 1
		)script";

constexpr const char* kPriorityScript = R"script(
		#!/bin/sh
		pids=""
		pids="$pids `ps -C irq/42-ff580000 -o pid=`"
		pids="$pids `ps -C irq/42-dwc2_hso -o pid=`"
		pids="$pids `ps -C irq/28-ffb20000 -o pid=`"
		for pid in $pids
		do
		chrt -f -p 99 $pid
		done
		)script";

// Sets the low count bits: 2 channels give 3 and 8 give 255; 32 or more give -1, all bits set,
// which also avoids an undefined 32-bit shift.
int ChannelMask(unsigned count) { return count >= 32 ? -1 : static_cast<int>((1u << count) - 1u); }

} // namespace

String QuoteForShell(const String& text) { return QuoteShellWord(text.GetCString()).c_str(); }

bool EnableUAC2Gadget(const String& manufacturer, const String& product, int vendorId, int productId,
    int sampleSize, unsigned captureChannels, unsigned playbackChannels, int sampleRate, bool useBoardFunctionDriver)
{
    // This choice selects both the kernel module usb_f_<name> and the function directory
    // <name>.otg0.
    const char* baseName = useBoardFunctionDriver ? "uac2_vk20" : "uac2";
    // Playback is passed before capture to match PCHANNELMASK and CCHANNELMASK in the script.
    String script = String::Format(kEnableScript, baseName, vendorId, productId,
        QuoteForShell(manufacturer).GetCString(), QuoteForShell(product).GetCString(), sampleRate,
        ChannelMask(playbackChannels), ChannelMask(captureChannels), sampleSize);
    gDebugTracer.TraceLine(-1, "Enabling UAC2 gadget");
    return detail::ExecuteScript(script) == 0;
}

void DisableUAC2Gadget()
{
    gDebugTracer.TraceLine(-1, "Disabling UAC2 gadget");
    detail::ExecuteScript(kDisableScript);
}

bool SetUSBInterruptThreadPriorities()
{
    gDebugTracer.TraceLine(-1, "Setting realtime priority for DWC2 OTG controller interrupt threads");
    return detail::ExecuteScript(kPriorityScript) == 0;
}

} // namespace VK20
} // namespace QZ
