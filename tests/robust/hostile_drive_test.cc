// What a shared drive can hold where the system reads and writes its files,
// planted by a careless person or another program: one table of cases, each
// the attack, the file it is made with, and what must happen. Every case
// starts from the same small installation: drive C with the data folder
// C:\Data of one client (jdoe), its index, a lastset file and a preference
// page.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#undef ReplaceFile  // the system's own, a macro, would take the name of platform::ReplaceFile
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "clients/guid.h"
#include "clients/store.h"
#include "inistore/ini.h"
#include "pickle/pickle.h"
#include "platform/file_system.h"
#include "prefs/prefs_dict.h"
#include "prefs/schema.h"
#include "prefs/schema_builders.h"
#include "prefs/user_prefs.h"
#include "support/cli_run.h"
#include "support/fault_loop.h"
#include "support/forwarding_file_system.h"
#include "support/temp_drives.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using platform::FileError;
using platform::Fs;

using prefs::testing::Dict;
using prefs::testing::Entry;
using prefs::testing::Names;
using prefs::testing::T;

// The readable form of the identifier. Site passes it through clients::xconvert before it goes
// into the CLIENT file and the expected index, while IndexSharingOneFullName stores it in its
// entries as it stands.
const char kGuid[] = "{A7C3E915-2B64-4D08-9F1E-53B0C6D84A27}";

// The installation every case starts from, with the helpers its checks use.
struct Site {
  // The constructor body writes through this member and the checks read back through it. Being
  // declared first, it is also destroyed last, after everything else in the Site.
  testing::TempDrives drives;
  clients::Edict edict = Value::NewDict();
  clients::ClientIndex expected;
  // The exact bytes of the index for `expected`. ExpectIndexRebuilt compares whole files with it,
  // so a rebuild has to give the same encoding, not just an equal list.
  std::string good_index;

  // The CLIENT file, `expected` and the index on disk are all made from the same code, full name
  // and guid. Change one of them and the others must follow, or a rebuild from the folder no
  // longer gives `good_index` and the index cases fail.
  Site() {
    // The result is dereferenced unchecked, so kGuid must stay a text that xconvert accepts.
    const std::string guid = *clients::xconvert(kGuid);
    drives.Write("Data/jdoe/CLIENT",
                 "[Client]\r\nClientID = jdoe\r\nFullName = Jane Doe\r\nxguid = " + guid + "\r\n");
    edict.DictSet(Value::Text("DATAPATH"), Value::Text("C:\\Data"));
    expected.Set("jdoe", {"jdoe", "Jane Doe", guid, {}});
    good_index = clients::EncodeClientIndex(expected);
    drives.Write("Data/Clients.index", good_index);
    // The names are written with capitals here but looked up as "settings.threshold" below, so the
    // checks also rely on the reader matching names in lower case.
    drives.Write("lastset.5", "[Settings]\r\nThreshold = 5\r\n");
  }

  // Cases plant and inspect files through host paths, which bypass the code under test, while the
  // code under test is given the "C:\\..." names of the same files.
  fs::path Host(const std::string& relative) const { return drives.c() / relative; }
  // An outside file, beside the drive: what a link may point to.
  fs::path Outside() const { return drives.root() / "outside.txt"; }
  std::string OutsideText() const { return testing::ReadHostFile(Outside()); }

  // The lastset file rewritten through the "$$" and "X" names.
  void RewriteLastset() const {
    // The load has to come first: WriteConfig is given no path, and the dictionary goes back to
    // the file it was loaded from. The new value "6" differs from the "5" of the installation, so
    // an untouched file cannot pass for a rewritten one.
    ConfigDict dict = ini::LoadConfig("C:\\lastset.5");
    dict.Set("settings.threshold", "6");
    ini::WriteConfig(dict, false, std::nullopt, "", true);
  }
  void ExpectLastsetRewritten() const {
    EXPECT_EQ(ini::LoadConfig("C:\\lastset.5").Get("settings.threshold"), "6");
    // symlink_status looks at the name itself, where is_regular_file on a path would follow a
    // link. A link still standing here and pointing to a regular file therefore fails the check.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Host("lastset.5"))));
  }
  // symlink_status matters here as well: fs::exists on a plain path follows links and says false
  // for a dangling one, so a planted dangling link that was left behind would go unnoticed.
  void ExpectNoSiblings() const {
    for (const char* left : {"lastset.5$$", "lastset.5X", "Data/Clients.indexWORK", "page.nin.tmp"})
      EXPECT_FALSE(fs::exists(fs::symlink_status(Host(left)))) << left;
  }
  // The preference page C:\page.nin of one enumeration, "HipSelect".
  prefs::UserPrefsArgs Page() const {
    // The entry holds the type, the default and the comment, and the enumeration allows "First"
    // and "None". The cases put "None" in the file as the site's choice, so a page that fell back
    // to its defaults shows up as "First".
    return {.filename = "C:\\page.nin",
            .withorder = Names({"HipSelect"}),
            .withallowedValues = Dict({{"HipSelect", Entry("enum", T("First"), "Masking")}}),
            .withenumValues = Dict({{"HipSelect", Names({"First", "None"})}})};
  }

  // The index as the client list loads it, and the file it leaves.
  void ExpectIndexRebuilt() const {
    // The load must stay ahead of the file checks, because loading is what replaces a damaged
    // index on disk. The result is compared with `expected`, then the file with `good_index`, byte
    // for byte.
    EXPECT_EQ(clients::_loadCdict({}, edict), expected);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Host("Data/Clients.index"))));
    EXPECT_EQ(drives.Read("Data/Clients.index"), good_index);
  }
};

// Runs `call`, which must throw FileError or one of the modules' errors;
// returns its message ("" when nothing was thrown).
std::string MessageOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const std::exception& e) {
    return e.what();
  }
  // Reached only when `call` returned normally. The failure is recorded without ending the test,
  // and the empty text returned then also fails the caller's searches in the message.
  ADD_FAILURE() << "nothing thrown";
  return "";
}

#ifndef _WIN32
// Replaces whatever is at `path` by a FIFO. The removal comes first because mkfifo fails on a name
// that exists; removing a missing name is no error, so the helper also works for a sibling that is
// not there yet. A plain open of a FIFO for reading blocks until a writer comes, so code that
// opens it without precautions hangs the test instead of failing it.
void MakeFifo(const fs::path& path) {
  fs::remove(path);
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
}

// A sparse file of `size` bytes: larger than a bound, without filling the disk.
void MakeSparse(const fs::path& path, uintmax_t size) {
  // resize_file needs an existing file, so an empty one is written first; the part added by
  // growing it reads as zero bytes.
  testing::WriteHostFile(path, "");
  fs::resize_file(path, size);
}
#endif

// Reading `marker` is refused as a file without the right to read it would
// be (tests run as root too, which chmod cannot stop).
class Unreadable : public testing::ForwardingFileSystem {
 public:
  explicit Unreadable(std::string marker) : marker_(std::move(marker)) {}
  // The marker is matched anywhere in the path, so "page.nin" also covers "page.nin.tmp". Only
  // reading is overridden here: a mistaken write of defaults over the page would still get through
  // and be seen by the case's content check.
  std::string ReadFile(const std::string& path, platform::FileKind kind) override {
    if (path.find(marker_) != std::string::npos)
      throw FileError(path, EACCES, "Cannot open " + platform::PathForMessage(path) + ": Permission denied");
    return inner().ReadFile(path, kind);
  }

 private:
  std::string marker_;
};

// A rename onto a file that a reader holds: busy `busy_times` times, then
// through. The pauses between tries are counted, not waited.
class BusyTarget : public testing::ForwardingFileSystem {
 public:
  explicit BusyTarget(int busy_times) : busy_left_(busy_times) {}
  // Every call counts as a try, failed or not. The counter is tested before it is lowered:
  // starting from 3, the tests see 3, 2 and 1 and throw, the fourth sees 0 and renames, which
  // makes 4 tries. After that the counter is negative and renames go straight through.
  void Rename(const std::string& from, const std::string& to) override {
    ++tries;
    if (busy_left_-- > 0)
      throw FileError(from, EBUSY, "Cannot rename " + from + " to " + to + ": Device or resource busy");
    inner().Rename(from, to);
  }
  // Recording instead of sleeping keeps the case with 10 tries quick, and lets a case compare the
  // exact series of pauses.
  void Pause(int milliseconds) override { pauses.push_back(milliseconds); }
  int tries = 0;
  std::vector<int> pauses;

 private:
  int busy_left_;
};

// A protocol-2 text opcode (BINUNICODE) for `text`.
std::string PickleText(const std::string& text) {
  // The length counts bytes, not characters, and goes out as four bytes, lowest first. "c10000"
  // has 6 bytes and becomes "X", 06 00 00 00 and the text: 11 bytes in all.
  const auto n = static_cast<uint32_t>(text.size());
  std::string out = "X";
  for (int i = 0; i < 4; ++i) out += static_cast<char>((n >> (8 * i)) & 0xFF);
  return out + text;
}

// An index of `count` entries that all share one full name of `full_bytes`
// bytes through the memo: a file of about full_bytes + 60 * count bytes.
std::string IndexSharingOneFullName(int count, size_t full_bytes) {
  // The stream is written opcode by opcode: protocol 2, an empty dictionary kept in memo slot 0,
  // and a mark that opens the list of keys and values. The count 6 is needed because the literal
  // holds a zero byte, at which a plain C string would end.
  std::string out("\x80\x02}q\x00(", 6);
  for (int i = 0; i < count; ++i) {
    // Starting at 10000 gives every code the same length for up to 90,000 entries, and all codes
    // differ, so no entry overwrites another in the dictionary.
    const std::string code = "c" + std::to_string(10000 + i);
    out += PickleText(code) + "(" + PickleText(code);
    // The first entry spells the full name out and keeps it in memo slot 1; each later entry
    // fetches it from there with two bytes. That is how a small file can describe a very large
    // index.
    out += i == 0 ? PickleText(std::string(full_bytes, 'n')) + "q\x01" : std::string("h\x01");
    // An empty list is the fourth field and "t" closes the tuple back to its own mark, giving the
    // same four fields as the entry in Site::expected. The final "u." puts all the pairs into the
    // dictionary and ends the pickle.
    out += PickleText(kGuid) + "]t";
  }
  return out + "u.";
}

// A case that this host cannot set up (no links on its file system, no
// right to give a file away): said, and passed over, not the whole table.
void NotHere(const char* why, const std::error_code& ec) {
  // All cases run inside one TEST, so GTEST_SKIP would mark the whole table as skipped; a printed
  // note passes over just this case. An `ec` of zero prints neither colon nor message. The
  // function returns void so that a case can leave with `return NotHere(...)`.
  std::printf("[   NOTE   ] %s%s%s\n", why, ec ? ": " : "", ec ? ec.message().c_str() : "");
}

// A symbolic link `link` to the file `target` (on Windows through the
// system's call, which the library's own lacks there).
void MakeSymlink(const fs::path& target, const fs::path& link, std::error_code& ec) {
#ifdef _WIN32
  // The branch below sets `ec` only on failure, so an error from earlier use has to be cleared, as
  // callers take any error to mean that links are not available.
  ec.clear();
  // The flag lets a process without administrator rights create links when Windows runs in
  // developer mode. Otherwise the call fails and the case is passed over with a note.
  if (!CreateSymbolicLinkW(link.wstring().c_str(), target.wstring().c_str(),
                           SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE))
    ec = std::error_code(static_cast<int>(GetLastError()), std::system_category());
#else
  fs::create_symlink(target, link, ec);
#endif
}

// One row of the table. The three texts only label the case in the failure trace and have no
// effect on what runs; plant_and_check does the planting, the call and the checks on a Site that
// is still as built. The texts are plain pointers, so they must point to literals or to something
// else that outlives the table.
struct HostileCase {
  const char* attack;
  const char* file;
  const char* must;
  std::function<void(Site&)> plant_and_check;
};

// Builds the table without running anything: the lambdas are called by the test after this
// function has returned. Whatever they need from a loop or a local array must therefore be
// captured by value, as `[sibling]`, `[name]` and `[key]` are.
std::vector<HostileCase> Cases() {
  std::vector<HostileCase> cases;

  // ---- Memory in proportion to the file.
  cases.push_back({"2,000 entries sharing one 1 MB full name through the memo", "Clients.index",
                   "the index is damaged (a field beyond 4 KiB) and rebuilt, never copied 2,000 times",
                   [](Site& s) {
                     // Each entry after the first takes 70 bytes, so the file has 1,048,576 bytes
                     // of name plus about 140,000 of entries, just under the 1,200,000 checked
                     // below. A reader that copied the name into each entry would need about 2 GB.
                     const std::string hostile = IndexSharingOneFullName(2000, 1u << 20);
                     EXPECT_LT(hostile.size(), 1200000u);
                     s.drives.Write("Data/Clients.index", hostile);
                     s.ExpectIndexRebuilt();
                   }});
  cases.push_back({"2,000 entries sharing one full name of 4 KiB", "Clients.index", "read as it is, not rebuilt",
                   [](Site& s) {
                     // Exactly 4,096 bytes is still within the 4 KiB that a field may have, so
                     // this is the largest shared name that must be accepted.
                     const std::string shared = IndexSharingOneFullName(2000, 4096);
                     s.drives.Write("Data/Clients.index", shared);
                     const clients::ClientIndex index = clients::_loadCdict({}, s.edict);
                     // The data folder holds one client, so 2,000 entries can only come from the
                     // planted file; a rebuild would have given 1.
                     EXPECT_EQ(index.size(), 2000u);
                     // Compared inside EXPECT_TRUE because EXPECT_EQ would print both texts, about
                     // 144 KB each, on a failure.
                     EXPECT_TRUE(s.drives.Read("Data/Clients.index") == shared) << "the index was rewritten";
                   }});

  cases.push_back({"2,000 pages sharing one order and one allowed-values dictionary of 2,000 names", "prefdict.pkl",
                   "the schema is refused with a message before any page file is made",
                   [](Site& s) {
                     fs::create_directories(s.Host("Prefs/Settings"));
                     ValueVector names;
                     Value allowed = Value::NewDict();
                     for (int i = 0; i < 2000; ++i) {
                       names.push_back(T("Name" + std::to_string(i)));
                       allowed.DictSet(names.back(), Entry("string", T("x"), "c"));
                     }
                     // From here on each page refers to this one list and to the one `allowed`
                     // dictionary. Taken page by page they would expand to 2,000 times 2,000, that
                     // is 4,000,000 names, from a file of less than 250,000 bytes.
                     const Value order = Value::List(std::move(names));
                     Value schema = Value::NewDict();
                     for (int i = 0; i < 2000; ++i)
                       schema.DictSet(T("01P" + std::to_string(i)),
                                      Value::Tuple({T("p" + std::to_string(i) + ".nin"), T("Tab"), order, Dict({}),
                                                    allowed}));
                     const std::string bytes = pickle::EncodeProtocol2(schema);
                     EXPECT_LT(bytes.size(), 250000u);  // the lists once, the pages each a few bytes
                     s.drives.Write("Prefs/Settings/prefdict.pkl", bytes);
                     const std::string message =
                         MessageOf([] { prefs::PrefsDict("prefdict.pkl", "C:\\Prefs\\Settings"); });
                     EXPECT_NE(message.find("share their lists"), std::string::npos) << message.substr(0, 300);
                     // The file of the first page stands for all of them: had pages been made
                     // before the refusal, this one would be there.
                     EXPECT_FALSE(fs::exists(s.Host("Prefs/Settings/p0.nin")));
                   }});
  cases.push_back({"a few pages sharing one enumeration dictionary", "prefdict.pkl", "read, every page made",
                   [](Site& s) {
                     fs::create_directories(s.Host("Prefs/Settings"));
                     // The counterpart of the case above: sharing as such is allowed. The
                     // enumeration dictionary is one object for all 20 pages, while the order and
                     // the allowed values are built anew for each, so a rule that refused any
                     // shared object would fail here.
                     const Value enums = Dict({{"A", Names({"x", "y"})}});
                     Value schema = Value::NewDict();
                     for (int i = 0; i < 20; ++i)
                       schema.DictSet(T("0" + std::to_string(i)),
                                      Value::Tuple({T("p" + std::to_string(i) + ".nin"), T("Tab"), Names({"A"}), enums,
                                                    Dict({{"A", Entry("enum", T("x"), "A")}})}));
                     s.drives.Write("Prefs/Settings/prefdict.pkl", pickle::EncodeProtocol2(schema));
                     EXPECT_TRUE(prefs::PrefsDict("prefdict.pkl", "C:\\Prefs\\Settings"));
                     EXPECT_TRUE(fs::exists(s.Host("Prefs/Settings/p19.nin")));
                   }});

  // ---- Temporary siblings planted by someone else: never written through.
  struct Sibling {
    // Relative to drive C, since the cases plant it through Site::Host. It must be the very name
    // that `rewrite` uses for its temporary file; with another name the planted link is never met
    // and ExpectNoSiblings finds nothing wrong.
    const char* name;
    std::function<void(const Site&)> rewrite;
    std::function<void(const Site&)> check;
  };
  // Each row pairs a temporary name with the call that writes through it and a check of the final
  // file. The lastset file has two rows because its rewrite passes through both the "$$" and the
  // "X" name, and each must cope with something planted there.
  const Sibling siblings[] = {
      {"Data/Clients.indexWORK", [](const Site& s) { clients::NewClientIndexNeeded({}, s.edict, true); },
       [](const Site& s) { s.ExpectIndexRebuilt(); }},
      {"lastset.5$$", [](const Site& s) { s.RewriteLastset(); }, [](const Site& s) { s.ExpectLastsetRewritten(); }},
      {"lastset.5X", [](const Site& s) { s.RewriteLastset(); }, [](const Site& s) { s.ExpectLastsetRewritten(); }},
      {"page.nin.tmp", [](const Site&) { platform::ReplaceFile("C:\\page.nin", "HipSelect = None\r\n"); },
       [](const Site& s) { EXPECT_EQ(s.drives.Read("page.nin"), "HipSelect = None\r\n"); }},
  };
  for (const Sibling& sibling : siblings) {
    // The sibling is captured as a copy: the array and the loop reference are gone by the time the
    // case runs.
    cases.push_back({"a symbolic link to an outside file", sibling.name,
                     "the outside file is untouched, the file written is a regular one of ours",
                     [sibling](Site& s) {
                       testing::WriteHostFile(s.Outside(), "outside");
                       std::error_code ec;
                       MakeSymlink(s.Outside(), s.Host(sibling.name), ec);
                       if (ec) return NotHere("no symbolic links here", ec);
                       sibling.rewrite(s);
                       sibling.check(s);
                       EXPECT_EQ(s.OutsideText(), "outside");
                       // The link was planted at one of these names, so this also proves that the
                       // link itself was removed or replaced, not just avoided.
                       s.ExpectNoSiblings();
                     }});
    cases.push_back({"a hard link to an outside file", sibling.name, "the outside file is untouched",
                     [sibling](Site& s) {
                       testing::WriteHostFile(s.Outside(), "outside");
                       std::error_code ec;
                       // A hard link is a regular file by type, so looking for links does not
                       // reveal it. It shares its content with the outside file, and truncating or
                       // writing it in place would change that file too; only removing the name
                       // and creating a new file leaves the outside one alone.
                       fs::create_hard_link(s.Outside(), s.Host(sibling.name), ec);
                       if (ec) return NotHere("no hard links here", ec);
                       sibling.rewrite(s);
                       sibling.check(s);
                       EXPECT_EQ(s.OutsideText(), "outside");
                       s.ExpectNoSiblings();
                     }});
    cases.push_back({"a dangling symbolic link", sibling.name, "the rewrite makes no file at the link's target",
                     [sibling](Site& s) {
                       std::error_code ec;
                       // The outside file is deliberately not written first. Opening the sibling
                       // for creation through the link would create the file at the target, which
                       // the check on Outside() would then find.
                       MakeSymlink(s.Outside(), s.Host(sibling.name), ec);
                       if (ec) return NotHere("no symbolic links here", ec);
                       sibling.rewrite(s);
                       sibling.check(s);
                       EXPECT_FALSE(fs::exists(s.Outside()));
                       s.ExpectNoSiblings();
                     }});
  }
  cases.push_back({"a folder", "lastset.5$$", "the rewrite fails naming the sibling; the file keeps its content",
                   [](Site& s) {
                     // The inner folder makes the planted one non-empty, so it cannot be cleared
                     // away by a simple remove and the rewrite has to give up.
                     fs::create_directories(s.Host("lastset.5$$/inside"));
                     const std::string message = MessageOf([&] { s.RewriteLastset(); });
                     EXPECT_NE(message.find("C:\\lastset.5$$"), std::string::npos) << message;
                     EXPECT_EQ(s.drives.Read("lastset.5"), "[Settings]\r\nThreshold = 5\r\n");
                   }});
#ifndef _WIN32  // (Wine reads no file through a link to a file outside its drives)
  cases.push_back({"a link", "lastset.5 itself", "the link is replaced in place by the new file",
                   [](Site& s) {
                     testing::WriteHostFile(s.Outside(), "[Settings]\r\nThreshold = 5\r\n");
                     // A symbolic link cannot be created over an existing name, so the regular
                     // file goes first.
                     fs::remove(s.Host("lastset.5"));
                     std::error_code ec;
                     MakeSymlink(s.Outside(), s.Host("lastset.5"), ec);
                     if (ec) return NotHere("no symbolic links here", ec);
                     // The load reads through the link, so it finds the outside file's threshold
                     // of 5; the write must then replace the link and not its target. That is why
                     // the outside text is still the old one at the end.
                     s.RewriteLastset();
                     s.ExpectLastsetRewritten();
                     EXPECT_EQ(s.OutsideText(), "[Settings]\r\nThreshold = 5\r\n");
                   }});
#endif

  // ---- Renames onto a file another program holds: retried, a bounded number of times.
  cases.push_back({"a reader holding the target through 3 tries", "Clients.index",
                   "the 4th try puts the index in place, after pauses of 25, 50 and 75 ms",
                   [](Site& s) {
                     BusyTarget busy(3);
                     // `busy` is declared before the scope object that installs it, so it still
                     // exists when that object is destroyed.
                     platform::ScopedFileSystem use(busy);
                     clients::NewClientIndexNeeded({}, s.edict, true);
                     EXPECT_EQ(busy.tries, 4);
                     EXPECT_EQ(busy.pauses, (std::vector<int>{25, 50, 75}));
                     EXPECT_EQ(s.drives.Read("Data/Clients.index"), s.good_index);
                   }});
  cases.push_back({"a reader that never lets go", "lastset.5",
                   "10 tries, then a failure saying how long it tried; the file keeps its content",
                   [](Site& s) {
                     // A count far above the 10 tries allowed, so the rename never gets through.
                     BusyTarget busy(1000);
                     std::string message;
                     {
                       platform::ScopedFileSystem use(busy);
                       message = MessageOf([&] { s.RewriteLastset(); });
                     }
                     EXPECT_EQ(busy.tries, 10);
                     // Nine pauses lie between ten tries. Growing by 25 ms each, from 25 to 225,
                     // they add up to 1,125 ms, hence 1.1 seconds. BusyTarget does not really
                     // wait, so the time in the message has to come from the pauses asked for and
                     // not from a clock.
                     EXPECT_NE(message.find("tried 10 times over 1.1 seconds"), std::string::npos) << message;
                     EXPECT_EQ(s.drives.Read("lastset.5"), "[Settings]\r\nThreshold = 5\r\n");
                     // The new content waits in the "$$" file, as after any failed final rename.
                     EXPECT_NE(s.drives.Read("lastset.5$$").find("threshold"), std::string::npos) << s.drives.Read("lastset.5$$");
                   }});

  // ---- Unreadable is not missing.
  cases.push_back({"a page file without the right to read it", "page.nin",
                   "the store fails naming the file; the file keeps the site's choice",
                   [](Site& s) {
                     s.drives.Write("page.nin", "HipSelect = None\r\n");
                     // If a refused read were taken for a missing file, the store would write its
                     // defaults, as in the next case, and the "None" on disk would become "First".
                     // The unchanged content below rules that out.
                     Unreadable unreadable("page.nin");
                     std::string message;
                     {
                       platform::ScopedFileSystem use(unreadable);
                       message = MessageOf([&] { prefs::UserPrefs store(s.Page()); });
                     }
                     EXPECT_NE(message.find("C:\\page.nin"), std::string::npos) << message;
                     EXPECT_EQ(s.drives.Read("page.nin"), "HipSelect = None\r\n");
                   }});
  cases.push_back({"a missing page file", "page.nin", "the file is made with the defaults",
                   [](Site& s) {
                     prefs::UserPrefs store(s.Page());
                     EXPECT_EQ(store.Get("HipSelect"), T("First"));
                     EXPECT_NE(s.drives.Read("page.nin").find("HipSelect = First"), std::string::npos);
                   }});

  // ---- Page file names that lead out of the preference folder.
  for (const char* name : {"..\\..\\escape1.nin", "../escape2.nin", "sub\\escape3.nin", "C:\\escape4.nin",
                           "C:escape5.nin", "NUL.nin", "com1", "..", ""}) {
    cases.push_back({"a schema page whose file name leads elsewhere", name,
                     "the schema is refused naming the page, before any page file is made",
                     [name](Site& s) {
                       fs::create_directories(s.Host("Prefs/Settings"));
                       const Value page = Value::Tuple({T(name), T("Tab"), Names({"A"}), Dict({}),
                                                        Dict({{"A", Entry("string", T("x"), "A")}})});
                       const Value good = Value::Tuple({T("good.nin"), T("Good"), Names({"B"}), Dict({}),
                                                        Dict({{"B", Entry("string", T("y"), "B")}})});
                       // The good page sorts ahead of the bad one. Code that checked and made the
                       // pages one by one would have created good.nin before reaching "02Bad", so
                       // the file list below shows that all names are checked first.
                       s.drives.Write("Prefs/Settings/prefdict.pkl",
                                      pickle::EncodeProtocol2(Dict({{"01Good", good}, {"02Bad", page}})));
                       const std::string message =
                           MessageOf([] { prefs::PrefsDict("prefdict.pkl", "C:\\Prefs\\Settings"); });
                       EXPECT_NE(message.find("page \"02Bad\""), std::string::npos) << message;
                       // The listing starts at the root above drive C, so a file that escaped to
                       // another folder, or beside the drive, would appear in it too. Only the
                       // three files of the installation and the schema itself may be there.
                       EXPECT_EQ(testing::FilesUnder(s.drives.root()),
                                 (std::vector<std::string>{"c/Data/Clients.index", "c/Data/jdoe/CLIENT",
                                                           "c/Prefs/Settings/prefdict.pkl", "c/lastset.5"}));
                     }});
  }

  // ---- Byte-order marks and invisible characters.
  cases.push_back({"a UTF-8 byte-order mark (as Notepad writes)", "page.nin",
                   "the page reads the site's choice; nothing is replaced",
                   [](Site& s) {
                     // The mark stands directly before the "#", so a reader that kept it would not
                     // see this line as a comment, and it has no "=" either. The content check at
                     // the end includes the mark: opening the page must not rewrite the file.
                     s.drives.Write("page.nin", "\xEF\xBB\xBF# Masking\r\nHipSelect = None\r\n");
                     prefs::UserPrefs store(s.Page());
                     EXPECT_EQ(store.Get("HipSelect"), T("None"));
                     EXPECT_EQ(s.drives.Read("page.nin"), "\xEF\xBB\xBF# Masking\r\nHipSelect = None\r\n");
                   }});
  cases.push_back({"a UTF-8 byte-order mark", "lastset.5", "the file reads as without it",
                   [](Site& s) {
                     s.drives.Write("lastset.5", "\xEF\xBB\xBF[Settings]\r\nThreshold = 5\r\n");
                     // Had the mark stayed attached to the bracket, the section header would not
                     // be recognised and this lookup could not give "5".
                     EXPECT_EQ(ini::LoadConfig("C:\\lastset.5").Get("settings.threshold"), "5");
                   }});
  cases.push_back({"a line of a zero-width space and no \"=\"", "page.nin",
                   "the message shows the invisible character escaped",
                   [](Site& s) {
                     // The three bytes E2 80 8B are the zero-width space in UTF-8. Printed raw,
                     // the message would show a line that looks ordinary, so each of these bytes
                     // must appear as a \x escape.
                     s.drives.Write("page.nin", "\xE2\x80\x8BHipSelect None\r\n");
                     const std::string message = MessageOf([&] { prefs::UserPrefs store(s.Page()); });
                     EXPECT_NE(message.find("\"\\xe2\\x80\\x8bHipSelect None\""), std::string::npos) << message;
                   }});

  // ---- velmora-data on what it is given.
  cases.push_back({"clients scan of a folder that is not there", "C:\\Nowhere",
                   "exit 1, a message on standard error, nothing on standard output",
                   [](Site& s) {
                     // The program is run as a separate process and is given the folder's host
                     // path, not a "C:\\" name.
                     const testing::CliRun run =
                         testing::RunVelmoraData({"clients", "scan", (s.drives.c() / "Nowhere").string()});
                     EXPECT_EQ(run.status, 1);
                     EXPECT_EQ(run.out, "");
                     EXPECT_NE(run.err.find("no data directory"), std::string::npos) << run.err;
                   }});
  // Each key would change its meaning as a line of an ini file: a line break, a "]" inside the
  // section name, the start of a comment ("#", ";" and "rem" in either case), a leading blank, a
  // separator inside the name, or an empty name.
  for (const char* key : {"s.a\\nb", "s]x.a", "s.#a", "s.;a", "s.rem a", "s.REM b", "s. a", "s.a=b",
                          "s.a:b", "s."}) {
    cases.push_back({"ini write of a key that cannot read back", key,
                     "refused naming the key; no file written",
                     [key](Site& s) {
                       const fs::path json = s.Host("dict.json");
                       // The key is pasted into the JSON unescaped, so the backslash and "n" of
                       // the first key reach the program as a real line break. The second entry,
                       // "t.b", is fine by itself: one bad key must stop the whole dictionary and
                       // not just be left out.
                       testing::WriteHostFile(json, std::string("{\"") + key + "\": \"1\", \"t.b\": \"2\"}");
                       const testing::CliRun written = testing::RunVelmoraData({"ini", "write", json.string()});
                       EXPECT_EQ(written.status, 1) << written.err;
                       EXPECT_EQ(written.out, "");
                       EXPECT_NE(written.err.find("cannot be written so that it reads back"), std::string::npos)
                           << written.err;
                       const fs::path out = s.Host("out.ini");
                       const testing::CliRun replaced =
                           testing::RunVelmoraData({"ini", "replace", json.string(), out.string()});
                       EXPECT_EQ(replaced.status, 1) << replaced.err;
                       // The keys have to be checked before the output is opened; otherwise the
                       // refused replace would leave an empty or partial file here.
                       EXPECT_FALSE(fs::exists(out));
                     }});
  }
  cases.push_back({"ini write of keys that read back", "s.a-b_c (d)", "written, and read back to the same keys",
                   [](Site& s) {
                     const fs::path json = s.Host("dict.json");
                     // Keys close to the refused ones that must still pass: a blank inside the
                     // name, parentheses, a second dot and a section that starts with "[". They
                     // keep the check from growing too strict.
                     testing::WriteHostFile(json, "{\"s.a-b_c (d)\": \"1\", \"x.y.z\": \"2\", \"[t.u\": \"3\"}");
                     const fs::path out = s.Host("out.ini");
                     const testing::CliRun run =
                         testing::RunVelmoraData({"ini", "replace", json.string(), out.string()});
                     // A failed ASSERT returns from this lambda only, so the remaining cases of
                     // the table still run.
                     ASSERT_EQ(run.status, 0) << run.err;
                     const testing::CliRun read = testing::RunVelmoraData({"ini", "read", out.string()});
                     EXPECT_NE(read.out.find("{\"s.a-b_c (d)\":\"1\",\"x.y.z\":\"2\",\"[t.u\":\"3\""), std::string::npos)
                         << read.out;
                   }});

#ifndef _WIN32
  // ---- Files that are no files: refused at once, never waited on.
  cases.push_back({"a FIFO", "Clients.index", "the index is rebuilt from the folder, without waiting",
                   [](Site& s) {
                     MakeFifo(s.Host("Data/Clients.index"));
                     s.ExpectIndexRebuilt();
                   }});
  cases.push_back({"a link to /dev/zero", "Clients.index", "the index is rebuilt, nothing read from the device",
                   [](Site& s) {
                     // The good index has to make room for the link. /dev/zero never reports an
                     // end of file, so a reader that went on until the end would fill memory
                     // without finishing.
                     fs::remove(s.Host("Data/Clients.index"));
                     fs::create_symlink("/dev/zero", s.Host("Data/Clients.index"));
                     s.ExpectIndexRebuilt();
                   }});
  cases.push_back({"a FIFO", "lastset file", "the read fails naming the file, without waiting",
                   [](Site& s) {
                     MakeFifo(s.Host("lastset.5"));
                     const std::string message = MessageOf([] { ini::LoadConfig("C:\\lastset.5"); });
                     EXPECT_NE(message.find("C:\\lastset.5"), std::string::npos) << message;
                     EXPECT_NE(message.find("no regular file"), std::string::npos) << message;
                   }});
  cases.push_back({"a link to /dev/zero", "prefdict.pkl", "the schema is refused naming the file",
                   [](Site& s) {
                     fs::create_symlink("/dev/zero", s.Host("prefdict.pkl"));
                     std::string why;
                     // Unlike the calls tested through MessageOf, ReadSchemaFile reports a refusal
                     // by its result and through `why`, so nothing is caught here.
                     EXPECT_FALSE(prefs::ReadSchemaFile("C:\\prefdict.pkl", &why));
                     EXPECT_NE(why.find("C:\\prefdict.pkl"), std::string::npos) << why;
                   }});
  // ---- Pickles of one-byte values, 8 MiB each, decoded by velmora-data
  // within 32 bytes of address space per input byte (and a fixed 48 MiB for
  // the program itself): each used to take 45 to 89 per byte and ran out
  // (std::bad_alloc). No sanitizer run: its shadow memory takes terabytes of
  // address space. (Linux only: the limit is set with the shell's ulimit.)
#if !defined(__SANITIZE_ADDRESS__)
  {
    constexpr size_t kSize = size_t{8} << 20;
    auto repeat = [](const std::string& unit, size_t count) {
      std::string out;
      out.reserve(unit.size() * count);
      for (size_t i = 0; i < count; ++i) out += unit;
      return out;
    };
    // Streams in which one or two bytes of input make a whole value: "2" duplicates the top of the
    // stack, "K\x01" is the integer 1, and "]a" appends a new empty list. With 8 MiB, the first
    // gives over 8 million items and the others over 4 million each. The texts are std::string
    // literals because they hold a zero byte.
    const struct {
      const char* shape;
      std::string stream;
    } shapes[] = {
        {"DUP after DUP of one None", "\x80\x02]q\x00(N"s + std::string(kSize, '2') + "e."},
        {"one APPENDS of small integers", "\x80\x02]q\x00("s + repeat("K\x01", kSize / 2) + "e."},
        {"empty lists appended one by one", "\x80\x02]q\x00"s + repeat("]a", kSize / 2) + "."},
    };
    for (const auto& shape : shapes) {
      cases.push_back({shape.shape, "a pickle read by velmora-data under an address-space limit",
                       "refused for memory with the reader's message, never out of memory",
                       [stream = shape.stream](Site& s) {
                         s.drives.Write("hostile.pkl", stream);
                         // In KiB, the unit of `ulimit -v`: 49,152 for the program plus 32 times 8
                         // MiB, which is 262,144, makes 311,296 KiB or 304 MiB.
                         const size_t limit_kib = (48u << 10) + 32 * stream.size() / 1024;
                         // After the script come its arguments: "sh" is $0, the limit $1, the
                         // program $2 and the file $3, so paths with blanks need no quoting of
                         // their own. The limit applies to the shell and is kept across exec,
                         // which puts the program in the shell's place.
                         const testing::CliRun run = testing::RunProgram(
                             {"sh", "-c", "ulimit -v \"$1\" && exec \"$2\" pickle \"$3\"", "sh",
                              std::to_string(limit_kib), testing::BuiltProgram("velmora-data"),
                              s.Host("hostile.pkl").string()});
                         EXPECT_EQ(run.status, 1);
                         // The reader's own bound of 28 bytes per input byte lies below the 32
                         // granted by the limit, so it must be the reader that stops first, with
                         // its message, and not a failed allocation.
                         EXPECT_NE(run.err.find("needs more memory than 28 times the input size allows"),
                                   std::string::npos)
                             << run.err;
                       }});
    }
  }
#endif
  // ---- Files beyond the bound of their kind: refused before reading.
  cases.push_back({"a sparse file of 300 MiB", "Clients.index", "the index is rebuilt, nothing read",
                   [](Site& s) {
                     MakeSparse(s.Host("Data/Clients.index"), uintmax_t{300} << 20);
                     s.ExpectIndexRebuilt();
                   }});
  cases.push_back({"a sparse file of 100 MiB", "lastset file", "the read fails naming the file and the bound",
                   [](Site& s) {
                     // Above the 64 MiB that the message must name. The file has no real content,
                     // so a reader that checked the size too late would take in 100 MiB of zeros.
                     MakeSparse(s.Host("lastset.5"), uintmax_t{100} << 20);
                     const std::string message = MessageOf([] { ini::LoadConfig("C:\\lastset.5"); });
                     EXPECT_NE(message.find("C:\\lastset.5"), std::string::npos) << message;
                     EXPECT_NE(message.find("64 MiB"), std::string::npos) << message;
                   }});
  // ---- DOS attributes as a Linux workstation's SMB mount shows them.
  for (const char* name : {"user.cifs.dosattrib", "user.smb3.dosattrib"}) {
    cases.push_back({"a client folder hidden on the Windows share, seen through the kernel's SMB client", name,
                     "the folder reads as hidden (Samba's own user.DOSATTRIB first when both are there)",
                     [name](Site& s) {
                       // The CLIENT files are empty; they are written so that the two folders
                       // exist to carry the attributes.
                       s.drives.Write("Data/sham/CLIENT", "");
                       s.drives.Write("Data/both/CLIENT", "");
                       const std::string sham = s.Host("Data/sham").string(), both = s.Host("Data/both").string();
                       // 0x00000002 (hidden) in little-endian bytes, as the kernel gives it.
                       if (testing::RunProgram({"setfattr", "-n", name, "-v", "0x02000000", sham}).status != 0 ||
                           testing::RunProgram({"setfattr", "-n", name, "-v", "0x02000000", both}).status != 0 ||
                           testing::RunProgram({"setfattr", "-n", "user.DOSATTRIB", "-v", "\"0x4\"", both}).status != 0)
                         return NotHere("no user extended attributes here", {});
                       // 0x2 is the hidden bit planted above and 0x10 the directory bit, which is
                       // not in the planted value and must be added for a folder.
                       EXPECT_EQ(Fs().Attributes("C:\\Data\\sham"), 0x2u | 0x10u);
                       // The same attributes are asked for a second way, through an opened
                       // directory, and both ways must agree.
                       EXPECT_EQ(Fs().OpenDirectory("C:\\Data")->OpenSubdirectory("sham")->Attributes(), 0x2u | 0x10u);
                       // This folder carries both attributes, with different values: 0x4 in
                       // user.DOSATTRIB and 0x2 in the other. A result of 0x4 without the hidden
                       // bit shows that the first wins and that the two are not combined.
                       EXPECT_EQ(Fs().Attributes("C:\\Data\\both"), 0x4u | 0x10u);
                     }});
  }
  // ---- Permissions kept; a read-only file not replaced.
  cases.push_back({"a private file (mode 600)", "lastset.5", "the rewritten file is still 600",
                   [](Site& s) {
                     // The rewrite puts a new file in the old one's place, and a new file gets its
                     // mode from the umask, often one that others can read. The old mode must be
                     // carried over on purpose.
                     fs::permissions(s.Host("lastset.5"), fs::perms::owner_read | fs::perms::owner_write);
                     s.RewriteLastset();
                     s.ExpectLastsetRewritten();
                     EXPECT_EQ(fs::status(s.Host("lastset.5")).permissions() & fs::perms::mask,
                               fs::perms::owner_read | fs::perms::owner_write);
                   }});
  cases.push_back({"a group-readable index (mode 640)", "Clients.index", "the rebuilt index is still 640",
                   [](Site& s) {
                     const fs::perms mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
                     fs::permissions(s.Host("Data/Clients.index"), mode);
                     clients::NewClientIndexNeeded({}, s.edict, true);
                     EXPECT_EQ(fs::status(s.Host("Data/Clients.index")).permissions() & fs::perms::mask, mode);
                   }});
  cases.push_back({"a read-only file (mode 444)", "lastset.5",
                   "the rewrite fails saying it is read-only; the file keeps its content and mode",
                   [](Site& s) {
                     // On Linux, renaming over a file needs write permission on its folder, not on
                     // the file, so the system would let the replacement happen. The refusal
                     // therefore has to come from a check of the file's mode, which also works
                     // when the tests run as root.
                     const fs::perms mode = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
                     fs::permissions(s.Host("lastset.5"), mode);
                     const std::string message = MessageOf([&] { s.RewriteLastset(); });
                     EXPECT_NE(message.find("C:\\lastset.5: the file is read-only"), std::string::npos) << message;
                     EXPECT_EQ(s.drives.Read("lastset.5"), "[Settings]\r\nThreshold = 5\r\n");
                     EXPECT_EQ(fs::status(s.Host("lastset.5")).permissions() & fs::perms::mask, mode);
                     s.ExpectNoSiblings();
                   }});
  cases.push_back({"a file of another owner", "lastset.5",
                   "the rewritten file keeps its owner and group where the writer may give them",
                   [](Site& s) {
                     if (::geteuid() != 0) return NotHere("only root may give a file away", {});
                     // Owner and group get different numbers, so that mixing the two up would fail
                     // the checks.
                     ASSERT_EQ(::chown(s.Host("lastset.5").c_str(), 1234, 4321), 0);
                     s.RewriteLastset();
                     struct stat st;
                     ASSERT_EQ(::stat(s.Host("lastset.5").c_str(), &st), 0);
                     EXPECT_EQ(st.st_uid, 1234u);
                     EXPECT_EQ(st.st_gid, 4321u);
                   }});
  // ---- Another writer that holds the sibling: waited for, a few seconds.
  cases.push_back({"another program's lock held on", "Clients.indexWORK",
                   "the rebuild fails after a few seconds saying another program is writing; nothing changed",
                   [](Site& s) {
                     s.drives.Write("Data/Clients.indexWORK", "theirs");
                     const int held = ::open(s.Host("Data/Clients.indexWORK").c_str(), O_RDONLY);
                     ASSERT_GE(held, 0);
                     // A flock lock belongs to the open file, not to the process, so the rebuild's
                     // own open of the same file conflicts with it although both happen in this
                     // process. Opening it read-only is enough to take the lock.
                     ASSERT_EQ(::flock(held, LOCK_EX), 0);
                     const std::string message =
                         MessageOf([&] { clients::NewClientIndexNeeded({}, s.edict, true); });
                     ::close(held);
                     EXPECT_NE(message.find("C:\\Data\\Clients.index: another program is writing it"),
                               std::string::npos)
                         << message;
                     // The sibling must not be truncated or removed before its lock is obtained,
                     // or the other writer's content would be lost.
                     EXPECT_EQ(s.drives.Read("Data/Clients.indexWORK"), "theirs");
                     EXPECT_EQ(s.drives.Read("Data/Clients.index"), s.good_index);
                   }});
  cases.push_back({"a FIFO", "lastset.5$$", "the rewrite removes it and goes on, without waiting",
                   [](Site& s) {
                     // Opening a FIFO for writing waits for a reader, and none ever comes here, so
                     // it has to be removed before any such open.
                     MakeFifo(s.Host("lastset.5$$"));
                     s.RewriteLastset();
                     s.ExpectLastsetRewritten();
                     s.ExpectNoSiblings();
                   }});
#else
  cases.push_back({"a device name", "C:\\NUL", "the read fails naming it as no regular file",
                   [](Site&) {
                     // Caught here and not through MessageOf, because the error number is what is
                     // checked.
                     try {
                       Fs().ReadFile("C:\\NUL");
                       ADD_FAILURE() << "read";
                     } catch (const FileError& e) {
                       EXPECT_EQ(e.error_number(), EINVAL) << e.what();
                     }
                   }});
  cases.push_back({"the read-only attribute", "lastset.5",
                   "the rewrite fails saying it is read-only; the file keeps its content",
                   [](Site& s) {
                     Fs().SetAttributes("C:\\lastset.5", FILE_ATTRIBUTE_READONLY);
                     const std::string message = MessageOf([&] { s.RewriteLastset(); });
                     // Cleared right after the attempt, ahead of the checks, because Windows
                     // refuses a plain delete of a read-only file.
                     Fs().SetAttributes("C:\\lastset.5", FILE_ATTRIBUTE_NORMAL);
                     EXPECT_NE(message.find("C:\\lastset.5: the file is read-only"), std::string::npos) << message;
                     EXPECT_EQ(s.drives.Read("lastset.5"), "[Settings]\r\nThreshold = 5\r\n");
                     s.ExpectNoSiblings();
                   }});
  cases.push_back({"the hidden attribute", "lastset.5", "the rewritten file is hidden still",
                   [](Site& s) {
                     // A new file does not take over the attributes of the one it replaces, so the
                     // rewrite has to copy the hidden bit itself.
                     Fs().SetAttributes("C:\\lastset.5", FILE_ATTRIBUTE_HIDDEN);
                     s.RewriteLastset();
                     s.ExpectLastsetRewritten();
                     EXPECT_NE(Fs().Attributes("C:\\lastset.5") & FILE_ATTRIBUTE_HIDDEN, 0u);
                   }});
  cases.push_back({"a reader that holds the file without sharing deletion", "lastset.5",
                   "10 tries, then a failure saying how long it tried; the file keeps its content",
                   [](Site& s) {
                     // Sharing for reading lets the rewrite load the file, but without
                     // FILE_SHARE_DELETE no rename can replace it while the handle is open. This
                     // time the pauses are real, so the case takes over a second.
                     HANDLE held = CreateFileW(s.Host("lastset.5").wstring().c_str(), GENERIC_READ, FILE_SHARE_READ,
                                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
                     ASSERT_NE(held, INVALID_HANDLE_VALUE);
                     const std::string message = MessageOf([&] { s.RewriteLastset(); });
                     // MessageOf has caught the error by now, so the handle is closed whether or
                     // not the rewrite threw, and before any check.
                     CloseHandle(held);
                     EXPECT_NE(message.find("tried 10 times"), std::string::npos) << message;
                     EXPECT_EQ(s.drives.Read("lastset.5"), "[Settings]\r\nThreshold = 5\r\n");
                   }});
#endif
  return cases;
}

TEST(HostileDrive, EveryCaseEndsAsItMust) {
  for (const HostileCase& c : Cases()) {
    SCOPED_TRACE(std::string(c.attack) + " as " + c.file + ": " + c.must);
    // A new installation for each case, so nothing planted or damaged by one can affect the next.
    Site site;
    // An error that a case did not expect is recorded under its trace and ends that case only; the
    // loop goes on with the rest of the table.
    try {
      c.plant_and_check(site);
    } catch (const std::exception& e) {
      ADD_FAILURE() << "unexpected error: " << e.what();
    }
  }
}

}  // namespace
}  // namespace velmora
