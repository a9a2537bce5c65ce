#pragma once
// The program's folder as the build makes it (executable, device-control library, Resources),
// copied into a fixture folder for the program's window tests; a file of Resources can be left out
// and rows added to the application's own string table ("|QZFactoryTest").

#include "FixtureDir.h"

#include <juce_core/juce_core.h>

#include <filesystem>
#include <string>

namespace QZTest {

// End as the exit request's hot key, added to the program's string table, so that a test ends the
// program as a window on a PC is closed (the simulated unit and board then go down with it). Not
// Escape: the program's tab views keep Escape (and Return) for themselves, to take the focus from a
// page back to its tab button, so from anywhere inside the pages Escape never climbs to the global
// hot keys.
constexpr const char* kExitKeyRow = R"(<String ID="GHK.NID_APP_EXIT_REQ"><Locale LCID="9">VKEY_END</Locale></String>)";

inline std::string LayOutProgramFolder(FixtureDir& dir, const std::string& leaveOut, const std::string& applicationRows)
{
    namespace fs = std::filesystem;
    const fs::path folder = dir.MakeDir("program");
    const fs::path built = fs::path(QZ_PROGRAM).parent_path();
    fs::copy_file(QZ_PROGRAM, folder / "QZFactoryTest");
    fs::copy_file(QZ_DEVICE_CONTROL_LIBRARY, folder / fs::path(QZ_DEVICE_CONTROL_LIBRARY).filename());
    fs::create_directories(folder / "Resources");
    for (const auto& entry : fs::directory_iterator(built / "Resources"))
        if (entry.path().filename() != leaveOut)
            fs::copy_file(entry.path(), folder / "Resources" / entry.path().filename());
    if (!applicationRows.empty()) {
        juce::String tables = juce::File((folder / "Resources" / "StringTables.xml").string()).loadFileAsString();
        const juce::String table = "<StringTable ID=\"|QZFactoryTest\">";
        tables = tables.replace(table, table + applicationRows.c_str());
        dir.WriteFile("program/Resources/StringTables.xml", tables.toStdString());
    }
    return (folder / "QZFactoryTest").string();
}

} // namespace QZTest
