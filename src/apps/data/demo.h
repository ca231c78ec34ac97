// The demo installation: a small, realistic installation of the suite to
// try the settings editor on, and to look at with velmora-data. It explains
// itself: a README.txt at its top, comments in its INI files, and comments
// in the schema that the preference files carry.
//
//   DemoSummary s = MakeDemoInstallation("C:\\Velmora");   // throws DemoError
//
// What it holds, with ROOT standing for the installation directory:
//   BIN\SETTINGS\prefdict.pkl    preference schema (pickle protocol 2): pages
//                                Paths, Privacy (HipSelect, HipTitle),
//                                Display (colours, fonts), Devices (devs.nin)
//                                and Workstation (one row of every kind)
//   BIN\SETTINGS\configdict.pkl  site schema, its page file beside it
//   Preferences\Settings\*.nin   the preference files (made by PrefsDict)
//   Preferences\SMR|AT|EXP\      installed stages files of some layouts
//   CLIENTS\<code>\CLIENT.       twelve clients; one hidden sham client
//   CLIENTS\<code>\<class>\      lastlayout.ini, lastset.<layout> (four to
//                                eight traces), stages.<layout> (most with a
//                                "fmt=S," line, some without)
//   ARCHIVES\<code>.zip          two archived clients
//   Export, Print, Results       empty directories named by the settings
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace velmora::data {

// A demo installation that cannot be made: ROOT is not empty, or a file
// cannot be written. what() names the path.
class DemoError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct DemoSummary {
  std::string root;
  int clients = 0;          // live clients
  int sham_clients = 0;
  int protocol_directories = 0;
  int archives = 0;
  std::vector<std::string> notes;  // what could not be done as planned
};

// Creates the demo installation at the path text `root` (created when
// missing). Refuses a `root` that exists and is not an empty directory,
// before writing anything. Throws DemoError, or what the preference store
// throws when it cannot write a preference file.
DemoSummary MakeDemoInstallation(const std::string& root);

}  // namespace velmora::data
