/*
 * Builds a complete demo installation in an empty or new directory: schemas, client files, stages
 * files, archives and preference files. MakeDemoInstallation() runs the steps in order, and the
 * order counts, because the preference files at the end are made from the schemas written at the
 * start. The content comes from two fixed tables, one of clients and one of layouts, combined by
 * index arithmetic, so the choice of layouts and settings is the same on each run. A few entries
 * are odd on purpose, and the README text describes them by name; tables, special cases and README
 * must therefore change together.
 */
#include "apps/data/demo.h"

#include <array>
#include <cstdio>
#include <memory>
#include <optional>

#include "clients/guid.h"
#include "clients/protocol_classes.h"
#include "clients/zip_writer.h"
#include "common/number_text.h"
#include "common/text.h"
#include "common/value.h"
#include "pickle/pickle.h"
#include "platform/dos_attributes.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "prefs/prefs_dict.h"
#include "tool/environment.h"

namespace velmora::data {
namespace {

// ---- Files

std::string Crlf(std::string_view text) {
  std::string out;
  AppendCrLf(out, text);
  return out;
}

// Creates each missing level of the path in turn. For "C:\a\b" the prefixes are "C:", "C:\a" and
// "C:\a\b"; the first is skipped for its colon. The search starts one past the last separator, so
// a leading "/" is never taken as an empty prefix, and the last round, where no separator is
// found, handles the whole path.
void MakeDirectories(const std::string& path) {
  platform::FileSystem& fs = platform::Fs();
  for (size_t pos = 0; pos != std::string::npos;) {
    pos = path.find_first_of("\\/", pos + 1);
    std::string prefix = path.substr(0, pos);
    if (prefix.empty() || prefix.back() == ':' || fs.IsDirectory(prefix)) continue;
    fs.MakeDirectory(prefix);
  }
}

// Callers pass text with plain newlines and need not create the directory first. Binary content
// must not come through here, since the line ends are rewritten.
void WriteText(const std::string& path, std::string_view text) {
  MakeDirectories(platform::DirName(path));
  platform::WriteWholeFile(path, Crlf(text));
}

// ---- Schemas

Value T(std::string_view text) { return Value::Text(std::string(text)); }
Value Names(std::initializer_list<std::string_view> names) {
  ValueVector items;
  for (std::string_view n : names) items.push_back(T(n));
  return Value::List(std::move(items));
}
// The common three-part row: type, default value, description. Rows with a fourth item are written
// out as tuples instead, because this helper has no place for it.
Value Entry(std::string_view type, Value def, std::string_view comment) {
  return Value::Tuple({T(type), std::move(def), T(comment)});
}
// A key given twice would be set twice, so keys within one page should differ.
Value Dict(std::initializer_list<std::pair<std::string_view, Value>> pairs) {
  Value d = Value::NewDict();
  for (const auto& [k, v] : pairs) d.DictSet(T(k), v);
  return d;
}

// A page is a tuple read by position: file name, tab title, row names in order, choices for the
// enum rows, then the rows themselves. A row name has to be spelled the same in the name list and
// in the row dictionary. The defaults are built from root, so they point into this installation.
Value PathsPage(const std::string& root) {
  return Value::Tuple({
      T("paths.nin"), T("Paths"),
      Names({"Client info", "Client raw data", "Client archives", "PrintDir", "ExportDir",
             "ResultsDir"}),
      Dict({}),
      Dict({
          {"Client info", Entry("string", T(platform::JoinPath(root, "CLIENTS\\")),
                                "Client data directory\n(one directory per client)")},
          {"Client raw data", Entry("string", T(platform::JoinPath(root, "CLIENTS\\")), "Client raw data directory")},
          {"Client archives", Entry("string", T(platform::JoinPath(root, "ARCHIVES\\")), "Client archive directory")},
          {"PrintDir", Entry("string", T(platform::JoinPath(root, "Print")), "Print directory")},
          {"ExportDir", Entry("string", T(platform::JoinPath(root, "Export")), "Export directory")},
          {"ResultsDir", Entry("string", T(platform::JoinPath(root, "Results")), "Results directory")},
      }),
  });
}

// This page goes beyond the five usual items. The empty list fills the sixth place, where the
// Devices page names "Old port", so that the extra choices land in the seventh.
Value PrivacyPage() {
  Value modes = Names({"All", "First", "Guid", "None"});
  return Value::Tuple({
      T("privacy.nin"), T("Privacy"), Names({"HipSelect", "HipTitle"}),
      Dict({{"HipSelect", modes}, {"HipTitle", modes}}),
      Dict({
          {"HipSelect", Entry("enum", T("First"),
                              "Client names in client lists\nAll: full name; First: first name, "
                              "other words masked;\nGuid: client ID; None: every word masked")},
          {"HipTitle", Entry("enum", T("All"), "Client names in window titles")},
      }),
      Value::List({}),
      // A site may add its own masking modes.
      Dict({{"HipSelect", Names({"Masked"})}}),
  });
}

// "Colours" is a heading among the rows: type "title", an empty value and a fourth item of 1. A
// font default is a tuple of family and size, with the style as an optional third item, as "Title
// font" shows.
Value DisplayPage() {
  return Value::Tuple({
      T("display.nin"), T("Display"),
      Names({"Colours", "Background", "Trace colour", "Reward colour", "Grid font", "Title font",
             "Show grid", "Refresh rate", "Sweep seconds"}),
      Dict({}),
      Dict({
          {"Colours", Value::Tuple({T("title"), T(""), T("Screen colours"), Value::Int(1)})},
          {"Background", Entry("color", T("#000040"), "Background colour of the training screen")},
          {"Trace colour", Entry("color", T("yellow"), "Colour of the traces")},
          {"Reward colour", Entry("hexcolor", T("0x00C000"), "Colour of a reward")},
          {"Grid font", Entry("font", Value::Tuple({T("Lucida Console"), Value::Int(10)}),
                              "Font of the grids and lists")},
          {"Title font", Entry("font", Value::Tuple({T("Helvetica"), Value::Int(20), T("bold")}),
                               "Font of screen titles")},
          {"Show grid", Entry("boolean", Value::Bool(true), "Draw grid lines behind the traces")},
          {"Refresh rate", Entry("integer", Value::Int(30), "Screen updates per second")},
          {"Sweep seconds", Entry("float", Value::Float(10.0), "Seconds shown across the screen")},
      }),
  });
}

// Both enum rows have a default that is also in their list of choices, "Simulator" and "Single
// screen"; keep that true when changing either. "Old port" in the sixth place has no row of its
// own on this page.
Value DevicesPage() {
  return Value::Tuple({
      T("devs.nin"), T("Devices"),
      Names({"Input Source", "ProComp", "ProCompProtocol", "Game comm", "DisplayMode"}),
      Dict({{"Input Source", Names({"Amplifier", "Simulator", "File playback"})},
            {"DisplayMode", Names({"Single screen", "Dual screen"})}}),
      Dict({
          {"Input Source", Entry("enum", T("Simulator"), "Where the signal comes from")},
          {"ProComp", Entry("string", T("COM1"), "Port of the amplifier")},
          {"ProCompProtocol", Entry("integer", Value::Int(2), "Amplifier protocol version")},
          {"Game comm", Entry("boolean", Value::Bool(false), "Send rewards to the game program")},
          {"DisplayMode", Entry("enum", T("Single screen"), "Screens used for training")},
      }),
      Names({"Old port"}),
  });
}

// One row of every kind the preference editor shows, so a newcomer sees
// them all on one tab.
Value StationPage(const std::string& root) {
  // "Installed at" carries root as its default and a fourth item of 1, so this page, like Paths,
  // depends on where the demo is made and cannot be a constant.
  return Value::Tuple({
      T("station.nin"), T("Workstation"),
      Names({"Station", "Installed at", "Station notes", "Trigger mask", "Supervisor password", "Session sound",
             "Marker colour", "Highlight colour", "Note font", "Keep log", "Log days", "Clock offset",
             "Station name"}),
      Dict({{"Session sound", Names({"None", "Chime", "Bell"})}}),
      Dict({
          {"Station", Value::Tuple({T("title"), T(""), T("This workstation"), Value::Int(1)})},
          {"Installed at", Value::Tuple({T("string"), T(root), T("Installation directory (fixed)"), Value::Int(1)})},
          {"Station notes", Entry("text", T("Front desk|Next to the window"), "Notes about this station")},
          {"Trigger mask", Entry("hex", T("0x0F"), "Trigger lines used (hexadecimal)")},
          {"Supervisor password", Entry("password", T("demo"), "Supervisor password")},
          {"Session sound", Entry("enum", T("Chime"), "Sound at the end of a session")},
          {"Marker colour", Entry("color", T("orange"), "Colour of event markers")},
          {"Highlight colour", Entry("hexcolor", T("0xFFFF80"), "Colour of highlighted rows")},
          {"Note font", Entry("font", Value::Tuple({T("Helvetica"), Value::Int(11)}), "Font of session notes")},
          {"Keep log", Entry("boolean", Value::Bool(true), "Keep a session log")},
          {"Log days", Entry("integer", Value::Int(30), "Days a session log is kept")},
          {"Clock offset", Entry("float", Value::Float(0.5), "Clock offset in seconds")},
          {"Station name", Entry("string", T("Room 1"), "Name of this station")},
      }),
  });
}

// VERSION sits beside the pages but holds a plain number, so code that walks this dictionary must
// not expect a page tuple under every key.
Value PrefSchema(const std::string& root) {
  return Dict({{"VERSION", Value::Int(3)},
               {"01Paths", PathsPage(root)},
               {"02Privacy", PrivacyPage()},
               {"03Display", DisplayPage()},
               {"04Devices", DevicesPage()},
               {"05Station", StationPage(root)}});
}

// A separate schema with a single page; its page file goes into the schema directory, not among
// the preference files.
Value ConfigSchema() {
  return Dict({{"01Site", Value::Tuple({
                              T("site.nin"), T("Site"), Names({"Site name", "Support phone"}),
                              Dict({}),
                              Dict({{"Site name", Entry("string", T("Velmora demo clinic"),
                                                        "Name of this site")},
                                    {"Support phone", Entry("string", T("+1 555 0100"),
                                                            "Who to call for support")}}),
                          })}});
}

// ---- Clients

struct DemoClient {
  // Names the client's directory as well as the ClientID line, so it must be unique and fit for a
  // file name.
  const char* code;
  const char* full;
  const char* born;
  const char* sex;
  // When false, the xguid line is left out of the client file altogether rather than written
  // empty.
  bool with_guid;
};
// Positions matter here: WriteClients gives a remark to index 1 and no protocol directories to the
// last entry, and the index also selects layouts and classes. Inserting a row shifts all of that.
// The accented names are UTF-8 bytes; "Mar\xc3\xad" and "a" are separate literals because a hex
// escape would otherwise swallow the following "a" as another digit.
constexpr std::array<DemoClient, 12> kClients = {{
    {"abrown", "Alice Marie Brown", "3/14/1979", "F", true},
    {"jdoe", "Jonathan  Quincy Doe", "11/2/1985", "M", true},
    {"malvarez", "Mar\xc3\xad" "a Jos\xc3\xa9 \xc3\x81lvarez", "7/30/1992", "F", true},
    {"sobrien", "Sean O'Brien", "1/5/2001", "M", true},
    {"kli", "Kai Li", "9/9/1999", "U", true},
    {"pnowak", "Piotr Nowak", "5/21/1968", "M", true},
    {"rsingh", "Ravi Kumar Singh", "12/1/1975", "M", true},
    {"tkowalski", "Teresa Kowalski", "2/28/1990", "F", true},
    {"ewilson", "Emma Wilson", "6/6/2010", "F", false},  // gets its GUID on the first listing
    {"hnakamura", "Hiro Nakamura", "8/17/1982", "M", true},
    {"lrossi", "Lucia Rossi", "4/4/1995", "F", true},
    {"bturner", "Benjamin Turner Jr.", "10/10/2005", "M", true},
}};

struct DemoLayout {
  const char* code;
  const char* description;
  // Sets the length of each list in the lastset file; LastSetText writes to the second scale, so
  // this must be at least 2.
  size_t traces;
  const char* fmt;  // empty: the stages file has no "fmt=S," line
};
// Where fmt is given it has one letter per trace, for example "CCSS" for the 4 traces of 14ab.
// Layout 6r is the one without a format.
constexpr std::array<DemoLayout, 6> kLayouts = {{
    {"14ab", "2-chan,screen", 4, "CCSS"},
    {"5", "5-trace", 5, "CSSSS"},
    {"6i", "6-trace,inhibit", 6, "SSCCSS"},
    {"6r", "6-trace,reward", 6, ""},
    {"7", "7-trace,2monitor", 7, "CSCSSSS"},
    {"8", "8-trace", 8, "SSCCSSSS"},
}};

std::string ClientText(const DemoClient& c, const std::string& remark) {
  std::string text = "; client file, as the intake program writes it\n[Client]\nClientID = " +
                     std::string(c.code) + "\nFullName = " + c.full + "\nDateOfBirth = " + c.born +
                     "\nBiologicalSex = " + c.sex + "\n";
  // The GUID is written in its compressed form. If compression gave nothing, the line would still
  // be there with an empty value.
  if (c.with_guid) text += "xguid = " + clients::xconvert(clients::getGUID()).value_or("") + "\n";
  text += "\n[Info]\nOriginDate = yyyymmdd\n";
  if (!remark.empty()) text += "Remark = " + remark + "\n";
  return text;
}

// The separator goes before each item but the first, so a single item has none and an empty list
// gives an empty string.
std::string Join(const std::vector<std::string>& items) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) out += (i ? "|" : "") + items[i];
  return out;
}

// Lists as the trainer writes them: a mix of forms (7.50, 10, 4.0), one
// value of each kind per trace.
std::string LastSetText(const DemoLayout& layout, size_t seed, bool odd_scale, bool short_scale) {
  // The scales the demo files draw from; 30 is left out, which is what makes the odd value further
  // down stand out.
  constexpr std::array<int, 10> kScales = {1, 2, 5, 10, 20, 50, 75, 100, 150, 200};
  std::vector<std::string> threshold, scale, volume, low, high;
  for (size_t i = 0; i < layout.traces; ++i) {
    // Everything in the file follows from k, so the same seed and layout give the same text. With
    // seed 0 and 4 traces k is 0, 3, 6 and 9, and the thresholds are 2.00, 4.25, 6.50 and 8.75.
    size_t k = seed * 7 + i * 3;
    double base = 2.0 + static_cast<double>(k % 17) * 0.75;
    char buf[32];
    // Since i * 3 does not change the remainder by 3, the seed alone picks the form, and one file
    // uses the same form for all its thresholds. Seed 0 writes 6.50, where seed 1 writes 7.25 and
    // 9.5.
    std::snprintf(buf, sizeof buf, (k % 3 == 0) ? "%.2f" : "%g", base);
    threshold.push_back(buf);
    // The index runs from 3 to 8, which gives scales from 10 to 150 and stays inside the ten
    // entries.
    scale.push_back(std::to_string(kScales[3 + k % 6]));
    volume.push_back(std::to_string(k % 6));
    // The low edge is between 1 and 15 and the high edge lies 3 to 6 above it, so a band is never
    // empty or reversed. For k = 9 that is 10 and 9 % 4 = 1 more than 3, so 10 to 14.
    double lo = static_cast<double>(1 + k % 15);
    low.push_back(DecimalText(lo));
    high.push_back(std::to_string(static_cast<int>(lo) + 3 + static_cast<int>(k % 4)));
  }
  if (odd_scale) scale[1] = "30";       // not a scale the grid offers: shown pink
  // Only this list is shortened; the others keep one item per trace, so the lengths disagree. For
  // a layout of 7 traces the file has 6 scales.
  if (short_scale) scale.pop_back();   // one item short: the grid refuses the file
  return "; last settings of layout " + std::string(layout.code) + " (" + layout.description +
         "), written by the training program\n[settings]\nthreshold = " + Join(threshold) +
         "\nscale = " + Join(scale) + "\nvolume = " + Join(volume) + "\nlowfreq = " + Join(low) +
         "\nhighfreq = " + Join(high) + "\n\n[display]\nsweep = 10\nfilter = 2\n";
}

std::string StagesText(const DemoLayout& layout) {
  std::string text = "; stages of layout " + std::string(layout.code) + " (" + layout.description +
                     ")\nname = " + layout.description + "\n";
  // Without a format the stage lines carry no "fmt=S," part at all, instead of one with nothing
  // after the comma.
  if (*layout.fmt == '\0') return text + "stage 1 warm-up\nstage 2 training\n";
  return text + "stage 1 warm-up fmt=S," + layout.fmt + "\nstage 2 training fmt=S," + layout.fmt +
         "\n";
}

// Writes one protocol class directory; returns its layout.
void WriteProtocolDirectory(const std::string& dir, const DemoLayout& layout, size_t seed,
                            bool odd_scale, bool short_scale) {
  // The layout code written here is also the suffix of the two files below, so the layout named as
  // last used has both its settings and its stages in the same directory.
  WriteText(platform::JoinPath(dir, "lastlayout.ini"),
            "; the layout used last in this protocol class\n[layout]\nlayout = " +
                std::string(layout.code) + "\n");
  WriteText(platform::JoinPath(dir, "lastset." + std::string(layout.code)), LastSetText(layout, seed, odd_scale, short_scale));
  WriteText(platform::JoinPath(dir, "stages." + std::string(layout.code)), StagesText(layout));
}

// Returns the number of protocol directories made for the clients in the table; the sham client's
// directory is not counted. The client counts and any note go straight into summary.
int WriteClients(const std::string& root, DemoSummary& summary) {
  std::string data = platform::JoinPath(root, "CLIENTS");
  int directories = 0;
  for (size_t i = 0; i < kClients.size(); ++i) {
    const DemoClient& c = kClients[i];
    std::string dir = platform::JoinPath(data, c.code);
    // Index 1 is jdoe, whose full name has a double space; the remark tells a reader of the file
    // that it is deliberate.
    std::string remark = i == 1 ? "two spaces in the full name on purpose" : "";
    WriteText(platform::JoinPath(dir, "CLIENT."), ClientText(c, remark));
    // The client file is already written at this point, so the last client exists but has no
    // protocol directory.
    if (i == kClients.size() - 1) continue;  // a client that has not trained yet: not listed
    for (size_t k = 0; k < clients::kClassCodes.size(); ++k) {
      // The first class is used by every client that gets here, the second by even indexes, the
      // third by every third one. Index 6 has all three, index 1 only the first. Over indexes 0 to
      // 10 that makes 11 + 6 + 4 = 21 directories.
      bool used = k == 0 || (k == 1 && i % 2 == 0) || (k == 2 && i % 3 == 0);
      if (!used) continue;
      // Stepping by two per class gives one client a different layout in each class: index 6 gets
      // entries 0, 2 and 4, which are 14ab, 6i and 7.
      const DemoLayout& layout = kLayouts[(i + k * 2) % kLayouts.size()];
      // The code is turned into a string first, because comparing two char pointers would compare
      // addresses. The class index must be one this client uses, or the odd file would not be
      // written: class 0 always is.
      bool odd_scale = std::string(c.code) == "tkowalski" && k == 0;
      // rsingh has index 6, a multiple of three, and so does get the third class; moving the row
      // could lose this example.
      bool short_scale = std::string(c.code) == "rsingh" && k == 2;
      WriteProtocolDirectory(platform::JoinPath(dir, clients::kClassCodes[k]), layout, i * 3 + k, odd_scale, short_scale);
      ++directories;
    }
  }
  // Counts every entry of the table, including the one that has not trained, but not the sham
  // client.
  summary.clients = static_cast<int>(kClients.size());

  // A sham client: a training account that listings leave out.
  std::string sham = platform::JoinPath(data, "demo-sham");
  WriteText(platform::JoinPath(sham, "CLIENT."),
            "; a sham client (hidden directory), for trying the system out\n[Client]\n"
            "ClientID = demo-sham\nFullName = Test Account\nBiologicalSex = U\n");
  // Seed 99 lies beyond the seeds used above, which end at 10 * 3 + 2 = 32.
  WriteProtocolDirectory(platform::JoinPath(sham, "SMR"), kLayouts[1], 99, false, false);
  try {
    // The directory bit is passed along with the hidden one. This comes after the files are in
    // place, so a failure here costs only the hiding.
    platform::WriteDosAttributes(sham, platform::kAttributeHidden | platform::kAttributeDirectory);
    // Set only once the attribute is written; otherwise the note below tells the user how the
    // account will appear.
    summary.sham_clients = 1;
  } catch (const std::exception& e) {
    summary.notes.push_back("the sham client's directory could not be hidden (" +
                            std::string(e.what()) + "); it is listed as a live client");
  }
  return directories;
}

// Writes every layout for every class, so any layout a client was given above counts as installed,
// and the class directories under Preferences are created on the way.
void WriteInstalledStages(const std::string& root) {
  for (std::string_view pclass : clients::kClassCodes)
    for (const DemoLayout& layout : kLayouts)
      WriteText(platform::JoinPath(root, "Preferences", pclass, "stages." + std::string(layout.code)),
                StagesText(layout));
}

// The archive is made in memory and put in place as any rewritten file is.
void WriteZip(const std::string& path, const std::string& member, const std::string& content) {
  // Takes the content byte for byte, unlike WriteText; the caller has to convert the line ends. A
  // failure at any stage becomes a DemoError that names the archive.
  MakeDirectories(platform::DirName(path));
  clients::ZipWriter zip;
  if (!zip.ok()) throw DemoError(path + ": the archive cannot be created");
  if (!zip.Add(member, content))
    throw DemoError(path + ": the client file cannot be added to the archive");
  // Finish gives the bytes of the whole archive, so nothing reaches the disk until the archive is
  // complete.
  std::optional<std::string> bytes = zip.Finish();
  if (!bytes) throw DemoError(path + ": the archive cannot be written");
  try {
    platform::ReplaceFile(path, *bytes);
  } catch (const platform::FileError&) {
    throw DemoError(path + ": the archive cannot be written");
  }
}

int WriteArchives(const std::string& root) {
  // These two codes do not occur in kClients, so an archived client never shares a code with a
  // live one.
  const DemoClient archived[] = {{"gmoreau", "Genevi\xc3\xa8ve Moreau", "2/2/1960", "F", true},
                                 {"dokafor", "David Okafor", "3/3/1971", "M", true}};
  for (const DemoClient& c : archived)
    WriteZip(platform::JoinPath(root, "ARCHIVES", std::string(c.code) + ".zip"), std::string(c.code) + "/CLIENT.",
             Crlf(ClientText(c, "archived client")));
  // Has to match the number of entries in the array above, since the summary reports it.
  return 2;
}

// The counts, client names and layout codes in this text are typed in, not taken from the tables;
// only root is filled in. A change to kClients, kLayouts or the special cases in WriteClients
// needs a matching change here.
std::string ReadmeText(const std::string& root) {
  return "Velmora demo installation\n"
         "=========================\n"
         "Made by `velmora-data demo` to try the settings editor (velmora-lastset) on.\n"
         "This directory stands for " + root + ".\n\n"
         "BIN\\SETTINGS\\prefdict.pkl     preference schema: pages Paths, Privacy, Display, Devices,\n"
         "                             Workstation (one row of every kind; velmora-prefs edits them)\n"
         "BIN\\SETTINGS\\configdict.pkl   site schema (its page file site.nin lies beside it)\n"
         "Preferences\\Settings\\        the preference files; HipSelect = First masks names\n"
         "Preferences\\SMR, AT, EXP     stages files of the installed layouts\n"
         "CLIENTS\\                     twelve clients; eleven have trained in one or more\n"
         "                             protocol classes (SMR, AT, EXP), bturner not yet\n"
         "CLIENTS\\demo-sham            a sham client: its directory is hidden\n"
         "ARCHIVES\\                    two archived clients (ZIP)\n\n"
         "Things to try in the settings editor:\n"
         "- tkowalski, SMR: a scale of 30 is not a scale the grid offers; it shows pink.\n"
         "- rsingh, EXP: the scale list is one item short; the editor says so and writes nothing.\n"
         "- ewilson has no GUID yet; the first listing gives it one.\n"
         "- layout 6r has no stage format: its columns are headed by number only.\n";
}

// A path that does not exist and an empty directory are both accepted. Anything else is refused,
// so that the demo never mixes with or overwrites files already there.
void RefuseNonEmpty(const std::string& root) {
  platform::FileSystem& fs = platform::Fs();
  if (!fs.Exists(root)) return;
  if (!fs.IsDirectory(root)) throw DemoError(root + ": exists and is not a directory");
  if (!fs.ListDirectory(root).empty())
    throw DemoError(root + ": is not empty; the demo installation needs an empty or new directory");
}

}  // namespace

DemoSummary MakeDemoInstallation(const std::string& root_text) {
  // Trailing separators are dropped so that paths, messages and the README show one form: "demo//"
  // becomes "demo". The last character is kept, so "/" stays as it is.
  std::string root = root_text;
  while (root.size() > 1 && (root.back() == '\\' || root.back() == '/')) root.pop_back();
  // Must come before the first directory is made, or the check would find the demo's own files.
  RefuseNonEmpty(root);
  MakeDirectories(root);
  DemoSummary summary;
  summary.root = root;

  std::string schemas = tool::SchemaDirectory(root);
  MakeDirectories(schemas);
  // Pickles are binary, so they are written as they are; WriteText would rewrite their line ends
  // and damage them.
  platform::WriteWholeFile(platform::JoinPath(schemas, tool::kPrefSchemaFile),
                           pickle::EncodeProtocol2(PrefSchema(root)));
  platform::WriteWholeFile(platform::JoinPath(schemas, tool::kConfigSchemaFile),
                           pickle::EncodeProtocol2(ConfigSchema()));
  // Export, Print and Results stay empty; they exist because the Paths page names them as
  // defaults. ARCHIVES is filled further down.
  for (const char* dir : {"Export", "Print", "Results", "ARCHIVES"}) MakeDirectories(platform::JoinPath(root, dir));
  WriteText(platform::JoinPath(root, "README.txt"), ReadmeText(root));
  WriteInstalledStages(root);
  summary.protocol_directories = WriteClients(root, summary);
  summary.archives = WriteArchives(root);

  // The preference files, written by the typed store itself with every default.
  MakeDirectories(tool::PreferenceDirectory(root));
  // The object is a temporary and is dropped at once; constructing it is what writes the files. It
  // finds its schema in deffilebase, so the pickles above must already be there, and its page
  // files go to basepath.
  prefs::PrefsDict({.deffile = std::string(tool::kPrefSchemaFile),
                    .basepath = tool::PreferenceDirectory(root),
                    .deffilebase = schemas,
                    .allowextra = 1});
  // Here both paths are the schema directory, which places the site page file beside its schema as
  // the README says.
  prefs::PrefsDict({.deffile = std::string(tool::kConfigSchemaFile),
                    .basepath = schemas,
                    .deffilebase = schemas,
                    .allowextra = 1});
  return summary;
}

}  // namespace velmora::data
