// INI reading: one pass over the bytes into sections and options that point
// into the input, then the dictionary with defaults listed and %(name)s
// references expanded. Nothing is allocated per character: names are
// lower-cased into one arena, single-line values stay views of the input,
// and only values with continuation lines get a string of their own. The
// parser's tables of a small text (a client file, a lastset file) live on the
// stack, so that such a read allocates only the dictionary it returns.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory_resource>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/hash_index.h"
#include "common/text.h"
#include "inistore/ini.h"
#include "inistore/internal/lines.h"

namespace velmora::ini {

namespace {

constexpr std::string_view kStringFile = "<string>";
constexpr std::string_view kDefaultSection = "DEFAULT";
constexpr std::string_view kSingleSection = "__DUMLSF__";
constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();
// Charged per dictionary entry on top of its bytes, so that a flood of tiny
// entries is bounded too (about what one entry costs in a ConfigDict).
constexpr size_t kEntryOverhead = 64;

// Sections and options of a section up to this many are searched one by one;
// beyond, through a HashIndex. Small files then hash nothing.
constexpr uint32_t kLinearSearch = 8;
// Offsets into the input are 32-bit; longer inputs are refused.
constexpr size_t kMaxInput = std::numeric_limits<uint32_t>::max() - 1;

// Room on the stack for the parser's tables; texts up to kStackText bytes
// fit in it (names, options and sections of a 2 KB text take about 5 KB).
// Longer texts use the heap, where a table that grows frees its old room.
constexpr size_t kStackArena = 8192;
constexpr size_t kStackText = 2048;

// The heap as a memory resource, through plain operator new: the standard
// new_delete_resource() asks for aligned storage, which the C library serves
// by its slower aligned path even for an alignment of one.
class PlainHeap final : public std::pmr::memory_resource {
  void* do_allocate(size_t bytes, size_t alignment) override {
    if (alignment <= __STDCPP_DEFAULT_NEW_ALIGNMENT__) return ::operator new(bytes);
    return ::operator new(bytes, std::align_val_t(alignment));
  }
  void do_deallocate(void* p, size_t bytes, size_t alignment) override {
    if (alignment <= __STDCPP_DEFAULT_NEW_ALIGNMENT__) ::operator delete(p, bytes);
    else ::operator delete(p, bytes, std::align_val_t(alignment));
  }
  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }
};

std::pmr::memory_resource* Heap() {
  static PlainHeap heap;
  return &heap;
}

// Room for a parser's tables: on the stack for a small text, else the heap.
class ParserMemory {
 public:
  explicit ParserMemory(size_t text_size)
      : arena_(stack_, sizeof stack_, Heap()), memory_(text_size <= kStackText ? &arena_ : Heap()) {}
  std::pmr::memory_resource* get() { return memory_; }

 private:
  alignas(std::max_align_t) std::byte stack_[kStackArena];
  std::pmr::monotonic_buffer_resource arena_;
  std::pmr::memory_resource* memory_;
};

struct RawOption {
  int32_t joined = -1;  // index into Parser::joined_ once continuation lines came
  uint32_t next;        // the section's next option (order of first appearance), or kNone
  uint32_t name_offset;  // lower-cased name in Parser::names_
  uint32_t name_size;
  uint32_t hash;  // HashBytes of the name, in a section with an index and in the defaults
  // Whether the value is delivered as it stands: one line (trimmed by the
  // line rules already) without a reference.
  bool plain;
  uint32_t value_offset;  // the single-line value, in the input
  uint32_t value_size;
};

// A section's options form a list through RawOption::next. A large section
// finds them by name through an index of its own (by option number), which
// stays in cache while the section is read.
struct RawSection {
  std::string_view name;  // as written between the brackets
  uint32_t lower_offset;  // the name lower-cased, in Parser::names_
  uint32_t lower_size;
  uint32_t first = kNone;
  uint32_t last = kNone;
  uint32_t count = 0;
  HashIndex index;  // empty until the section has more than kLinearSearch options
};

// Whether `value` holds "%(", the start of a reference.
bool HasReference(std::string_view value) {
  const char* p = value.data();
  const char* end = p + value.size();
  while ((p = static_cast<const char*>(std::memchr(p, '%', static_cast<size_t>(end - p)))) != nullptr) {
    if (++p == end) return false;
    if (*p == '(') return true;
  }
  return false;
}

// Copies `s` lower-cased (ASCII letters only) to `out`.
void CopyLower(char* out, std::string_view s) {
  for (size_t i = 0; i < s.size(); ++i) out[i] = internal::LowerAscii(s[i]);
}

// The reading rules over one text. Views returned point into the text, which
// must outlive the parser. The parser's tables come from `memory`.
class Parser {
 public:
  Parser(std::string_view text, std::string_view file, bool implicit_section,
         std::pmr::memory_resource* memory)
      : text_(text),
        file_(file),
        memory_(memory),
        joined_(memory),
        options_(memory),
        sections_(memory) {
    if (text.size() > kMaxInput)
      throw LimitError(std::string(file), std::string(file) + ": " + std::to_string(text.size()) +
                                              " bytes are more than an INI file may hold");
    sections_.reserve(16);
    options_.reserve(text.size() / 32 + 16);
    // Every name is part of a line of its own, so the names fit in the
    // text's size (and the implicit section's name).
    names_ = static_cast<char*>(memory_->allocate(NamesRoom(), 1));
    if (implicit_section) current_ = OpenSection(kSingleSection);
  }

  ~Parser() { memory_->deallocate(names_, NamesRoom(), 1); }
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;

  // Applies the rules to every line. Throws MissingSectionHeaderError at the
  // first line before any header, ParsingError after the whole text.
  void Run() {
    internal::LineCursor lines(text_);
    std::string_view line;
    while (lines.Next(line)) ReadLine(line, lines.number());
    if (bad_count_ > 0) throw ParsingError(std::string(file_), std::move(bad_lines_), bad_count_);
  }

  const std::pmr::vector<RawSection>& sections() const { return sections_; }
  uint32_t defaults() const { return defaults_; }
  std::string_view Name(uint32_t option) const {
    const RawOption& o = options_[option];
    return std::string_view(names_ + o.name_offset, o.name_size);
  }
  // The section's name lower-cased.
  std::string_view LowerName(uint32_t section) const {
    const RawSection& s = sections_[section];
    return std::string_view(names_ + s.lower_offset, s.lower_size);
  }
  std::string_view Value(uint32_t option) const {
    const RawOption& o = options_[option];
    return o.joined < 0 ? LineValue(o) : std::string_view(joined_[static_cast<size_t>(o.joined)]);
  }
  // Whether Value(option) is the value delivered (see RawOption::plain).
  bool Plain(uint32_t option) const { return options_[option].plain; }
  // The option after `option` in its section, or kNone.
  uint32_t Next(uint32_t option) const { return options_[option].next; }
  // How many entries the sections other than the defaults list at most.
  size_t EntryCount() const {
    size_t defaults = defaults_ == kNone ? 0 : sections_[defaults_].count;
    size_t count = 0;
    for (uint32_t s = 0; s < sections_.size(); ++s)
      if (s != defaults_) count += sections_[s].count + defaults;
    return std::min(count, (kExpansionFactor * text_.size() + kExpansionFloor) / kEntryOverhead);
  }
  // The option `name` (lower case) of `section`, or kNone.
  uint32_t Find(uint32_t section, std::string_view name) const {
    if (section == kNone) return kNone;
    const RawSection& s = sections_[section];
    return s.index.empty() ? LinearLookup(s, name) : HashedLookup(s, name, HashBytes(name));
  }
  // The same for the name of option `named` of another section (a default),
  // whose hash is known.
  uint32_t FindNameOf(uint32_t section, uint32_t named) const {
    const RawSection& s = sections_[section];
    std::string_view name = Name(named);
    return s.index.empty() ? LinearLookup(s, name) : HashedLookup(s, name, options_[named].hash);
  }

 private:
  void ReadLine(std::string_view line, size_t number) {
    const internal::LineParts parts = internal::ClassifyLine(line);
    switch (parts.kind) {
      case internal::LineKind::kComment:  // skipped; an open option stays open
        return;
      case internal::LineKind::kIndented:  // continues the open option, if any
        if (open_option_ != kNone) return AddContinuation(line);
        break;
      case internal::LineKind::kHeader:
        current_ = OpenSection(parts.name);
        open_option_ = kNone;
        return;
      default:
        break;
    }
    // Any other line before the first header ends the read at once.
    if (current_ == kNone)
      throw MissingSectionHeaderError(std::string(file_), number, std::string(line.substr(0, 256)));
    if (parts.kind == internal::LineKind::kOption) return StoreOption(parts.name, parts.value);
    // A syntax error: listed, and the read goes on to the end.
    ++bad_count_;
    if (bad_lines_.size() < kMaxListedErrors)
      bad_lines_.push_back({number, std::string(line.substr(0, 256))});
  }

  // The section named `name` exactly, opened when new.
  uint32_t OpenSection(std::string_view name) {
    const auto same = [&](size_t s) { return sections_[s].name == name; };
    uint32_t hash = 0;
    if (sections_.size() <= kLinearSearch) {
      for (uint32_t s = 0; s < sections_.size(); ++s)
        if (same(s)) return s;
    } else {
      if (section_index_.empty())
        for (uint32_t s = 0; s < sections_.size(); ++s) section_index_.Insert(HashBytes(sections_[s].name), s);
      hash = HashBytes(name);
      if (auto found = section_index_.Find(hash, same)) return static_cast<uint32_t>(*found);
    }
    auto index = static_cast<uint32_t>(sections_.size());
    CopyLower(names_ + names_size_, name);
    sections_.push_back({name, static_cast<uint32_t>(names_size_), static_cast<uint32_t>(name.size()), kNone, kNone, 0, {}});
    names_size_ += name.size();
    if (!section_index_.empty()) section_index_.Insert(hash, index);
    if (name == kDefaultSection) defaults_ = index;
    return index;
  }

  void AddContinuation(std::string_view line) {
    RawOption& o = options_[open_option_];
    if (o.joined < 0) {
      o.joined = static_cast<int32_t>(joined_.size());
      o.plain = false;
      joined_.emplace_back(LineValue(o));
    }
    std::pmr::string& value = joined_[static_cast<size_t>(o.joined)];
    value += '\n';
    value += Trim(line);
  }

  // Enters an option line's name (as written) and value in the current
  // section; a later option of the same name replaces the value.
  void StoreOption(std::string_view name, std::string_view value) {
    const size_t offset = names_size_;
    CopyLower(names_ + offset, name);
    const std::string_view lower(names_ + offset, name.size());
    RawSection& section = sections_[current_];
    // A small section is searched by name; names are hashed once it grows.
    // The defaults' names are hashed at once: every section with an index
    // looks them up.
    const bool hashed = !section.index.empty();
    const uint32_t hash = hashed || current_ == defaults_ ? HashBytes(lower) : 0;
    const uint32_t found = hashed ? HashedLookup(section, lower, hash) : LinearLookup(section, lower);
    if (found != kNone) {
      SetLineValue(options_[found], value);
      options_[found].joined = -1;
      options_[found].plain = !LineHasReference(value);
      open_option_ = found;
      return;
    }
    names_size_ += name.size();
    auto index = static_cast<uint32_t>(options_.size());
    options_.push_back({-1, kNone, static_cast<uint32_t>(offset), static_cast<uint32_t>(name.size()), hash,
                        !LineHasReference(value), 0, 0});
    SetLineValue(options_.back(), value);
    if (section.last == kNone) section.first = index;
    else options_[section.last].next = index;
    section.last = index;
    ++section.count;
    if (hashed) {
      section.index.Insert(hash, index);
    } else if (section.count > kLinearSearch) {
      // Room for a section of a few dozen options without regrowing.
      section.index.Reserve(4 * kLinearSearch);
      for (uint32_t o = section.first; o != kNone; o = options_[o].next) {
        if (current_ != defaults_) options_[o].hash = HashBytes(Name(o));
        section.index.Insert(options_[o].hash, o);
      }
    }
    open_option_ = index;
  }

  std::string_view LineValue(const RawOption& o) const { return text_.substr(o.value_offset, o.value_size); }
  // `value` is a view of the text, or empty.
  void SetLineValue(RawOption& o, std::string_view value) const {
    o.value_offset = value.empty() ? 0 : static_cast<uint32_t>(value.data() - text_.data());
    o.value_size = static_cast<uint32_t>(value.size());
  }

  // HasReference for a value of the text, asked in the text's order: the
  // text is searched for '%' once rather than once per value.
  bool LineHasReference(std::string_view value) {
    if (value.empty()) return false;
    const char* end = text_.data() + text_.size();
    const char* value_end = value.data() + value.size();
    if (next_percent_ < value.data()) next_percent_ = FindPercent(value.data(), end);
    for (const char* p = next_percent_; p < value_end; p = next_percent_ = FindPercent(p + 1, end))
      if (p + 1 < value_end && p[1] == '(') return true;
    return false;
  }
  static const char* FindPercent(const char* from, const char* end) {
    const void* p = std::memchr(from, '%', static_cast<size_t>(end - from));
    return p ? static_cast<const char*>(p) : end;
  }

  uint32_t LinearLookup(const RawSection& section, std::string_view name) const {
    for (uint32_t o = section.first; o != kNone; o = options_[o].next)
      if (Name(o) == name) return o;
    return kNone;
  }
  uint32_t HashedLookup(const RawSection& section, std::string_view name, uint32_t hash) const {
    auto found = section.index.Find(hash, [&](size_t o) { return Name(static_cast<uint32_t>(o)) == name; });
    return found ? static_cast<uint32_t>(*found) : kNone;
  }

  std::string_view text_;
  std::string_view file_;
  size_t NamesRoom() const { return text_.size() + kSingleSection.size(); }

  std::pmr::memory_resource* memory_;
  char* names_;  // lower-cased names, NamesRoom() bytes
  size_t names_size_ = 0;
  std::pmr::vector<std::pmr::string> joined_;
  std::pmr::vector<RawOption> options_;
  std::pmr::vector<RawSection> sections_;
  // Sections by name, once there are more than kLinearSearch of them.
  HashIndex section_index_;
  // The first '%' of the text at or after the last value asked about.
  const char* next_percent_ = nullptr;
  uint32_t current_ = kNone;
  uint32_t open_option_ = kNone;
  uint32_t defaults_ = kNone;
  std::vector<ParsingError::BadLine> bad_lines_;
  size_t bad_count_ = 0;
};

// Lists the options of parsed sections with their delivered values, within
// the read's bound.
class Deliverer {
 public:
  Deliverer(const Parser& parser, std::string_view file, size_t input_size,
            std::pmr::memory_resource* memory)
      : parser_(parser),
        file_(file),
        limit_(kExpansionFactor * input_size + kExpansionFloor),
        current_(memory),
        next_(memory) {}

  // Calls emit(name, value) for every option listed for `section`: its own
  // options first, then the defaults it does not override.
  template <typename Emit>
  void ListSection(uint32_t section, Emit&& emit) {
    const RawSection& s = parser_.sections()[section];
    for (uint32_t option = s.first; option != kNone; option = parser_.Next(option))
      emit(parser_.Name(option), Deliver(section, option));
    uint32_t defaults = parser_.defaults();
    if (defaults == kNone || defaults == section) return;
    for (uint32_t option = parser_.sections()[defaults].first; option != kNone;
         option = parser_.Next(option)) {
      if (parser_.FindNameOf(section, option) == kNone) emit(parser_.Name(option), Deliver(section, option));
    }
  }

  // Counts an entry of `bytes` against the bound; throws LimitError past it.
  void Charge(size_t bytes) {
    used_ += bytes + kEntryOverhead;
    if (used_ > limit_)
      throw LimitError(std::string(file_), std::string(file_) + ": the settings would take more than " +
                                               std::to_string(limit_) + " bytes");
  }

 private:
  // The value as delivered: expanded when it holds "%(", then trimmed.
  std::string_view Deliver(uint32_t section, uint32_t option) {
    return parser_.Plain(option) ? parser_.Value(option) : Resolve(section, option);
  }
  std::string_view Resolve(uint32_t section, uint32_t option) {
    std::string_view in = parser_.Value(option);
    if (!HasReference(in)) return Trim(in);
    // Each level reads the last one's result and writes the other buffer.
    for (int depth = 0; depth < kMaxInterpolationDepth; ++depth) {
      std::pmr::string& out = depth % 2 == 0 ? next_ : current_;
      out.clear();
      ExpandOnce(section, option, in, out);
      work_ += out.size();
      if (work_ > limit_) Fail(section, option, "expansion exceeds the size limit");
      in = out;
      if (!HasReference(in)) return Trim(in);
    }
    Fail(section, option, "still holds a reference after " + std::to_string(kMaxInterpolationDepth) + " levels");
  }

  // One level of `in` into `out`: every %(name)s becomes the raw value of
  // `name` (the section's own option, else the default), %% becomes %, any
  // other % stays.
  void ExpandOnce(uint32_t section, uint32_t option, std::string_view in, std::pmr::string& out) {
    size_t i = 0;
    while (i < in.size()) {
      size_t pct = in.find('%', i);
      if (pct == std::string_view::npos || pct + 1 == in.size()) {
        out.append(in.substr(i));
        return;
      }
      out.append(in.substr(i, pct - i));
      char c = in[pct + 1];
      if (c == '%') {
        out += '%';
        i = pct + 2;
      } else if (c != '(') {
        out += '%';
        i = pct + 1;
      } else {
        size_t close = in.find(')', pct + 2);
        if (close == std::string_view::npos || close + 1 >= in.size() || in[close + 1] != 's')
          Fail(section, option, "bad reference " + internal::QuoteLine(in.substr(pct, 40)));
        ref_.clear();
        internal::AppendLower(ref_, in.substr(pct + 2, close - pct - 2));
        uint32_t target = parser_.Find(section, ref_);
        if (target == kNone) target = parser_.Find(parser_.defaults(), ref_);
        if (target == kNone) Fail(section, option, "no option '" + ref_ + "' to refer to");
        std::string_view value = parser_.Value(target);
        if (out.size() + value.size() > limit_ - std::min(work_, limit_))
          Fail(section, option, "expansion exceeds the size limit");
        out.append(value);
        i = close + 2;
      }
    }
  }

  [[noreturn]] void Fail(uint32_t section, uint32_t option, const std::string& problem) {
    throw InterpolationError(std::string(file_), std::string(parser_.sections()[section].name),
                             std::string(parser_.Name(option)), problem);
  }

  const Parser& parser_;
  std::string_view file_;
  size_t limit_;
  size_t used_ = 0;
  size_t work_ = 0;
  std::pmr::string current_, next_;
  std::string ref_;
};

// Whether every key the sections give is distinct, so that the dictionary
// need not look for an earlier one: option names are distinct within a
// section, so keys can only meet when two section names differ in case
// alone, or when a section name holds a dot ("a.b" + "c" and "a" + "b.c").
bool KeysAreDistinct(const Parser& parser) {
  const auto& sections = parser.sections();
  const size_t n = sections.size();
  for (uint32_t s = 0; s < n; ++s)
    if (s != parser.defaults() && sections[s].name.find('.') != std::string_view::npos) return false;
  if (n <= kLinearSearch) {
    for (uint32_t i = 0; i < n; ++i)
      for (uint32_t j = i + 1; j < n; ++j)
        if (i != parser.defaults() && j != parser.defaults() && parser.LowerName(i) == parser.LowerName(j))
          return false;
    return true;
  }
  std::vector<std::string_view> sorted;
  sorted.reserve(n);
  for (uint32_t s = 0; s < n; ++s)
    if (s != parser.defaults()) sorted.push_back(parser.LowerName(s));
  std::sort(sorted.begin(), sorted.end());
  return std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
}

// The dictionary of an INI text on top of a copy of `config`: for every
// section but the defaults, every option listed for it under
// "section.option", both lower-cased.
ConfigDict ReadSections(std::string_view text, std::string_view file, const ConfigDict& config) {
  text = WithoutByteOrderMark(text);
  ParserMemory room(text.size());
  std::pmr::memory_resource* memory = room.get();
  Parser parser(text, file, false, memory);
  parser.Run();
  Deliverer deliver(parser, file, text.size(), memory);
  ConfigDict result = config;
  result.Reserve(config.size() + parser.EntryCount());
  const bool append = config.empty() && KeysAreDistinct(parser);
  std::pmr::string prefix(memory);
  for (uint32_t s = 0; s < parser.sections().size(); ++s) {
    if (s == parser.defaults()) continue;
    prefix.assign(parser.LowerName(s));
    prefix += '.';
    deliver.ListSection(s, [&](std::string_view name, std::string_view value) {
      std::string key;
      key.reserve(prefix.size() + name.size());
      key.append(prefix).append(name);
      deliver.Charge(key.size() + value.size());
      if (append) result.AppendNew(std::move(key), std::string(value));
      else result.Set(std::move(key), std::string(value));
    });
  }
  return result;
}

// The first `limit` characters of `text`, a CR LF pair counting as one.
std::string_view FirstCharacters(std::string_view text, size_t limit) {
  size_t i = 0;
  for (size_t chars = 0; i < text.size() && chars < limit; ++chars)
    i += (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
  return text.substr(0, i);
}

std::string JoinBadLines(const std::string& file, const std::vector<ParsingError::BadLine>& lines,
                         size_t count) {
  std::string out = file + ": syntax error in ";
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += "; ";
    out += "line " + std::to_string(lines[i].line) + ": " + internal::QuoteLine(lines[i].text);
  }
  if (count > lines.size()) out += "; and " + std::to_string(count - lines.size()) + " more";
  return out;
}

}  // namespace

Error::Error(std::string file, const std::string& what)
    : std::runtime_error(what), file_(std::move(file)) {}

MissingSectionHeaderError::MissingSectionHeaderError(std::string file, size_t line, std::string text)
    : Error(file, file + ", line " + std::to_string(line) + ": no section header before " +
                      internal::QuoteLine(text)),
      line_(line),
      text_(std::move(text)) {}

ParsingError::ParsingError(std::string file, std::vector<BadLine> lines, size_t count)
    : Error(file, JoinBadLines(file, lines, count)), lines_(std::move(lines)), count_(count) {}

InterpolationError::InterpolationError(std::string file, std::string section, std::string option,
                                       const std::string& problem)
    : Error(file, file + ": section " + internal::QuoteLine(section) + ", option " +
                      internal::QuoteLine(option) + ": " + problem),
      section_(std::move(section)),
      option_(std::move(option)) {}

NoFileNameError::NoFileNameError()
    : Error("", "no file name to write to: the dictionary has no \"__filename\" and no new name "
                "was given") {}

ConfigDict LoadConfig(const std::string& singlefilename, const ConfigDict& config) {
  platform::FileSystem& fs = platform::Fs();
  if (!fs.CanRead(singlefilename))
    throw IoError(singlefilename, "no config file: " + platform::PathForMessage(singlefilename));
  std::string text;
  if (!fs.IsDirectory(singlefilename)) {
    try {
      text = fs.ReadFile(singlefilename, platform::FileKind::kIni);
    } catch (const platform::FileError& e) {
      // An unreadable file must not pass for an empty one: a caller that
      // writes the dictionary back would lose the file's content.
      throw IoError(singlefilename, e.what());
    }
  }
  ConfigDict result = ReadSections(text, singlefilename, config);
  result.Set(std::string(kFilenameKey), singlefilename);
  return result;
}

ConfigDict LoadConfigString(std::string_view str, const ConfigDict& config) {
  return ReadSections(str, kStringFile, config);
}

ConfigDict LoadSingleConfig(const std::string& singlefilename, const ConfigDict& config) {
  std::string text;
  try {
    text = platform::Fs().ReadFile(singlefilename, platform::FileKind::kIni);
  } catch (const platform::FileError&) {
    return config;
  }
  std::string_view body = FirstCharacters(WithoutByteOrderMark(text), kSingleConfigLimit);
  ParserMemory room(body.size());
  std::pmr::memory_resource* memory = room.get();
  Parser parser(body, singlefilename, true, memory);
  parser.Run();
  Deliverer deliver(parser, singlefilename, body.size(), memory);
  ConfigDict result = config;
  deliver.ListSection(0, [&](std::string_view name, std::string_view value) {
    deliver.Charge(name.size() + value.size());
    result.Set(std::string(name), std::string(value));
  });
  return result;
}

}  // namespace velmora::ini
