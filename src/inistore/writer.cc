// The comment-preserving INI writer: a merge pass over the old file's lines,
// an append pass for what the merge did not place, and WriteConfig's
// replacement of a file through the "$$" and "X" names.
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/text.h"
#include "inistore/ini.h"
#include "inistore/internal/lines.h"
#include "platform/paths.h"

namespace velmora::ini {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr size_t kFlushSize = 64 * 1024;

using internal::ClassifyLine;
using internal::LineKind;

// The name of a header line, or nothing. A header is any line the reader
// takes as one: the writer's own class ("[" letters, digits, _-.*,(){} and
// blanks "]") widened, so that a section whose name holds other characters
// is merged or dropped as a whole instead of being taken for lines of the
// section before it.
std::optional<std::string_view> HeaderName(std::string_view line) {
  const internal::LineParts parts = ClassifyLine(line);
  if (parts.kind != LineKind::kHeader) return std::nullopt;
  return parts.name;
}

// Buffered lines to the caller's stream, each ended with CR LF.
class Output {
 public:
  explicit Output(platform::WritableFile& fd) : fd_(fd) {}

  void Line(std::string_view text) {
    buffer_.append(text);
    buffer_.append(kLineEnd);
    if (buffer_.size() >= kFlushSize) Flush();
  }

  // "name=value". A value's later lines are indented so that they read back
  // as continuation lines instead of lines of their own (which could
  // otherwise open sections or options). A first line that the reader would
  // not take as it stands goes to a continuation line too, after an empty
  // one on the option line: the reader joins them to the same value.
  void OptionLine(std::string_view name, std::string_view value) {
    buffer_.append(name);
    buffer_ += '=';
    if (FirstLineNeedsItsOwnLine(name, value)) {
      buffer_.append(kLineEnd);
      buffer_ += '\t';
    }
    size_t nl;
    while ((nl = value.find('\n')) != std::string_view::npos) {
      std::string_view first = value.substr(0, nl);
      if (!first.empty() && first.back() == '\r') first.remove_suffix(1);
      buffer_.append(first);
      buffer_.append(kLineEnd);
      buffer_ += '\t';
      value.remove_prefix(nl + 1);
    }
    Line(value);
  }

  // Whether the reader would read the value's first line back as other
  // than it is (white space at its ends aside) on the option line itself:
  // an inline comment cut off, two double quotes taken for the empty value,
  // or a "]" in it making the line of a name that starts with "[" a section
  // header.
  bool FirstLineNeedsItsOwnLine(std::string_view name, std::string_view value) {
    std::string_view first = value.substr(0, value.find('\n'));
    if (!first.empty() && first.back() == '\r') first.remove_suffix(1);
    std::string& line = scratch_;
    line.assign(name);
    line += '=';
    line += first;
    return ClassifyLine(line).kind == LineKind::kHeader ||
           internal::OptionValue(line, name.size()) != Trim(first);
  }

  void Flush() {
    if (buffer_.empty()) return;
    fd_.Write(buffer_);
    buffer_.clear();
  }

 private:
  platform::WritableFile& fd_;
  std::string buffer_;
  std::string scratch_;  // an option line as the reader would see it
};

bool IsOptionNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("_-.*,(){}").find(c) != std::string_view::npos;
}

// The name of an option line that the merge matches against the
// dictionary, or nothing: an option line whose name is made of the writer's
// name characters only, with nothing but blanks and tabs between it and the
// separator. Other option lines are dropped (their values written anew).
std::optional<std::string_view> OptionName(const internal::LineParts& parts, std::string_view line) {
  if (parts.kind != LineKind::kOption) return std::nullopt;
  if (!std::all_of(parts.name.begin(), parts.name.end(), IsOptionNameChar)) return std::nullopt;
  for (size_t i = parts.name.size(); i < parts.separator; ++i)
    if (line[i] != ' ' && line[i] != '\t') return std::nullopt;
  return parts.name;
}

// A continuation line: the reader adds it to the option above it.
bool IsContinuationLine(std::string_view line) { return ClassifyLine(line).kind == LineKind::kIndented; }

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  internal::LineCursor cursor(text);
  std::string_view line;
  while (cursor.Next(line)) lines.push_back(line);
  return lines;
}

// Whether "[name]" reads back as the header of section `name`.
bool WritesAsHeader(std::string_view name) {
  if (name.find('\n') != std::string_view::npos) return false;
  const std::string line = "[" + std::string(name) + "]";
  return HeaderName(line) == name;
}

// Whether "name=value" reads back as the option `name`: not a comment, a
// continuation or a header, and no separator or white space that the reader
// would cut off. (OptionLine keeps a value's "]" off the line of a name that
// starts with "[".)
bool WritesAsOption(std::string_view name) {
  if (name.find('\n') != std::string_view::npos) return false;
  const std::string line = std::string(name) + "=";
  const internal::LineParts parts = ClassifyLine(line);
  return parts.kind == LineKind::kOption && parts.name == name;
}

// The dot at which a key is written as section and option: the first one,
// unless the option after it would not read back as itself (a section name
// may hold dots, ":" or "=", as in "[a.b:c]"); then the first later dot
// that gives a header and an option that do. Without such a dot, the first.
size_t SectionDot(std::string_view key) {
  const size_t first = key.find('.');
  for (size_t dot = first; dot != std::string_view::npos; dot = key.find('.', dot + 1))
    if (WritesAsOption(key.substr(dot + 1)) && WritesAsHeader(key.substr(0, dot))) return dot;
  return first;
}
std::string_view OptionPart(std::string_view key) { return key.substr(SectionDot(key) + 1); }
std::string_view SectionPart(std::string_view key) { return key.substr(0, SectionDot(key)); }

// The dictionary being written; each entry is written (or counted) once.
class WorkingCopy {
 public:
  explicit WorkingCopy(const ConfigDict& dict) : items_(dict.items()), done_(items_.size(), false) {
    for (size_t i = 0; i < items_.size(); ++i) {
      std::string_view key = items_[i].first;
      if (key.find('.') != std::string_view::npos) by_section_[SectionPart(key)].push_back(i);
    }
  }

  const std::vector<ConfigDict::Item>& items() const { return items_; }
  bool done(size_t i) const { return done_[i]; }
  void Remove(size_t i) { done_[i] = true; }

  // Position of `key` among the entries, or nothing.
  std::optional<size_t> Position(std::string_view key) {
    if (positions_.empty() && !items_.empty())
      for (size_t i = 0; i < items_.size(); ++i) positions_.emplace(items_[i].first, i);
    auto it = positions_.find(key);
    if (it == positions_.end()) return std::nullopt;
    return it->second;
  }

  // Entries whose key has a dot and whose section part (SectionPart) is
  // `section`, in dictionary order.
  const std::vector<size_t>& InSection(std::string_view section) const {
    static const std::vector<size_t> kNoEntries;
    auto it = by_section_.find(section);
    return it == by_section_.end() ? kNoEntries : it->second;
  }
  // Forgets the list of a section whose entries are all written, so that an
  // old file repeating its header many times costs no more than once.
  void ForgetSection(std::string_view section) { by_section_.erase(section); }

 private:
  const std::vector<ConfigDict::Item>& items_;
  std::vector<bool> done_;
  std::unordered_map<std::string_view, std::vector<size_t>> by_section_;
  std::unordered_map<std::string_view, size_t> positions_;
};


class Writer {
 public:
  Writer(Output& out, const ConfigDict& dict, std::string_view sorted)
      : out_(out), work_(dict), groups_(MakesXdict(dict)), sorted_(sorted) {}

  // Merge pass over the old file's lines.
  void Merge(const std::vector<std::string_view>& lines) {
    size_t i = 0;
    while (i < lines.size()) {
      std::string_view line = lines[i++];
      const internal::LineParts parts = ClassifyLine(line);
      if (parts.kind == LineKind::kComment) {  // copied
        option_flag_ = false;
        out_.Line(line);
      } else if (parts.kind == LineKind::kHeader) {  // the section kept, or dropped whole
        option_flag_ = false;
        if (current_) FlushSection();
        std::string lower = AsciiLower(parts.name);
        // "[DEFAULT]" is the reader's defaults section, never the section
        // "default" of a key: the dictionary holds the defaults' values in
        // every other section already.
        if (parts.name != "DEFAULT" && groups_.Find(lower) != nullptr) {
          current_ = std::string(parts.name);
          current_lower_ = std::move(lower);
          out_.Line(line);
        } else {
          while (i < lines.size() && !HeaderName(lines[i])) ++i;
        }
      } else if (option_flag_ && parts.kind == LineKind::kIndented) {  // continues a kept option
        out_.Line(line);
      } else if (!current_) {  // before the first header: copied
        out_.Line(line);
      } else if (auto name = OptionName(parts, line)) {  // replaced, or dropped when not known
        option_flag_ = true;
        while (i < lines.size() && IsContinuationLine(lines[i])) ++i;
        ReplaceOption(*name);
      } else {  // dropped
        // The reader may take the line for an option of its own (a name
        // with a blank, say): its continuation lines go with it, instead of
        // joining the value of the option written before it.
        option_flag_ = false;
        while (i < lines.size() && IsContinuationLine(lines[i])) ++i;
      }
    }
  }

  // Append pass: whatever the merge did not write. Returns the count of keys
  // without a dot.
  int Append() {
    int count = 0;
    const auto& items = work_.items();
    for (size_t i : Order()) {
      if (work_.done(i)) continue;
      work_.Remove(i);
      std::string_view key = items[i].first;
      if (key == kFilenameKey) continue;
      if (key.find('.') == std::string_view::npos) {
        ++count;
        continue;
      }
      std::string_view section = SectionPart(key);
      out_.Line("");
      out_.Line("[" + std::string(section) + "]");
      out_.OptionLine(OptionPart(key), items[i].second);
      for (size_t j : RestOfSection(section)) {
        work_.Remove(j);
        out_.OptionLine(OptionPart(items[j].first), items[j].second);
      }
    }
    return count;
  }

 private:
  // Writes the working copy's remaining keys of the current section at its
  // end, then an empty line when there were any.
  void FlushSection() {
    bool any = false;
    for (size_t i : work_.InSection(current_lower_)) {
      if (work_.done(i)) continue;
      work_.Remove(i);
      out_.OptionLine(OptionPart(work_.items()[i].first), work_.items()[i].second);
      any = true;
    }
    work_.ForgetSection(current_lower_);
    if (any) out_.Line("");
  }

  void ReplaceOption(std::string_view name) {
    std::string lower = AsciiLower(name);
    // A member of the section's group is a last key part, never dotted.
    if (lower.find('.') != std::string::npos) return;
    std::optional<size_t> at = work_.Position(current_lower_ + "." + lower);
    if (!at) return;  // not a known option: dropped
    // A key met again (a repeated option or section) was written at its first
    // place; dropping the later line keeps the old value from coming back.
    if (work_.done(*at)) return;
    work_.Remove(*at);
    out_.OptionLine(name, work_.items()[*at].second);
  }

  // Entry positions in the order the append pass takes first keys.
  std::vector<size_t> Order() const {
    std::vector<size_t> order;
    const auto& items = work_.items();
    for (size_t i = 0; i < items.size(); ++i)
      if (!work_.done(i)) order.push_back(i);
    if (sorted_.empty()) return order;
    if (sorted_[0] == 'n') {
      std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return numsort(items[a].first, items[b].first) < 0;
      });
    } else {
      std::stable_sort(order.begin(), order.end(),
                       [&](size_t a, size_t b) { return items[a].first < items[b].first; });
    }
    return order;
  }

  // The remaining keys whose section part is exactly `section`: in byte
  // order when a sort option is given (even 'n'), else in dictionary order.
  std::vector<size_t> RestOfSection(std::string_view section) const {
    std::vector<size_t> rest;
    for (size_t i : work_.InSection(section))
      if (!work_.done(i)) rest.push_back(i);
    if (!sorted_.empty()) {
      const auto& items = work_.items();
      std::sort(rest.begin(), rest.end(),
                [&](size_t a, size_t b) { return items[a].first < items[b].first; });
    }
    return rest;
  }

  Output& out_;
  WorkingCopy work_;
  XDict groups_;
  std::string sorted_;
  std::optional<std::string> current_;
  std::string current_lower_;
  bool option_flag_ = false;
};

// The whole text for `dict`, merged into `old_lines`; returns the count.
int WriteIni(platform::WritableFile& fd, const ConfigDict& dict,
             const std::vector<std::string_view>& old_lines, std::string_view sorted) {
  Output out(fd);
  Writer writer(out, dict, sorted);
  writer.Merge(old_lines);
  int count = writer.Append();
  out.Flush();
  return count;
}

void RemoveQuietly(const std::string& path) {
  try {
    platform::Fs().Remove(path);
  } catch (const platform::FileError&) {
  }
}

// The directory that holds `file`, for syncing it.
std::string DirectoryOf(const std::string& file) {
  std::string dir = platform::DirName(file);
  if (!dir.empty()) return dir;
  return !file.empty() && (file[0] == '/' || file[0] == '\\') ? file.substr(0, 1) : ".";
}

// Puts "<file>$$" in place of `file`, keeping the old content under
// "<file>X" (a second name of it) until the new file is in place and the
// directory synced. `file` names a whole file at every moment: a reader never
// finds it missing between the two steps.
void PutInPlace(const std::string& file) {
  platform::FileSystem& fs = platform::Fs();
  const std::string temporary = file + "$$";
  const std::string backup = file + "X";
  RemoveQuietly(backup);  // whatever stands there, a link too, without following it
  try {
    fs.Link(file, backup);
  } catch (const platform::FileError&) {
    // No old file yet, or no second name possible: the rename alone replaces it.
  }
  try {
    platform::RenameReplacing(temporary, file);
  } catch (const platform::FileError&) {
    RemoveQuietly(backup);  // the file still holds its old content
    throw;
  }
  fs.SyncDirectory(DirectoryOf(file));
  RemoveQuietly(backup);
}

}  // namespace

int WriteConfigFD(platform::WritableFile& fd, const ConfigDict& dict, bool /*force*/,
                  std::string_view sorted) {
  std::string old_text;
  if (const std::string* filename = dict.Find(kFilenameKey)) {
    try {
      old_text = platform::Fs().ReadFile(*filename, platform::FileKind::kIni);
    } catch (const platform::FileError&) {
      old_text.clear();  // no old lines: everything goes to the append pass
    }
  }
  return WriteIni(fd, dict, SplitLines(old_text), sorted);
}

int WriteConfig(const ConfigDict& dict, bool /*force*/, const std::optional<std::string>& newname,
                std::string_view sorted, bool exc) {
  const std::string* filename = dict.Find(kFilenameKey);
  if (filename == nullptr && !newname) {
    if (exc) throw NoFileNameError();
    return -1;
  }
  const std::string output = newname ? *newname : *filename + "$$";
  // The "$$" file is held until it has the file's name, so that two programs
  // saving the file at once take turns (the last one wins).
  std::unique_ptr<platform::WritableFile> file;
  try {
    file = newname ? platform::Fs().OpenForWrite(output) : platform::Fs().OpenExclusive(output, *filename);
  } catch (const platform::FileError&) {
    if (exc) throw;
    return -3;
  }
  int count;
  try {
    count = WriteIni(*file, dict, {}, sorted);  // no old lines: the append pass alone
    file->Sync();
    if (newname) file->Close();
  } catch (const platform::FileError&) {
    if (!newname) RemoveQuietly(output);  // the target itself is untouched
    throw;
  }
  if (!newname) PutInPlace(*filename);
  return count;
}

bool KeyWritesBack(std::string_view key) {
  if (key == kFilenameKey || key.find('.') == std::string_view::npos) return true;
  return WritesAsHeader(SectionPart(key)) && WritesAsOption(OptionPart(key));
}

}  // namespace velmora::ini
