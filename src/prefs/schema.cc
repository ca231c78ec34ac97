#include "prefs/schema.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "common/file_names.h"
#include "common/text.h"
#include "pickle/pickle.h"
#include "platform/file_error.h"
#include "platform/file_system.h"

namespace velmora::prefs {

namespace {

// How a key or name shows in a message.
std::string Shown(const Value& v) {
  if (v.IsString()) return "\"" + DisplayText(v.AsString()) + "\"";
  return v.DebugString();
}

// The switch has no default label, so a compiler can warn about a kind left out; the final return
// covers values outside the enumeration.
const char* KindName(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::kNull: return "null";
    case Value::Kind::kBool: return "a boolean";
    case Value::Kind::kInt: return "an integer";
    case Value::Kind::kFloat: return "a floating-point number";
    case Value::Kind::kBytes: return "a byte text";
    case Value::Kind::kText: return "a text";
    case Value::Kind::kTuple: return "a tuple";
    case Value::Kind::kList: return "a list";
    case Value::Kind::kDict: return "a dictionary";
  }
  return "a value";
}

// A text without its first two characters: code points of a Unicode text,
// bytes of a byte text.
std::string FromThirdCharacter(const Value& key) {
  const std::string_view s = key.AsString();
  // The size test matters because `substr(2)` throws `std::out_of_range` on a one-byte or empty
  // key; such keys give an empty page name.
  if (key.IsBytes()) return std::string(s.size() > 2 ? s.substr(2) : std::string_view());
  size_t pos = 0;
  for (int skipped = 0; skipped < 2 && pos < s.size(); ++skipped) {
    // One pass steps over a lead byte and then its continuation bytes (10xxxxxx). For "é1Devices"
    // the position goes 0, 2, 3, leaving "Devices"; cutting two bytes would leave "1Devices". A
    // shorter key stops at its end and gives an empty name.
    ++pos;
    while (pos < s.size() && (static_cast<unsigned char>(s[pos]) & 0xC0) == 0x80) ++pos;
  }
  return std::string(s.substr(pos));
}

// Builds the messages of one page.
class PageChecker {
 public:
  // Only references are kept, so `source` and `key` must outlive the checker; it is meant as a
  // local of one call.
  PageChecker(const std::string& source, const Value& key) : source_(source), key_(key) {}

  // Never returns, which lets the checks below read a value right after testing it, with no else
  // branch.
  [[noreturn]] void Fail(const std::string& problem) const {
    throw SchemaError(source_ + ": page " + Shown(key_) + ": " + problem);
  }

  std::string Text(const Value& v, const char* field) const {
    if (!v.IsString()) Fail(std::string("the ") + field + " is " + KindName(v) + ", not a text");
    return std::string(v.AsString());
  }

  void Sequence(const Value& v, const char* field) const {
    if (!v.IsSequence())
      Fail(std::string("the ") + field + " is " + KindName(v) + ", not a sequence");
  }

  void NamesSequence(const Value& v, const char* field) const {
    Sequence(v, field);
    for (const Value& name : v.Items())
      if (!name.IsString())
        Fail(std::string("the ") + field + " holds " + Shown(name) + ", which is not a name");
  }

  // A dictionary from names to sequences of entries.
  void EntriesDict(const Value& v, const char* field) const {
    // Only the outer shape is tested: what the entries inside a sequence look like is not
    // examined, and an empty sequence passes.
    if (!v.IsDict()) Fail(std::string("the ") + field + " is " + KindName(v) + ", not a dictionary");
    for (const auto& [name, entries] : v.Dict().items()) {
      NameKey(name, field);
      if (!entries.IsSequence())
        Fail(std::string("the ") + field + " of " + Shown(name) + " is " + KindName(entries) +
             ", not a sequence");
    }
  }

  void AllowedValues(const Value& v) const {
    if (!v.IsDict()) Fail(std::string("the allowed values are ") + KindName(v) + ", not a dictionary");
    for (const auto& [name, entry] : v.Dict().items()) {
      NameKey(name, "allowed values");
      if (!entry.IsSequence())
        Fail("the allowed-values entry of " + Shown(name) + " is " + KindName(entry) +
             ", not a tuple (type, default, comment[, locked])");
      const size_t n = entry.Items().size();
      // The count has to be settled before field 0 is read below, as an empty tuple has no field
      // 0. Of the fields themselves only the type is tested; `AllowedEntry` later turns a comment
      // that is not a text into one.
      if (n != 3 && n != 4)
        Fail("the allowed-values entry of " + Shown(name) + " has " + std::to_string(n) +
             " fields; an entry is (type, default, comment[, locked])");
      const Value& type = entry.Items()[0];
      if (!type.IsString())
        Fail("the type of " + Shown(name) + " is " + KindName(type) + " " + type.DebugString() +
             ", not a type name");
    }
  }

 private:
  void NameKey(const Value& name, const char* field) const {
    if (!name.IsString())
      Fail(std::string("the ") + field + " have the key " + Shown(name) + ", which is not a name");
  }

  const std::string& source_;
  const Value& key_;
};

}  // namespace

const Value* FindByName(const Value& dict, std::string_view name) {
  if (!dict.IsDict()) return nullptr;
  // The Unicode key is tried first, so it wins when a byte key of the same name exists too. The
  // result points into `dict` and must not be used after that entry is gone.
  if (const Value* v = dict.Dict().Find(Value::Text(name))) return v;
  return dict.Dict().Find(Value::Bytes(name));
}

std::optional<Value> ReadSchemaFile(const std::string& path, std::string* why) {
  try {
    return pickle::DecodeFile(path);
  } catch (const platform::FileError& e) {
    if (why) *why = e.what();
  } catch (const pickle::DecodeError& e) {
    if (why) *why = e.what();
  }
  return std::nullopt;
}

PageDescription SplitPageDescription(const Value& key, const Value& description,
                                     const std::string& source) {
  PageChecker check(source, key);
  if (!key.IsString()) check.Fail("the page key is " + std::string(KindName(key)) + ", not a text");
  if (!description.IsTuple())
    check.Fail(std::string("the description is ") + KindName(description) +
               ", not a tuple of 5, 6 or 7 fields");
  const std::span<const Value> fields = description.Items();
  if (fields.size() < 5 || fields.size() > 7)
    check.Fail("the description has " + std::to_string(fields.size()) +
               " fields; a page description has 5, 6 or 7");

  PageDescription page;
  page.key = key;
  page.key_text = key.AsString();
  page.page_name = FromThirdCharacter(key);
  page.field_count = fields.size();
  page.file_name = check.Text(fields[0], "file name");
  // The page's file is made in the preference folder under this name: a name
  // that leads elsewhere is refused before any file is touched.
  if (const std::string problem = FileNameProblem(page.file_name, "the preference folder"); !problem.empty())
    check.Fail("the file name \"" + DisplayText(page.file_name) + "\" " + problem);
  page.tab_name = check.Text(fields[1], "tab name");
  check.NamesSequence(fields[2], "order");
  page.order = fields[2];
  check.EntriesDict(fields[3], "enumerations");
  page.enumerations = fields[3];
  check.AllowedValues(fields[4]);
  page.allowed_values = fields[4];
  if (fields.size() >= 6 && !fields[5].IsNull()) {
    check.NamesSequence(fields[5], "deprecated names");
    page.deprecated = fields[5];
  }
  if (fields.size() == 7 && !fields[6].IsNull()) {
    check.EntriesDict(fields[6], "extra enumeration entries");
    page.extras = fields[6];
  }
  return page;
}

namespace {

// Entries that a page's order, allowed values and enumerations give it.
size_t EntryCount(const Value& v) {
  if (v.IsDict()) return v.Dict().size();
  return v.IsSequence() ? v.Items().size() : 0;
}

// The typed store writes every page's order, allowed values and
// enumerations out in full for that page. A stream can share one list among
// every page through its memo, so that a small schema expands to the square
// of its size (N pages of the same N names: a 184 KB schema made 2,000 files
// of 94 MB). Refused when the pages' entries come to more than this many
// times those the schema holds itself (each list counted once), past a
// floor no real schema reaches by sharing.
constexpr size_t kMaxExpansion = 16;
constexpr size_t kExpansionFloor = 10000;

void CheckExpansion(const std::vector<PageDescription>& pages, const std::string& source) {
  // Each container once: its parts sorted by identity (one block, where a
  // set would make a node per part).
  std::vector<std::pair<const void*, size_t>> shared;
  shared.reserve(3 * pages.size());
  size_t expanded = 0, held = 0;
  for (const PageDescription& page : pages) {
    for (const Value* part : {&page.order, &page.allowed_values, &page.enumerations}) {
      const size_t n = EntryCount(*part);
      expanded += n;
      if (part->ContainerId() == nullptr) held += n;
      else shared.emplace_back(part->ContainerId(), n);
    }
  }
  std::sort(shared.begin(), shared.end());
  for (size_t i = 0; i < shared.size(); ++i)
    if (i == 0 || shared[i].first != shared[i - 1].first) held += shared[i].second;
  if (expanded > kMaxExpansion * held + kExpansionFloor)
    throw SchemaError(source + ": the pages share their lists so that they would expand to " +
                      std::to_string(expanded) + " entries from the " + std::to_string(held) +
                      " the schema holds, more than " + std::to_string(kMaxExpansion) + " times as many");
}

}  // namespace

std::vector<PageDescription> SchemaPages(const Value& schema, const std::string& source) {
  if (!schema.IsDict())
    throw SchemaError(source + ": the schema is " + KindName(schema) +
                      ", not a dictionary of preference pages");
  std::vector<PageDescription> pages;
  pages.reserve(schema.Dict().size());
  for (const auto& [key, description] : schema.Dict().items()) {
    if (key.IsString() && key.AsString() == kSchemaVersionKey) continue;
    pages.push_back(SplitPageDescription(key, description, source));
  }
  CheckExpansion(pages, source);
  return pages;
}

}  // namespace velmora::prefs
