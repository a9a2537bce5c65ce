#pragma once
// QZ::LMACTestView: the system-tests page on which the operator programs the unit's Ethernet MAC
// address ("TestApp.System.MACTestView", CreateControlT<QZ::LMACTestView>). The address is typed as
// twelve hexadecimal digits; 300 ms after the last change of the text the page writes it into the
// boot-loader environment and onto the interface, reads the boot-loader copy back and records
// passed when that copy is the entered address, failed otherwise. Two labels show the interface's
// address and the stored one (whose look shows the verdict).
//
// The page is the MAC test module of the parameter model: its one parameter is the result, written
// through the main control and shown when the model hands it back (SetParamValue).
//
// Only the six decoded bytes reach the board services, which format them themselves: the typed
// text never reaches a tool. An address that cannot be a unit's own (all zero, or a group address)
// is ignored like any invalid entry. Message thread only; a programming run blocks it while the
// tools run.

#include "DeviceControl/GeneratedCode/Engine/Inc/ModuleInterfaces.h"
#include "Panel/UI/TestAppCommon/TestModuleView.h"
#include "QZFramework/Utilities/Storage/QZArray.h"

#include <cstdint>

namespace QZ {

class LLabel;
class LTextBox;
class LTestStatusMultiLookLabel;

namespace MACTestViewTexts {
constexpr const char* kSourcePath = "Panel/UI/VK20Common/MACTestView";
constexpr int kLineNoHandlerTable = 28;
constexpr int kLineNoInstructions = 31;
constexpr int kLineNoInput = 34;
constexpr int kLineRegisterInput = 35;
constexpr int kLineNoCurrentLabel = 38;
constexpr int kLineNoPermanentLabel = 41;
constexpr int kLineNoEngine = 54;        // GetTestResult without a root-module engine
constexpr int kLineNoMainControl = 60;   // a result with no main control to write it through
constexpr const char* kInstructionsLabel = "instructionsLabel";
constexpr const char* kInputTextBox = "ethernetMACInputTextBox";
constexpr const char* kCurrentLabel = "ethernetCurrentMACLabel";
constexpr const char* kPermanentLabel = "ethernetPermanentMACLabel";
constexpr const char* kUnknownAddress = "UNKNOWN";
constexpr const char* kTraceStarting = "Starting MAC address setting";
constexpr const char* kTraceReturn = "LMACTestView::OnUnhandledChildKey handling %s";
constexpr std::uint32_t kSettleMilliseconds = 300;
constexpr std::uint32_t kReturnVirtualKey = 0x0D; // Return, matched without modifier
} // namespace MACTestViewTexts

QZ_TEST_MODULE_CONTROLS_BEGIN
class LMACTestView : public LTestModuleView, public IMACTest
{
public:
    LMACTestView(LControl* parent, const String& name);
    ~LMACTestView() override;

    // Shows both addresses again when the page becomes visible.
    void OnConditionsChanged(const RCPtr<LConditionsParam>& conditions) override;
    // Return typed in the page is consumed (and traced); other keys go on to the parent.
    QZRESULT OnUnhandledChildKey(const RCPtr<LKeyParam>& key) override;
    // Programs the entry once it has settled for 300 ms (see the header comment).
    void ProcessIdle() override;
    // The test view's Initialize, the handler table, the four children and the text binding;
    // a missing child or a refused binding throws.
    QZRESULT Initialize() override;
    QZ_NOTIFICATION_CHAIN_LEVEL(QZ::LMACTestView, QZ::LTestModuleView, mCreated)

    // The result as the model holds it; 5 (asserted) without a root-module engine.
    TestResult GetTestResult() override;
    // Empties and (when shown) focuses the input and shows the addresses; the result is kept.
    void ResetTest() override;

    // Stores the module's place and seeds the result: passed when the boot-loader address is read,
    // not all zero and the same as the interface's, else untested.
    void Init(LParameterizedModule* upstream, std::int32_t firstParamID, std::int32_t instance) override;
    // The result handed back by the model: the stored-address label's look follows it. 0.
    std::int32_t SetParamValue(const ParamDescriptor& descriptor, const Variant& value, bool fromDevice) override;

    // A change of the input's text: (re)starts the 300 ms wait. 1.
    NotificationHandlerResultCode OnMACTextChanged(const RCPtr<LNotificationDistributor>& from,
                                                   const ConstRCPtr<LNotification>& notification);
    void UpdateMACLabels();
    // One label: the address of the store (0 interface, 1 boot loader), or "UNKNOWN".
    void UpdateMACLabel(int store, LControl* label);

    // The six bytes of an entry of exactly twelve hexadecimal digits that may be a unit's address;
    // false for anything else.
    static bool DecodeEntry(const String& text, Array<unsigned char>& address);

private:
    void WriteTestResult(std::int8_t result);

    RCPtr<LNotificationHandler<LMACTestView>> mNotificationHandlerRCPtr;
    RCPtr<LLabel> mInstructionsLabelRCPtr;
    RCPtr<LTextBox> mInputRCPtr;
    RCPtr<LTestStatusMultiLookLabel> mCurrentLabelRCPtr;
    RCPtr<LTestStatusMultiLookLabel> mPermanentLabelRCPtr;
    String mInterfaceName;
    std::uint32_t mLastEditTime = 0;
    bool mIdlePending = false;
};
QZ_TEST_MODULE_CONTROLS_END

extern template void CreateControlT<LMACTestView>(RCPtr<IControl>&, IControl*, const RCPtr<LControlDescriptor>&);

} // namespace QZ
