#pragma once
// What the device view (DeviceView.h) sets on pages it does not own. The device view finds these
// pages by name through the parameter model's group interfaces and reaches them only through the
// small interfaces below, so a page that is missing, or a plain panel in its place, is skipped:
//
//   IMidiInputMonitor          the MIDI monitor panel of each control-surface test group: listens
//                              to the control surface's MIDI input while shown, keeps 16 rows;
//   IMovementThresholdLabel    the platter test labels: the travel that counts as a movement;
//   ISerialScanReadiness       the serial-number test: ready for the scan once the unit passed.
//
// Message thread only.

#include "QZFramework/Utilities/Storage/StringT.h"

#include <cstdint>

namespace QZ {

class IMidiInputMonitor
{
public:
    virtual ~IMidiInputMonitor() = default;
    virtual void SetMidiInputDeviceName(const StringT<char, unsigned short>& name) = 0;
    virtual void SetAutoSetListeningOnVisibilityChange(bool automatic) = 0;
    virtual void SetMaxNumOfMessages(std::int32_t count) = 0;
};

class IMovementThresholdLabel
{
public:
    virtual ~IMovementThresholdLabel() = default;
    virtual void SetMovementThreshold(std::int32_t threshold) = 0;
};

class ISerialScanReadiness
{
public:
    virtual ~ISerialScanReadiness() = default;
    virtual void SetReadyForSerialScan(bool ready) = 0;
};

} // namespace QZ
