#pragma once
// Where the board's kernel files are, and whether this process may change the machine it runs on.
//
// Every kernel path the board services use (/sys, /proc, /dev, the devicetree, mount points) goes
// through BoardPath(): on the unit's board the root is "/", on a PC it is the folder of a simulated
// board (or a test's fixture tree). Calls that change the machine (mounting, writing sysfs values,
// boot-loader variables, the RTC, the framebuffer, power) ask MayChangeBoard() first: they are
// allowed on the real board and on a simulated board, and refused anywhere else, so that running
// the program or its tests as root on a PC can never touch the host.

#include <string>

namespace QZ {
namespace VK20 {

// The folder that stands for "/" of the board. "/" until SetBoardRoot is called.
std::string GetBoardRoot();

// Points the board services at a simulated board (or back at "/" with an empty text or "/").
// Called once at start-up or by a test before it uses the services; not thread-safe against
// concurrent board calls.
void SetBoardRoot(const std::string& root);

// The path of a board file: kernelPath ("/sys/...") below the board root. A path that is not
// absolute is returned unchanged.
std::string BoardPath(const std::string& kernelPath);

// The board path of a path on this machine: the board root taken off its front (a path outside
// the board root is returned unchanged). Used for paths the kernel hands back (realpath).
std::string FromBoardPath(const std::string& hostPath);

// True when the board root is "/" and this machine's devicetree names one of the board's models.
bool IsRealBoard();

// True when the board root is a simulated board: its canonical path is not "/".
bool IsSimulatedBoard();

// Whether a call that changes the board may run. When it may not, traces why (what names the
// refused operation) and returns false; the caller then reports failure.
bool MayChangeBoard(const char* what);

} // namespace VK20
} // namespace QZ
