#pragma once
// The Bluetooth test: powers the controller through the Bluetooth service, starts discovery, looks
// at the service's device list for up to ten seconds, logs every named device and passes when at
// least one was found.
//
// The service belongs to the application object, which makes it at start-up; the test takes it
// through a provider that the application installs (tests install their own).

#include "Panel/Engine/TestAppCommon/ThreadedTest.h"
#include "Panel/Engine/VK20Common/ExternalCommandExecuter.h"
#include "Panel/Engine/VK20Common/Platform/VK20Bluetooth.h"

#include <functional>

namespace QZ {
namespace VK20 {

using BluetoothProvider = std::function<RCPtr<LIBluetooth>()>;
// Installs the provider of the application's Bluetooth service (an empty one removes it).
void SetBluetoothProvider(BluetoothProvider provider);
// The application's Bluetooth service; null when none is provided.
RCPtr<LIBluetooth> GetApplicationBluetooth();

// "hciconfig hci0 up": the command the application runs at start-up; the test only holds it so
// that its output would reach the test log and an abort wakes it.
class LBluetoothInterfaceUpCommand : public LGenericExternalCommand
{
public:
    LBluetoothInterfaceUpCommand()
        : LGenericExternalCommand("hciconfig hci0 up", "\n")
    {
    }
};

class LBluetoothTest2 : public LThreadedTest, public ExternalCommandExecuter<LBluetoothTest2>
{
public:
    LBluetoothTest2();
    ~LBluetoothTest2() override;

    bool Abort() override;
    std::int32_t RunTest() override;

private:
    RCPtr<LBluetoothInterfaceUpCommand> mInterfaceUpCommand;
};

} // namespace VK20
} // namespace QZ
