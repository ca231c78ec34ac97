// Small operating-system services: new GUIDs, local time in text form, the
// default place of a preference store, and the table of fonts that stand in
// for the Windows fonts the suite names. GUIDs, the clock and the home
// directory come from the file system in use (Fs(), file_system.h), so a
// test's file system decides them.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::platform {

// A new GUID in registry form, upper case: "{0F8FAD5B-D9CB-469F-A165-70867728950E}".
std::string NewGuid();

// Local time as "Www Mmm dd hh:mm:ss yyyy" with English names and the day
// padded with a space ("Wed Dec  6 09:41:00 2026"), whatever the locale.
// Without an argument, the time now (Fs().Now()).
std::string LocalTimeText();
std::string LocalTimeText(std::time_t when);

// The file that holds the preferences of class `class_name` when the caller
// names none: off Windows "." + class name in the home directory
// ("/home/u/.UserPrefs"); nothing on Windows, where the registry holds them.
// Throws FileError when no home directory is set.
std::optional<std::string> DefaultPreferenceFile(std::string_view class_name);

// How many processors this process may run on (its affinity, so a program
// pinned with taskset counts only those); at least 1.
unsigned AvailableProcessors();

// Sets up the allocator of a program, once, at the start of main. With
// glibc, memory freed below 32 MiB stays in the process for the next
// allocation: by default glibc hands the top of its heap and every block
// over 128 KiB back to the system at once, and a program that reads the
// client index again each time the chooser opens then faults every page of
// it in again (a 2,000-client index took three times as long to load). The
// system allocator stays as it is elsewhere.
void SetUpAllocator();

// The arguments of a command-line program after its name: on Windows taken
// from the system's UTF-16 command line as UTF-8 (argv there is in the ANSI
// code page), elsewhere argv's bytes as they are. Also makes standard output
// and error pass bytes unchanged on Windows (no LF -> CR LF), as elsewhere;
// there, output to a console is shown as UTF-8 (the console's code page is
// set to UTF-8 and given back at exit), and a program of the Windows
// subsystem started from a console writes to that console.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// Shows `message` in the system's own message box titled `title`, for a
// failure that no toolkit can show (Tk did not start): MessageBoxW on
// Windows, where a program of the Windows subsystem has no console for its
// stderr. Does nothing elsewhere (without a display there is no box to show).
void ShowSystemMessage(std::string_view title, std::string_view message);

// The installed font family standing in for a Windows family: "Lucida
// Console" and other fixed fonts -> a monospaced one, "Helvetica" and
// "Arial" -> DejaVu Sans. Other names come back unchanged. Matching ignores case.
std::string HostFontFamily(std::string_view windows_family);

}  // namespace velmora::platform
