// The fuzz targets' bodies: one function per target, fed one input, which
// runs the module's entry points on it and checks what must hold for every
// input. Each module's targets are in a file of their own (the headings
// below), with the helpers they share in support.h; entries.cc holds the
// table of every target. They are shared by the libFuzzer executable
// (fuzzer.cc, built with -DVELMORA_FUZZ=ON) and by the ordinary test run,
// which replays the seed corpora and every input that once broke something
// (tests/data/fuzz/).
//
// An input may make the module refuse it with the module's own error; that
// is caught here. A broken property throws InvariantError; any other
// exception, a crash or a sanitizer report is a finding too.
//
//   velmora::fuzz::Target target = *velmora::fuzz::FindTarget("ini_read");
//   target.run(bytes);   // throws InvariantError when a property fails
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::fuzz {

// A property that must hold for every input and did not; what() says which.
class InvariantError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

struct Target {
  const char* name;  // also the folder of its corpus and regression inputs
  void (*run)(std::string_view input);
};

// ---- platform_targets.cc

// Windows path texts: HostPath of a drive path or a path from the root of
// the current drive stays under that drive's folder, however many ".." it
// holds.
void HostPathText(std::string_view input);

// Registry key names: keyNameMake of the input's lines (as texts and as a
// sequence value) gives one name, which the registry in memory opens exactly
// when it names a key under a root; the key is then created, holds a value
// set on it, is found again with its letters in upper case, and no handle
// stays open.
void RegistryKeys(std::string_view input);

// ---- pickle_targets.cc

// The pickle reader: Decode refuses with DecodeError or gives a value that
// the protocol 2 writer writes and Decode reads back the same; the client
// index reader agrees with Decode on what it accepts and what it reads.
void PickleRead(std::string_view input);

// ---- inistore_targets.cc

// LoadConfigString on the input (and LoadSingleConfig on it as a file): the
// result is a dictionary of lower-case dotted keys with trimmed values, and
// the dictionary written out by WriteConfigFD reads back the same.
void IniRead(std::string_view input);

// The merge writer: the input is an old file, a NUL byte, and INI text of
// changes (an option whose value is "~" deletes that key). The old file's
// dictionary with the changes, merged into the old file's lines, reads back
// with every written key holding its value.
void IniMerge(std::string_view input);

// ---- clients_targets.cc

// The client index: the input decoded as an index file reads back the same
// after EncodeClientIndex; an index built from the input's lines (key, id,
// full name, GUID, class codes, separated by tabs) survives encode, decode
// and the general reader.
void ClientIndexRoundTrip(std::string_view input);

// Compressed GUIDs: xconvert gives 26 alphabet symbols ending in one of
// 0 4 8 C G L Q U, which convertx expands to a registry form that compresses
// back; convertx accepts exactly the texts of 26 alphabet symbols, and what it
// expands compresses back to its input with the last symbol's two padding
// bits cleared.
void Guid(std::string_view input);

// The date-of-birth field's check: a text other than a valid date is partial
// exactly when made of digits and "/" only; a valid date is three runs of
// digits, valid too in the other two orders and with "-", and shows its
// month and day.
void DateCheck(std::string_view input);

// The code-name checks of client creation: the input's first line is the
// typed text, the other lines client lines. Only texts of ASCII letters,
// digits, "_" and "-" starting with a letter pass; the keystroke check
// scrolls to the first name not below the text and fails on a name taken;
// the OK check accepts the trimmed text exactly when it is a code name not
// taken, and agrees with the keystroke check on a text without blanks.
void CodeName(std::string_view input);

// The layout catalogue of a dictionary (one code, a tab and a description a
// line): every code once beside its stage file, the preferred codes first,
// and the look-ups (codes by position, titles, buttons) over it agree.
void LayoutLists(std::string_view input);

// ---- prefs_targets.cc

// A preference file of a fixed page holding one preference of every type:
// read with and without a reporter; a page that reads is written and reads
// back with the same values.
void PrefsFile(std::string_view input);

// The font literal: what parses prints, and the print parses back to the
// same value and prints the same again.
void FontLiteral(std::string_view input);

// base64: encoding then decoding gives the bytes back; what decodes encodes
// in the stated form and decodes again to the same bytes.
void Base64(std::string_view input);

// ---- prefeditor_targets.cc

// A preference page's "Save" of typed field texts (the input's NUL-separated
// fields, one a row of the page of PrefsFile in its order): number fields
// give numbers; the store takes each value or refuses it with a ValueError;
// what it wrote reads back without a report and is then stable. After a
// whole save, saving what the rows show is taken whole, and a third save
// gives the same page.
void PrefsSave(std::string_view input);

// A font button's reading of its variable's text: the settings name the
// font spec's family, and the literal printed from the text reads as the
// same font spec and settings.
void FontButton(std::string_view input);

// Every target, in a fixed order.
const std::vector<Target>& Targets();
std::optional<Target> FindTarget(std::string_view name);

}  // namespace velmora::fuzz
