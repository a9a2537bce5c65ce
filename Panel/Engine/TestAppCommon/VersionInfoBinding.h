#pragma once
// The version bindings: which text belongs in which label of the views that show versions (the
// version information panel and the versions test view). Each binding pairs a label's control name
// with a function that produces the text; the one factory holds the twelve bindings of the unit in
// a fixed order and hands out a list of them. A view looks up each binding's label among its
// children, skips the ones it lacks, and shows what GetValueText gives (the panel shows a result of
// 0 in the failed look).
//
// Nothing is cached: every GetValueText runs its source again (a command, a file, a USB scan or a
// MIDI identity inquiry) on the caller's thread and blocks until it ends.
//
// The maker's USB vendor id, the three USB product ids and the device software's folder are
// settings of the installation (VersionInfoSettings); the commands themselves are constants.

#include "QZFramework/ObjectBase/RefCountedObject.h"
#include "QZFramework/Utilities/Storage/RCPtrArray.h"
#include "QZFramework/Utilities/Storage/StringT.h"

#include <cstdint>
#include <functional>

namespace QZ {

namespace VersionInfoBindingSource {
constexpr const char* kPath = "Panel/Engine/TestAppCommon/VersionInfoBinding";
constexpr int kLineNoFunction = 352;
} // namespace VersionInfoBindingSource

class IVersionInfoBinding
{
public:
    virtual StringT<char, unsigned short> GetLabelName() const = 0;
    // Writes the text; nonzero when it produced a value.
    virtual int GetValueText(StringT<char, unsigned short>& text) const = 0;

protected:
    ~IVersionInfoBinding() = default;
};

class LIVersionInfoBinding : public IVersionInfoBinding, public virtual LRefCountedObject
{
};

// The bound function: writes the output text, nonzero when it produced a value. May be empty.
class BindToFunction
{
public:
    using Function = std::function<int(StringT<char, unsigned short>&)>;

    BindToFunction() = default;
    explicit BindToFunction(Function function)
        : mFunction(std::move(function))
    {
    }

protected:
    Function mFunction;
};

template <class Binder> class LVersionInfoBinding;

template <> class LVersionInfoBinding<BindToFunction> : public LIVersionInfoBinding, public BindToFunction
{
public:
    LVersionInfoBinding(const StringT<char, unsigned short>& labelName, const BindToFunction& function)
        : BindToFunction(function)
        , mLabelName(labelName)
    {
    }
    ~LVersionInfoBinding() override = default;

    StringT<char, unsigned short> GetLabelName() const override { return mLabelName; }
    // The function's result; without a function an assertion, "ERROR" and 0.
    int GetValueText(StringT<char, unsigned short>& text) const override;

private:
    StringT<char, unsigned short> mLabelName;
};

class IVersionInfoBingingFactory
{
public:
    virtual RCPtrArray<LIVersionInfoBinding> CreateBindings() const = 0;

protected:
    ~IVersionInfoBingingFactory() = default;
};

class VersionInfoBindingFactory : public IVersionInfoBingingFactory
{
public:
    VersionInfoBindingFactory();
    virtual ~VersionInfoBindingFactory() = default;
    // A list holding the factory's twelve binding objects, in table order.
    RCPtrArray<LIVersionInfoBinding> CreateBindings() const override;

private:
    RCPtrArray<LIVersionInfoBinding> mBindings;
};

// The one factory, built on first use.
VersionInfoBindingFactory& GetVersionInfoBindingFactory();

// Where the version sources are found on this installation.
struct VersionInfoSettings
{
    std::uint16_t usbVendorID;
    std::uint16_t controlSurfaceProductID;
    std::uint16_t leftWheelDisplayProductID;
    std::uint16_t rightWheelDisplayProductID;
    // The folder of the device software's executable "XQ36" (plain path characters only: it is
    // run through the shell).
    StringT<char, unsigned short> deviceSoftwareDirectory;

    static VersionInfoSettings Defaults();
};
// Any thread; the bindings read the settings at each call.
VersionInfoSettings GetVersionInfoSettings();
void SetVersionInfoSettings(const VersionInfoSettings& settings);

// The hardware revision the required MIDI port (functionID, index 0) reports in its identity reply:
// the reply's one additional byte as "%d", "N/A" when it carries none. 1 when the port is known and
// a reply was accepted; otherwise 0 with the text unchanged.
int GetMidiHardwareRevision(std::int32_t functionID, std::uint32_t attempts, std::int32_t timeoutMs,
    StringT<char, unsigned short>& text);

// The bound functions of the rows that are this file's own.
int GetControlSurfaceHardwareRevision(StringT<char, unsigned short>& text);
int GetControlSurfaceFirmwareVersion(StringT<char, unsigned short>& text);
int GetLeftWheelDisplayFirmwareVersion(StringT<char, unsigned short>& text);
int GetRightWheelDisplayFirmwareVersion(StringT<char, unsigned short>& text);
int GetDeviceSoftwareVersion(StringT<char, unsigned short>& text);
int GetTestAppVersion(StringT<char, unsigned short>& text);

} // namespace QZ
