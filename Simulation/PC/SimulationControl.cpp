// The outside control's commands and its fault table.
#include "Simulation/PC/SimulationControl.h"

#include "Simulation/Board/PrivateBus.h"
#include "Simulation/Board/SimulatedBoard.h"
#include "Simulation/DeviceControl/DeviceControlStandIn.h"
#include "Simulation/PC/BoardHardwareTestCalls.h"
#include "Simulation/PC/SimulatedPC.h"
#include "Simulation/Unit/UnitOperator.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

namespace QZSim {

namespace {

using Reply = SimulationControl::Reply;
using Words = std::vector<std::string>;

// The super-capacitor's converter reading with external power (the healthy board's) and a while
// after it went away (below the 70 % the page counts as connected).
constexpr const char* kADCFile = "/sys/bus/iio/devices/iio:device0/in_voltage0_raw";
// "external-power on" writes kADCPowered to kADCFile and "off" writes kADCUnpowered. Each value
// ends in a newline, just as the file's contents are stored.
constexpr const char* kADCPowered = "612\n";
constexpr const char* kADCUnpowered = "180\n";
// The hub's upstream port, which shows the USB-B cable, and its state with a cable in (USB 3).
constexpr std::size_t kUpstreamPort = 0;
// "usb-b plug" writes this state to kUpstreamPort, and "unplug" writes 0. The usb-b-no-connection
// fault writes the same port, so each of them can undo the other.
constexpr unsigned char kUpstreamConnected = 0x01;
// What a noisy route adds.
constexpr double kNoisyRouteDbfs = -40.0;
// The Bluetooth device the stand-in BlueZ offers on hci0.
constexpr const char* kBluetoothAdapter = "hci0";
// The stand-in device-control library's entry point that connects to the unit, and the result
// it gives when told to fail.
constexpr const char* kConnectEntryPoint = "VOMR_ConnectDevice";
// FailCall gets this value when the fault is set. Healing passes 0.
constexpr std::int32_t kConnectFails = 1;
// Movements larger than this are refused (they would keep the delivery thread busy for minutes).
constexpr int kMaxSteps = 1000;
// operate-all: how long the program may take one control's messages, and the pause before the next.
constexpr int kOperateDeliveryMs = 2000;
// OperateAll sleeps this long after each control, once the delivery wait has ended.
constexpr int kOperatePauseMs = 20;
// kMaxTravel limits a platter turn in either direction. kPositions7 is the largest 7-bit value,
// used for pots and pads. kPositions14 is the largest 14-bit value, used for fader and platter
// positions.
constexpr int kMaxTravel = 65536;
constexpr int kPositions7 = 127;
constexpr int kPositions14 = 16383;

// Ok and Error build the Reply that Reply::Line prints as "ok [TEXT]" or "error TEXT".
Reply Ok(const std::string& text = std::string()) { return {true, text}; }
Reply Error(const std::string& text) { return {false, text}; }

// A whole decimal number within [low, high]; false for anything else.
bool ParseInt(const std::string& word, long low, long high, long& value)
{
    // An empty word is refused here. strtol would stop at once with end on the terminator, so the
    // check below would accept it as 0.
    if (word.empty())
        return false;
    char* end = nullptr;
    // errno is cleared first because strtol only sets it on overflow. A leftover value from an
    // earlier call would otherwise reject a good number.
    errno = 0;
    const long parsed = std::strtol(word.c_str(), &end, 10);
    // This refuses overflow, trailing text such as "12x", and values outside [low, high]. "007" is
    // accepted as 7, and "-5" passes when low allows it.
    if (errno != 0 || *end != '\0' || parsed < low || parsed > high)
        return false;
    // value is written only on success, so a failed parse leaves the caller's variable unchanged.
    value = parsed;
    return true;
}

// The optional number at position index, or the default when the command ends before it.
bool OptionalInt(const Words& words, std::size_t index, long low, long high, long fallback, long& value)
{
    // A missing argument takes the fallback without the range check. For example, a fader sweep
    // step falls back to 128 even though the range given is 1..16383.
    if (index >= words.size()) {
        value = fallback;
        return true;
    }
    // A word that is present but invalid fails the command. It does not fall back to the default.
    return ParseInt(words[index], low, high, value);
}

// "on" and "plug" map to true; "off" and "unplug" map to false. The callers first check the exact
// word pair each command allows, so "usb-b on" never gets this far.
bool ParseOnOff(const std::string& word, bool& on)
{
    if (word == "on" || word == "plug")
        on = true;
    else if (word == "off" || word == "unplug")
        on = false;
    else
        return false;
    return true;
}

// The unit's MIDI devices by the short names commands use.
const std::map<std::string, const char*>& DeviceAliases()
{
    // This function-local static is built once, on the first call. DeviceFault and DeviceMidi
    // resolve aliases through it, and their error texts list the same four names.
    static const std::map<std::string, const char*> aliases = {{"control-surface", kControlSurfaceName},
        {"jog-left", kJogDisplayLeftName}, {"jog-right", kJogDisplayRightName}, {"loopback", kLoopbackName}};
    return aliases;
}

const char* DeviceName(const std::string& alias)
{
    const auto found = DeviceAliases().find(alias);
    // An unknown alias returns nullptr, and every caller turns that into a usage error.
    return found == DeviceAliases().end() ? nullptr : found->second;
}

const std::map<std::string, UnitControlKind>& KindNames()
{
    using K = UnitControlKind;
    // These are the words commands use for each kind; "switch" and "fader" differ from the
    // enumerator names. OperateAll calls at() on this map with its own movement keys, so each of
    // those keys must exist here.
    static const std::map<std::string, UnitControlKind> kinds = {{"button", K::Button},
        {"switch", K::ThreePositionSwitch}, {"touch", K::Touch}, {"pot", K::Pot}, {"fader", K::Fader14},
        {"platter", K::Platter}, {"encoder", K::Encoder}, {"pad", K::Pad}};
    return kinds;
}

// The media of the healthy board by device node, with the file system each mounts with.
const std::map<std::string, std::string>& HealthyMedia()
{
    // MediumFault accepts only these nodes, and it takes the file system for the inserted medium
    // from here.
    static const std::map<std::string, std::string> media = {{"/dev/sda1", "vfat"}, {"/dev/sdb1", "vfat"},
        {"/dev/sdc1", "vfat"}, {"/dev/sdd1", "vfat"}, {"/dev/mmcblk1p1", "ext4"}};
    return media;
}

std::string BluetoothDevicePath(const std::string& address)
{
    // With the adapter prefix, an address such as 01:23:45:67:89:AB becomes
    // /org/bluez/hci0/dev_01_23_45_67_89_AB. The loop turns every colon in the whole path into an
    // underscore; the prefix has none.
    std::string path = std::string("/org/bluez/") + kBluetoothAdapter + "/dev_" + address;
    for (char& c : path)
        c = c == ':' ? '_' : c;
    return path;
}

} // namespace

// This is the state behind SimulationControl. Run holds lock around every command, so the fault
// sets and the message thread are only used by one command at a time.
struct SimulationControl::State
{
    SimulatedPC& pc;
    // The message thread is owned here. The pointer, power-key and close-window commands act
    // through it.
    std::unique_ptr<IMessageThreadActions> messageThread;
    std::mutex lock; // one command at a time
    // Controls the operator moves without the unit reporting them (dead), or whose release and
    // further movement never reach the program (stuck), as "kind group name".
    std::set<std::string> deadControls;
    // A key is the kind word, the group and the name, joined by single spaces. A "-" group is
    // stored as empty, so "button - play" becomes "button  play". Control and ControlFault must
    // build keys the same way for faults to match.
    std::set<std::string> stuckControls;
    // Route faults by route index: dead, or the noise level added.
    std::map<std::size_t, double> noisyRoutes;
    // A route can be in both noisyRoutes and deadRoutes. ApplyRouteFaults applies both marks.
    std::set<std::size_t> deadRoutes;

    State(SimulatedPC& p, std::unique_ptr<IMessageThreadActions> actions)
        : pc(p)
        , messageThread(std::move(actions))
    {
    }

    // This returns null when the PC has no simulated unit. Every MIDI path checks it before use.
    UnitMidi* Midi() { return pc.Unit() != nullptr ? &pc.Unit()->Midi() : nullptr; }

    Reply RunLocked(const Words& words);
    Reply Control(const Words& words);
    Reply OperateAll(const Words& words);
    Reply DeviceMidi(const Words& words);
    Reply Pointer(const Words& words);
    Reply Fault(const Words& words, bool breakIt);
    // After every route change, this installs a new cabling hook built from both route sets.
    Reply ApplyRouteFaults();
};

namespace {

// One entry of the fault table: breaks (or heals) one part of the unit or board.
struct FaultEntry
{
    // name is compared with the word after "fault" or "heal". arguments is the usage text that
    // Fault puts in front of an error.
    const char* name;
    const char* arguments; // what follows the name, for the error text
    // apply receives only the words after the fault name; breakIt is true for "fault" and false
    // for "heal".
    Reply (*apply)(SimulationControl::State& state, const Words& arguments, bool breakIt);
};

using State = SimulationControl::State;

Reply RouteFault(State& state, const Words& args, bool breakIt, bool noisy)
{
    // This is checked first because ApplyRouteFaults dereferences Cabling(), which is null on a
    // real unit.
    if (state.pc.Cabling() == nullptr)
        return Error("there is no audio bench (a real unit)");
    long index = 0;
    // Unless a level is given, route-noisy uses kNoisyRouteDbfs.
    long noise = static_cast<long>(kNoisyRouteDbfs);
    // The index defaults to 0, and a level is parsed only for route-noisy. "fault route-noisy 2
    // -30" puts -30 dBFS on route 2, while a bare "fault route-noisy" puts -40 on route 0. On
    // heal, a given level is parsed but has no effect.
    if (!OptionalInt(args, 0, 0, INT_MAX, 0, index) || (noisy && !OptionalInt(args, 1, -200, 0, noise, noise)))
        return Error("route index (and noise level in dBFS) expected");
    // The index is checked against the unit's current route list, so no fault is stored for a
    // route that does not exist.
    if (static_cast<std::size_t>(index) >= state.pc.Unit()->Audio()->GetRoutes().size())
        return Error("no route " + std::to_string(index));
    const std::size_t route = static_cast<std::size_t>(index);
    if (noisy) {
        // Healing removes the route's noise entry whatever level the command gives.
        if (breakIt)
            state.noisyRoutes[route] = static_cast<double>(noise);
        else
            state.noisyRoutes.erase(route);
    } else if (breakIt) {
        state.deadRoutes.insert(route);
    } else {
        state.deadRoutes.erase(route);
    }
    // The hook is rebuilt from the full sets, so several route faults stay in force together.
    return state.ApplyRouteFaults();
}

Reply DeviceFault(State& state, const Words& args, bool breakIt, bool unplug)
{
    // Exactly one argument is allowed. A wrong count and an unknown alias give the same error.
    const char* device = args.size() == 1 ? DeviceName(args[0]) : nullptr;
    if (device == nullptr)
        return Error("one device expected: control-surface, jog-left, jog-right or loopback");
    if (state.Midi() == nullptr)
        return Error("there is no simulated unit");
    // For device-unplugged, breaking calls Unplug and healing calls Replug. For device-silent,
    // SetSilent receives breakIt. In both cases a false result is reported as the unit lacking the
    // device.
    const bool done = unplug ? (breakIt ? state.Midi()->Unplug(device) : state.Midi()->Replug(device))
                             : state.Midi()->SetSilent(device, breakIt);
    return done ? Ok() : Error("the unit has no device " + args[0]);
}

Reply ControlFault(State& state, const Words& args, bool breakIt, bool stuck)
{
    // The arguments use the same KIND GROUP NAME form as the control command, with "-" for an
    // empty group.
    if (args.size() != 3 || KindNames().count(args[0]) == 0)
        return Error("KIND GROUP NAME expected");
    const std::string group = args[1] == "-" ? std::string() : args[1];
    // The control is looked up on the surface first, so a misspelt key is refused instead of being
    // stored where nothing would ever match it.
    if (FindUnitControl(group, args[2], KindNames().at(args[0])) == nullptr)
        return Error("the surface has no " + args[0] + " " + args[1] + " " + args[2]);
    std::set<std::string>& set = stuck ? state.stuckControls : state.deadControls;
    // The key must be built exactly as State::Control builds it, or the stored fault is never
    // seen.
    const std::string key = args[0] + " " + group + " " + args[2];
    // Because these are sets, breaking the same control twice or healing one that was never broken
    // still answers ok.
    if (breakIt)
        set.insert(key);
    else
        set.erase(key);
    return Ok();
}

Reply MediumFault(State& state, const Words& args, bool breakIt, bool corruptsWrites)
{
    // With no argument the node is /dev/sda1. Two or more arguments are refused below.
    const std::string node = args.empty() ? "/dev/sda1" : args[0];
    const auto found = HealthyMedia().find(node);
    if (args.size() > 1 || found == HealthyMedia().end())
        return Error("one of the board's media expected (/dev/sda1 .. /dev/sdd1, /dev/mmcblk1p1)");
    // A fresh medium is built on each call. A break sets only the flag its entry chooses, and a
    // heal inserts the medium with both flags cleared.
    SimulatedBoard::Medium medium;
    medium.fileSystem = found->second;
    medium.failsToMount = breakIt && !corruptsWrites;
    medium.corruptsWrites = breakIt && corruptsWrites;
    state.pc.Board().InsertMedium(node, medium);
    return Ok();
}

Reply BluetoothFault(State& state, const Words& args, bool breakIt)
{
    if (!args.empty())
        return Error("no arguments expected");
    // The address and name come from default settings. Healing therefore adds back a device with
    // the same identity that breaking removed.
    const SimulatedPCSettings defaults;
    std::string error;
    const bool done = breakIt
        ? state.pc.Bus().CallBlueZ(std::string("/org/bluez/") + kBluetoothAdapter, "org.bluez.Adapter1", "RemoveDevice",
              {BluetoothDevicePath(defaults.bluetoothAddress)}, error, 0)
        : state.pc.Bus().CallBlueZ("/", "org.bluez.Mock", "AddDevice",
              {kBluetoothAdapter, defaults.bluetoothAddress, defaults.bluetoothName}, error);
    return done ? Ok() : Error("the stand-in BlueZ refused: " + error);
}

// The entries without arguments use this helper. act runs only after the argument check, so "fault
// fan-stuck x" changes nothing.
Reply NoArguments(const Words& args, const std::function<void()>& act)
{
    if (!args.empty())
        return Error("no arguments expected");
    act();
    return Ok();
}

const std::vector<FaultEntry>& FaultTable()
{
    // FaultNames lists the entries in this order, and Fault searches them in this order. The first
    // matching name wins, so names must not repeat.
    static const std::vector<FaultEntry> table = {
        {"route-dead", "[ROUTE]",
            [](State& s, const Words& a, bool b) { return RouteFault(s, a, b, false); }},
        {"route-noisy", "[ROUTE [DBFS]]",
            [](State& s, const Words& a, bool b) { return RouteFault(s, a, b, true); }},
        // The unit's sound card refuses to open (another program holds it): the audio pages cannot
        // measure at all.
        {"audio-card-busy", "",
            [](State& s, const Words& a, bool b) {
                // Breaking sets the open error on kUnitCardName; healing sets an empty error text.
                return NoArguments(
                    a, [&] { s.pc.Unit()->Audio()->SetOpenError(kUnitCardName, b ? "Device or resource busy" : ""); });
            }},
        {"control-dead", "KIND GROUP NAME",
            [](State& s, const Words& a, bool b) { return ControlFault(s, a, b, false); }},
        {"control-stuck", "KIND GROUP NAME",
            [](State& s, const Words& a, bool b) { return ControlFault(s, a, b, true); }},
        {"device-silent", "DEVICE",
            [](State& s, const Words& a, bool b) { return DeviceFault(s, a, b, false); }},
        // The device leaves the program's MIDI device lists and, for the control surface and the
        // jog-wheel displays, the board's USB bus (the simulated PC keeps its entry in step).
        {"device-unplugged", "DEVICE",
            [](State& s, const Words& a, bool b) { return DeviceFault(s, a, b, true); }},
        {"bluetooth-missing", "", [](State& s, const Words& a, bool b) { return BluetoothFault(s, a, b); }},
        {"medium-fails-to-mount", "[NODE]",
            [](State& s, const Words& a, bool b) { return MediumFault(s, a, b, false); }},
        {"medium-corrupts-writes", "[NODE]",
            [](State& s, const Words& a, bool b) { return MediumFault(s, a, b, true); }},
        {"fan-stuck", "",
            [](State& s, const Words& a, bool b) {
                // breakIt is passed straight to SetFanStuck, so healing sets it back to false.
                return NoArguments(a, [&] { s.pc.HardwareTestCalls().SetFanStuck(b); });
            }},
        {"ethernet-no-route", "",
            [](State& s, const Words& a, bool b) {
                return NoArguments(a, [&] {
                    // Breaking installs a single Loss(100) ping run, and healing installs an empty
                    // list.
                    s.pc.Board().SetPingRuns(b ? std::vector<SimulatedBoard::PingRun>{SimulatedBoard::PingRun::Loss(100)}
                                               : std::vector<SimulatedBoard::PingRun>{});
                });
            }},
        {"usb-b-no-connection", "",
            [](State& s, const Words& a, bool b) {
                // This inverts "usb-b plug": breaking writes 0 to the upstream port, and healing
                // writes kUpstreamConnected. So healing also counts as plugging the cable in.
                return NoArguments(a, [&] { s.pc.Devices().SetHubPort(kUpstreamPort, b ? 0 : kUpstreamConnected); });
            }},
        {"usb-hub-silent", "",
            [](State& s, const Words& a, bool b) { return NoArguments(a, [&] { s.pc.Devices().SetHubFailing(b); }); }},
        {"clock-unreadable", "",
            [](State& s, const Words& a, bool b) { return NoArguments(a, [&] { s.pc.Devices().Clock().SetUnreadable(b); }); }},
        {"fw-setenv-fails", "",
            [](State& s, const Words& a, bool b) {
                // fw_setenv gets an empty answer with the value 1 when broken and 0 when healed.
                return NoArguments(a, [&] { s.pc.Board().SetToolAnswer("fw_setenv", "", b ? 1 : 0); });
            }},
        // The board's image lacks the unit software: asked for its version, the shell finds no program.
        {"unit-software-missing", "",
            [](State& s, const Words& a, bool b) {
                // The flag is inverted: breaking marks the unit software as not installed.
                return NoArguments(a, [&] { s.pc.SetUnitSoftwareInstalled(!b); });
            }},
        {"device-control-not-connecting", "",
            [](State& s, const Words& a, bool b) {
                // This check comes before the argument check, so on a real unit this error is
                // given even when there are extra arguments.
                if (s.pc.DeviceControl() == nullptr)
                    return Error("there is no stand-in device-control library (a real unit)");
                return NoArguments(a, [&] {
                    DeviceControlStandIn& standIn = s.pc.DeviceControl()->StandIn();
                    // Both changes always go together. Breaking makes the connect entry point
                    // return kConnectFails and sets availability to 0. Healing sets 0 and 1.
                    standIn.FailCall(kConnectEntryPoint, b ? kConnectFails : 0);
                    standIn.SetDeviceAvailable(b ? 0 : 1);
                });
            }},
    };
    return table;
}

} // namespace

// The hook captures copies of both sets. Later fault commands do not change an installed hook;
// they install a new one.
Reply State::ApplyRouteFaults()
{
    const std::set<std::size_t> dead = deadRoutes;
    const std::map<std::size_t, double> noisy = noisyRoutes;
    // When no route fault is left, the hook is removed by passing nullptr.
    if (dead.empty() && noisy.empty()) {
        pc.Cabling()->SetCablingFault(nullptr);
        return Ok();
    }
    pc.Cabling()->SetCablingFault([dead, noisy](std::vector<SimulatedAudioRoute>& routes) {
        // An index beyond the route list the hook receives is skipped rather than used out of
        // range.
        for (std::size_t index : dead)
            if (index < routes.size())
                routes[index].dead = true;
        for (const auto& route : noisy)
            if (route.first < routes.size())
                routes[route.first].noiseDbfs = route.second;
    });
    return Ok();
}

// Checks run in order: kind word, control on the surface, then whether a unit exists. The bytes
// for the action are built before dead and stuck faults are applied, so an invalid action fails
// even on a faulted control.
Reply State::Control(const Words& words)
{
    // control KIND GROUP NAME ACTION [N...]
    if (words.size() < 5 || KindNames().count(words[1]) == 0)
        return Error("control KIND GROUP NAME ACTION expected");
    const UnitControlKind kind = KindNames().at(words[1]);
    // A command word cannot be empty, so "-" stands for the empty group.
    const std::string group = words[2] == "-" ? std::string() : words[2];
    const UnitControl* control = FindUnitControl(group, words[3], kind);
    if (control == nullptr)
        return Error("the surface has no " + words[1] + " " + words[2] + " " + words[3]);
    if (Midi() == nullptr)
        return Error("there is no simulated unit");
    const std::string& action = words[4];
    // argc counts the numbers after ACTION. "control pot - vol sweep 10" has argc 1.
    const std::size_t argc = words.size() - 5;
    MidiBytes bytes;
    bool release = false;
    long a = 0, b = 0, c = 0;
    using K = UnitControlKind;
    // Each branch needs the kind, action and count of numbers to match. If any number fails to
    // parse, the next branches are tried and the final error is returned.
    if ((kind == K::Button || kind == K::Touch) && (action == "press" || action == "release") && argc == 0) {
        release = action == "release";
        bytes = release ? UnitOperator::Release(*control) : UnitOperator::Press(*control);
    } else if (kind == K::ThreePositionSwitch && action == "cycle" && argc == 0) {
        bytes = UnitOperator::SwitchPositions(*control);
    } else if (kind == K::Pot && action == "sweep" && argc <= 2 && OptionalInt(words, 5, 0, kPositions7, 0, a)
               && OptionalInt(words, 6, 0, kPositions7, kPositions7, b)) {
        // A pot sweeps from a to b, which default to 0 and 127.
        bytes = UnitOperator::Sweep7(control->channel, control->number, static_cast<int>(a), static_cast<int>(b));
    } else if (kind == K::Fader14 && action == "sweep" && argc <= 3 && OptionalInt(words, 5, 0, kPositions14, 0, a)
               && OptionalInt(words, 6, 0, kPositions14, kPositions14, b) && OptionalInt(words, 7, 1, kPositions14, 128, c)) {
        // A fader sweeps from a to b in steps of c. "sweep 0 16383" uses the default step of 128.
        bytes = UnitOperator::Sweep14(control->channel, control->number, control->number2, static_cast<int>(a),
            static_cast<int>(b), static_cast<int>(c));
    } else if (kind == K::Platter && action == "turn" && argc >= 1 && argc <= 3
               && ParseInt(words[5], -kMaxTravel, kMaxTravel, a) && OptionalInt(words, 6, 0, kPositions14, 0, b)
               && OptionalInt(words, 7, 1, kPositions14, 64, c)) {
        // words[5] is the signed travel and is required. b is the start position (default 0) and c
        // the step (default 64). Turn takes the start position before the travel.
        bytes = UnitOperator::Turn(control->channel, control->number, control->number2, static_cast<int>(b),
            static_cast<int>(a), static_cast<int>(c));
    } else if (kind == K::Encoder && action == "turn" && argc == 1 && ParseInt(words[5], -kMaxSteps, kMaxSteps, a)) {
        // The encoder needs exactly one signed step count within kMaxSteps.
        bytes = UnitOperator::EncoderSteps(control->channel, control->number, static_cast<int>(a));
    } else if (kind == K::Pad && action == "hit" && argc <= 1 && OptionalInt(words, 5, 1, kPositions7, kPositions7, a)) {
        // The pad's hit value runs from 1 to 127 and defaults to 127.
        bytes = UnitOperator::PadHit(control->channel, control->number, static_cast<int>(a));
    } else {
        return Error("a " + words[1] + " cannot " + action + " with " + std::to_string(argc) + " such numbers");
    }
    // The key is checked only after the bytes are built, so argument errors still appear for dead
    // or stuck controls.
    const std::string key = words[1] + " " + group + " " + words[3];
    // For a dead control the bytes are discarded, and the reply is still ok with a note.
    if (deadControls.count(key) != 0)
        return Ok("nothing sent (the control is dead)");
    if (stuckControls.count(key) != 0) {
        // A stuck control reports its first movement and then nothing more.
        if (release)
            return Ok("nothing sent (the control is stuck)");
        // For a stuck control the movement is cut to its first three bytes, and a later release
        // sends nothing.
        bytes.resize(3);
    }
    // A false result from Play is reported as the control surface missing.
    return UnitOperator(*Midi()).Play(bytes) ? Ok() : Error("the control surface is not there");
}

// Each control of the kind is run through its movements with separate control commands, so dead
// and stuck faults apply here too. After each control, the loop waits for delivery and then
// pauses.
Reply State::OperateAll(const Words& words)
{
    // Each control's whole movement, there and back, as a test of that kind asks for it: an
    // encoder 20 counted steps each way (its first message only starts the test), a pad a soft
    // hit and then one of full force.
    static const std::map<std::string, std::vector<Words>> kMovements = {{"button", {{"press"}, {"release"}}},
        {"touch", {{"press"}, {"release"}}}, {"switch", {{"cycle"}}}, {"pot", {{"sweep", "0", "127"}, {"sweep", "127", "0"}}},
        {"fader", {{"sweep", "0", "16383", "128"}, {"sweep", "16383", "0", "128"}}},
        {"platter", {{"turn", "16384"}, {"turn", "-16384"}}}, {"encoder", {{"turn", "21"}, {"turn", "-20"}}},
        {"pad", {{"hit", "64"}, {"hit", "127"}}}};
    // The kind word must be a key of kMovements. KindNames().at below also needs it, so both maps
    // must list the same words.
    if (words.size() != 2 || kMovements.count(words[1]) == 0)
        return Error("operate-all KIND expected");
    const UnitControlKind kind = KindNames().at(words[1]);
    int moved = 0;
    // The loop goes over the whole control list and skips controls of any other kind.
    for (const UnitControl& control : UnitControls()) {
        if (control.kind != kind)
            continue;
        for (const Words& movement : kMovements.at(words[1])) {
            // An empty group is written as "-" so that Control turns it back into the empty group.
            Words command{"control", words[1], control.group.empty() ? "-" : control.group, control.name};
            command.insert(command.end(), movement.begin(), movement.end());
            const Reply reply = Control(command);
            // The first error stops the run and is returned. Controls already moved stay moved,
            // and no count is reported.
            if (!reply.ok)
                return reply;
        }
        // One control after the other, as the operator's hand moves them: the program has taken
        // this one's messages before the next one moves.
        Midi()->WaitUntilDelivered(kOperateDeliveryMs);
        // The pause also follows the last control.
        std::this_thread::sleep_for(std::chrono::milliseconds(kOperatePauseMs));
        ++moved;
    }
    // The reply text is the number of controls moved, for example "ok 3". It is "ok 0" when the
    // surface has none of that kind.
    return Ok(std::to_string(moved));
}

// RunLocked sends only midi, encoder, step-encoder and pad here, so the final else handles pad.
Reply State::DeviceMidi(const Words& words)
{
    const std::string& command = words[0];
    const char* device = words.size() >= 2 ? DeviceName(words[1]) : nullptr;
    if (device == nullptr)
        return Error(command + ": a device expected: control-surface, jog-left, jog-right or loopback");
    if (Midi() == nullptr)
        return Error("there is no simulated unit");
    long index = 0, steps = 0;
    bool done = false;
    if (command == "midi") {
        MidiBytes bytes;
        for (std::size_t i = 2; i < words.size(); ++i) {
            char* end = nullptr;
            // Each byte is one or two hex digits. "midi loopback 90 3c 7f" sends three bytes. The
            // check after strtoul refuses empty words, three digits and non-hex text.
            const unsigned long value = std::strtoul(words[i].c_str(), &end, 16);
            if (words[i].empty() || words[i].size() > 2 || *end != '\0')
                return Error("midi: hex bytes expected, got " + words[i]);
            bytes.push_back(static_cast<unsigned char>(value));
        }
        // A command naming only the device is refused instead of sending nothing.
        if (bytes.empty())
            return Error("midi: no bytes");
        done = Midi()->SendFromDevice(device, bytes);
    } else if (command == "encoder") {
        // The encoder index runs from 0 to 127, and the steps are signed within kMaxSteps.
        if (words.size() != 4 || !ParseInt(words[2], 0, 127, index) || !ParseInt(words[3], -kMaxSteps, kMaxSteps, steps))
            return Error("encoder DEVICE INDEX STEPS expected");
        done = Midi()->TurnEncoder(device, static_cast<int>(index), static_cast<int>(steps));
    } else if (command == "step-encoder") {
        if (words.size() != 3 || !ParseInt(words[2], -kMaxSteps, kMaxSteps, steps))
            return Error("step-encoder DEVICE STEPS expected");
        done = Midi()->TurnStepEncoder(device, static_cast<int>(steps));
    } else {
        // The pad index runs from 0 to 63.
        if (words.size() != 3 || !ParseInt(words[2], 0, 63, index))
            return Error("pad DEVICE INDEX expected");
        done = Midi()->PressPad(device, static_cast<int>(index));
    }
    // Any false result from the unit's MIDI layer gives the same error text.
    return done ? Ok() : Error(command + ": the device refused");
}

Reply State::Pointer(const Words& words)
{
    static const std::map<std::string, IMessageThreadActions::Pointer> kinds = {
        {"down", IMessageThreadActions::Pointer::Down}, {"move", IMessageThreadActions::Pointer::Move},
        {"up", IMessageThreadActions::Pointer::Up}};
    long source = 0, x = 0, y = 0;
    // The source runs from 0 to 9, and each coordinate from -100000 to 100000. A failure returns
    // the message thread's own error text.
    if (words.size() != 5 || kinds.count(words[1]) == 0 || !ParseInt(words[2], 0, 9, source)
        || !ParseInt(words[3], -100000, 100000, x) || !ParseInt(words[4], -100000, 100000, y))
        return Error("pointer down|move|up SOURCE(0-9) X Y expected");
    std::string error;
    return messageThread->SendPointer(kinds.at(words[1]), static_cast<unsigned>(source), static_cast<int>(x),
               static_cast<int>(y), error)
        ? Ok()
        : Error(error);
}

Reply State::Fault(const Words& words, bool breakIt)
{
    // words[0] is "fault" or "heal". RunLocked has already refused an empty command, so it is
    // always present.
    if (words.size() < 2)
        return Error(words[0] + " NAME expected");
    for (const FaultEntry& entry : FaultTable()) {
        if (words[1] == entry.name) {
            // Only the words after the fault name are passed to the entry.
            const Words args(words.begin() + 2, words.end());
            Reply reply = entry.apply(*this, args, breakIt);
            if (!reply.ok)
                reply.text = words[1] + " " + entry.arguments + ": " + reply.text;
            return reply;
        }
    }
    return Error("no fault " + words[1]);
}

Reply State::RunLocked(const Words& words)
{
    // Both an empty line and a line of only spaces end here.
    if (words.empty())
        return Error("empty command");
    const std::string& command = words[0];
    bool on = false;
    // "hello" with arguments falls through to the final error.
    if (command == "hello" && words.size() == 1)
        return Ok();
    if (command == "control")
        return Control(words);
    if (command == "operate-all")
        return OperateAll(words);
    if (command == "midi" || command == "encoder" || command == "step-encoder" || command == "pad")
        return DeviceMidi(words);
    if (command == "pointer")
        return Pointer(words);
    // Both commands must be a single word, and a failure returns the message thread's error text.
    if ((command == "power-key" || command == "close-window") && words.size() == 1) {
        std::string error;
        const bool done = command == "power-key" ? messageThread->PressPowerKey(error) : messageThread->CloseMainWindow(error);
        return done ? Ok() : Error(error);
    }
    // The allowed words are checked here. ParseOnOff then only maps them, so "external-power plug"
    // is refused.
    if (command == "external-power" && words.size() == 2 && (words[1] == "on" || words[1] == "off")) {
        ParseOnOff(words[1], on);
        pc.Board().WriteFile(kADCFile, on ? kADCPowered : kADCUnpowered);
        return Ok();
    }
    // Only "plug" and "unplug" are allowed here. They write or clear the same hub port as the
    // usb-b-no-connection fault.
    if (command == "usb-b" && words.size() == 2 && (words[1] == "plug" || words[1] == "unplug")) {
        ParseOnOff(words[1], on);
        pc.Devices().SetHubPort(kUpstreamPort, on ? kUpstreamConnected : 0);
        return Ok();
    }
    // Recabling needs the audio bench and is refused on a real unit.
    if (command == "recabling" && words.size() == 2 && (words[1] == "on" || words[1] == "off")) {
        if (pc.Cabling() == nullptr)
            return Error("there is no audio bench (a real unit)");
        ParseOnOff(words[1], on);
        pc.Cabling()->SetRecabling(on);
        return Ok();
    }
    long configuration = 0;
    // The configuration must be a number from 0 to 64, and a false result from Recable also ends
    // as an error.
    if (command == "recable" && words.size() == 2 && ParseInt(words[1], 0, 64, configuration)) {
        if (pc.Cabling() == nullptr || !pc.Cabling()->Recable(static_cast<std::int32_t>(configuration)))
            return Error("there is no audio bench (a real unit)");
        return Ok();
    }
    // "fault" and "heal" share one path through the table. They differ only in breakIt.
    if (command == "fault" || command == "heal")
        return Fault(words, command == "fault");
    // The tool log is escaped so that a log of several lines fits on the one reply line.
    if (command == "tool-log" && words.size() == 1)
        return Ok(SimulationControl::Escape(pc.Board().ToolLog()));
    return Error("unknown command or wrong arguments: " + command);
}

// Prints "ok", "ok TEXT" or "error TEXT". No space is added when the text is empty.
std::string SimulationControl::Reply::Line() const
{
    const std::string head = ok ? "ok" : "error";
    return text.empty() ? head : head + " " + text;
}

// State owns the message thread and keeps a reference to the PC, so the PC must outlive this
// object.
SimulationControl::SimulationControl(SimulatedPC& pc, std::unique_ptr<IMessageThreadActions> messageThread)
    : mState(std::make_unique<State>(pc, std::move(messageThread)))
{
}

SimulationControl::~SimulationControl() = default;

// The line is split on whitespace before the lock is taken. The lock is held for the whole
// command, including OperateAll's waits and pauses. Any exception becomes an error reply instead
// of leaving Run.
SimulationControl::Reply SimulationControl::Run(const std::string& line)
{
    std::istringstream in(line);
    Words words;
    for (std::string word; in >> word;)
        words.push_back(word);
    std::lock_guard<std::mutex> guard(mState->lock);
    try {
        return mState->RunLocked(words);
    } catch (const std::exception& e) {
        return Error(e.what());
    }
}

// The names come back in table order, the order Fault searches them.
std::vector<std::string> SimulationControl::FaultNames()
{
    std::vector<std::string> names;
    for (const FaultEntry& entry : FaultTable())
        names.emplace_back(entry.name);
    return names;
}

// A backslash is doubled, so an escaped newline (backslash then n) cannot be confused with a text
// that already held a backslash followed by n. A carriage return becomes backslash r, and other
// characters are copied unchanged.
std::string SimulationControl::Escape(const std::string& text)
{
    std::string escaped;
    for (char c : text) {
        if (c == '\\')
            escaped += "\\\\";
        else if (c == '\n')
            escaped += "\\n";
        else if (c == '\r')
            escaped += "\\r";
        else
            escaped += c;
    }
    return escaped;
}

} // namespace QZSim
