// INI store: reads INI files and INI text into flat ConfigDicts
// ("section.option" -> value, both names lower case) and writes such
// dictionaries back, optionally merged into the lines of the old file so that
// its comments and order survive.
//
// Reading is one pass over the bytes; contents are never decoded. Options of
// a [DEFAULT] section are listed with every other section, and values holding
// "%(" are expanded (%(name)s references, %% for a percent sign, 10 levels).
// Every failure of a read is an ini::Error (below) naming the file and line;
// no partial dictionary ever reaches the caller. A read's result is bounded:
// keys and values together (after defaults and expansion) may take at most
// kExpansionFactor times the input size plus kExpansionFloor bytes.
//
// Writing produces CR LF line ends. WriteConfig replaces a file through the
// sibling names "$$" (new content, flushed to stable storage before it is
// renamed into place) and "X" (the old content, until the rename is done).
// Every file access goes through platform::Fs().
//
//   ConfigDict d = ini::LoadConfig("C:\\Velmora\\CLIENTS\\jdoe\\SMR\\lastset.bar");
//   d.Set("settings.threshold", "7");
//   ini::WriteConfig(d);   // rewrites the file named by d's "__filename"
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/config_dict.h"
#include "platform/file_system.h"

namespace velmora::ini {

// Levels of %(name)s expansion before a value that still holds a reference
// fails the read.
inline constexpr int kMaxInterpolationDepth = 10;
// The bound on a read's output (and on the work of expansion), see above.
inline constexpr size_t kExpansionFactor = 8;
inline constexpr size_t kExpansionFloor = 64u << 20;
// LoadSingleConfig reads at most this many characters (CR LF counts as one).
inline constexpr size_t kSingleConfigLimit = 100000;
// A ParsingError keeps at most this many bad lines with their text.
inline constexpr size_t kMaxListedErrors = 100;

// The key that holds the path a dictionary was read from; never written.
inline constexpr std::string_view kFilenameKey = "__filename";

// ---- Errors -----------------------------------------------------------------

// Base of the INI store's errors. file() is the path text given to the call,
// or "<string>" for text held in memory.
class Error : public std::runtime_error {
 public:
  Error(std::string file, const std::string& what);
  const std::string& file() const { return file_; }

 private:
  std::string file_;
};

// Input/output failure: what() is "no config file: <path>" when the path does
// not pass the access test, else the platform's message for the failed read.
class IoError : public Error {
 public:
  using Error::Error;
};

// An option or other line before the first section header. The read stops at
// that line. what(): "<file>, line N: no section header before 'text'".
class MissingSectionHeaderError : public Error {
 public:
  MissingSectionHeaderError(std::string file, size_t line, std::string text);
  size_t line() const { return line_; }
  const std::string& text() const { return text_; }

 private:
  size_t line_;
  std::string text_;
};

// Lines inside sections that are neither comments, continuations, headers
// nor option lines, found by reading the whole input. what() lists them:
// "<file>: syntax error in line 4: 'abc'; line 9: 'def'" (the first
// kMaxListedErrors of them, then "and N more").
class ParsingError : public Error {
 public:
  struct BadLine {
    size_t line;
    std::string text;
  };
  ParsingError(std::string file, std::vector<BadLine> lines, size_t count);
  // The first kMaxListedErrors bad lines, in file order.
  const std::vector<BadLine>& lines() const { return lines_; }
  // How many bad lines the input held.
  size_t count() const { return count_; }

 private:
  std::vector<BadLine> lines_;
  size_t count_;
};

// A value that cannot be expanded: a reference to an option that neither the
// section nor the defaults hold, a "%(" that does not start a "%(name)s"
// reference, a reference still present after kMaxInterpolationDepth levels,
// or an expansion beyond the read's bound. what() names file, section,
// option and the problem.
class InterpolationError : public Error {
 public:
  InterpolationError(std::string file, std::string section, std::string option,
                     const std::string& problem);
  const std::string& section() const { return section_; }
  const std::string& option() const { return option_; }

 private:
  std::string section_;
  std::string option_;
};

// A read whose dictionary (defaults listed with every section) would exceed
// the bound above, or of an input of 4 GB or more.
class LimitError : public Error {
 public:
  using Error::Error;
};

// WriteConfig with exc set and no target: the dictionary has no "__filename"
// and no new name was given.
class NoFileNameError : public Error {
 public:
  NoFileNameError();
};

// ---- Reading ----------------------------------------------------------------

// Reads the INI file at path text `singlefilename` into a copy of `config`
// (the file's entries replace entries of the same key, new keys follow in
// file order: each section's own options, then the defaults it did not
// override) and adds "__filename" = `singlefilename`. A directory reads as an
// empty file. Throws IoError "no config file" when the path fails the access
// test for reading, IoError when the file cannot be read,
// MissingSectionHeaderError, ParsingError, InterpolationError or LimitError.
ConfigDict LoadConfig(const std::string& singlefilename, const ConfigDict& config = {});

// The same for INI text held in memory; no access test, no "__filename"
// added (one inherited from `config` stays). Errors name the file "<string>".
ConfigDict LoadConfigString(std::string_view str, const ConfigDict& config = {});

// Reads a file of option lines without section headers into a copy of
// `config`, keyed by the bare option name in lower case: the first
// kSingleConfigLimit characters are read as the body of one unnamed section
// (options of a section header inside the file belong to that section and
// are ignored; a [DEFAULT] section's options are listed). Returns the copy of
// `config` unchanged when the file cannot be opened. Throws ParsingError,
// InterpolationError or LimitError; line numbers are the file's own.
ConfigDict LoadSingleConfig(const std::string& singlefilename, const ConfigDict& config = {});

// ---- Grouped keys and the numeric-prefix order -------------------------------

// MakesXdict's result: group text -> member texts, groups in the order of
// their first member, members in dictionary order.
class XDict {
 public:
  using Group = std::pair<std::string, std::vector<std::string>>;

  // The members of `group`, or nullptr.
  const std::vector<std::string>* Find(std::string_view group) const;
  // Appends `member` to `group`'s list, creating the group at the end.
  void Add(std::string_view group, std::string member);

  size_t size() const { return groups_.size(); }
  bool empty() const { return groups_.empty(); }
  const std::vector<Group>& items() const { return groups_; }
  auto begin() const { return groups_.begin(); }
  auto end() const { return groups_.end(); }

 private:
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
  };
  std::vector<Group> groups_;
  std::unordered_map<std::string, size_t, Hash, std::equal_to<>> index_;  // -> groups_ position
};

// Groups the dotted keys of `dict` (keys without a dot are skipped). Without
// `expected_dots`, or when it exceeds the key's number of dot-separated parts
// p, the group is the first p-1 parts and the member the last part; otherwise
// the group is the first expected_dots+1 parts and the member the remaining
// parts ("" when none remain). Never fails.
//   "settings.threshold" -> settings: [threshold];  "a.b.c" -> a.b: [c]
//   expected_dots 1: "a.b" -> a.b: [""];  expected_dots 0: "a.b.c" -> a: [b.c]
XDict MakesXdict(const ConfigDict& dict, std::optional<size_t> expected_dots = std::nullopt);

// Compares two texts by their leading runs of decimal digits: a text with a
// run stands for the run's value (any length), one without for itself;
// numbers compare by value, texts bytewise, and a number is less than any
// text. Returns -1, 0 or 1. "9" < "10" < "x"; "007" == "7"; "6i" == "6r".
int numsort(std::string_view val1, std::string_view val2);

// ---- Writing ----------------------------------------------------------------

// Writes the INI text for `dict` to `fd` (CR LF line ends) and returns the
// number of keys without a dot ("__filename" not counted); an empty `dict`
// stands for none. When `dict` has "__filename" and that file can be read,
// the dictionary is merged into its lines (comments and order kept, values
// replaced in place, options and sections the dictionary no longer holds
// dropped, new options flushed at the end of their section, new sections
// appended); otherwise every key is appended, grouped by the text before its
// first dot. A key whose text after the first dot would not read back as an
// option name (it holds ":" or "=", or starts a comment, header or
// continuation line, as for the section "a.b:c" and option "x") is split at
// the first later dot that reads back instead ("[a.b:c]" then "x=..."). `sorted`: "" for dictionary order, first character 'n' for
// numsort order, anything else for byte order. Later lines of a value that
// holds line breaks are written indented, so they read back as continuation
// lines; so is a first line that the option line would change (its first ";"
// after white space, exactly "\"\"", or a "]" after an option name that
// starts with "["), after an empty value on the option line.
// `force` has no effect. Errors of `fd` (platform::FileError) reach
// the caller; `fd` is neither opened nor closed.
int WriteConfigFD(platform::WritableFile& fd, const ConfigDict& dict, bool force = false,
                  std::string_view sorted = {});

// Writes `dict` (without merging) to the file named by its "__filename", or
// to `newname` when given (then no other file is touched). Replacing the
// named file: the content goes to "<file>$$" (held against other writers,
// see platform::FileSystem::OpenExclusive), is flushed to stable storage;
// then an old "<file>X" is deleted, the file gets the second name "<file>X",
// "<file>$$" is renamed to the file (which so never goes missing), the
// directory is synced and "<file>X" is deleted. When two programs save one
// file at once, they take turns and the last one wins. Returns
// WriteConfigFD's count; -1 when there is
// neither "__filename" nor `newname`, -3 when the output file cannot be
// created; with `exc` set those two throw NoFileNameError and the
// platform::FileError instead. Throws platform::FileError when writing the
// output, deleting an old "X" file, the final rename or the directory sync
// fails: the target then holds its old content (a failed "$$" file is
// removed when possible; after a failed final rename so is "<file>X"
// again), or after a failed sync the new content. A busy target is tried
// again (platform::RenameReplacing); a read-only one is refused.
// Whether WriteConfig writes the dictionary key `key` so that it reads back
// as the same key: its section as a header line and its option as an option
// line. Not so for a line break in either, a "]" in the section, or an option
// that the reader takes for a comment ("#", ";" or "rem" first), a
// continuation (white space first) or one that ends earlier (a ":" or "="
// in it, white space at its end). True for keys that are not written (the
// file name, keys without a dot).
bool KeyWritesBack(std::string_view key);

int WriteConfig(const ConfigDict& dict, bool force = false,
                const std::optional<std::string>& newname = std::nullopt,
                std::string_view sorted = {}, bool exc = false);

}  // namespace velmora::ini
