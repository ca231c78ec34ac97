#include "prefs/prefs_dict.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "common/text.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "prefs/converters.h"
#include "prefs/internal/prefs_file.h"
#include "prefs/user_prefs.h"

namespace velmora::prefs {

int ignore_errors = 0;

namespace {

// The device page's file, and the settings the old-device transfer carries
// over, in this order.
constexpr char kDeviceFile[] = "devs.nin";
constexpr char kDisplayModeSource[] = "devs.ninx";
constexpr char kDisplayMode[] = "DisplayMode";
constexpr std::array<const char*, 4> kOldDeviceNames = {"Game comm", "ProComp", "ProCompProtocol",
                                                         "Input Source"};

ErrorMessageShower& Shower() {
  static ErrorMessageShower shower;
  return shower;
}

// The result's key for a preference name (a text value). Bridging each name
// as it goes in gives what bridging the merged dictionary gives, since
// preference names hold no underscores, and saves building the dictionary
// twice.
Value ResultKey(Value name, bool bridge) {
  const std::string_view text = name.AsString();
  if (!bridge || text.find(' ') == std::string_view::npos)
    return name.IsText() ? std::move(name) : Value::Text(text);
  // A name of usual length is bridged on the stack: the key is its one copy.
  char short_name[64];
  std::string long_name;
  char* out = short_name;
  if (text.size() > sizeof short_name) {
    long_name.resize(text.size());
    out = long_name.data();
  }
  std::replace_copy(text.begin(), text.end(), out, ' ', '_');
  return Value::Text(std::string_view(out, text.size()));
}

}  // namespace

Reporter StoreReporter() {
  return [](const Value& value, const std::string& comment, const Value& allowed,
            const std::string& type) { saywhy(value, comment, allowed, type); };
}

UserPrefsArgs PageStoreArgs(const std::string& path, const PageDescription& page, Reporter reporter) {
  UserPrefsArgs args;
  args.filename = path;
  args.withorder = page.order;
  args.withallowedValues = page.allowed_values;
  args.withenumValues = page.enumerations;
  args.withdeprecated = page.deprecated;
  args.saywhy = std::move(reporter);
  return args;
}

namespace {

// Replaces the value under `name` in a dictionary with text keys, keeping the
// kind of key it was found under.
void SetByName(Value& dict, std::string_view name, Value value) {
  Value text_key = Value::Text(name);
  if (dict.Dict().Find(text_key) != nullptr || dict.Dict().Find(Value::Bytes(name)) == nullptr) {
    dict.DictSet(text_key, std::move(value));
  } else {
    dict.DictSet(Value::Bytes(name), std::move(value));
  }
}

}  // namespace

void CheckLimitations(const Value& limitations) {
  if (limitations.IsNull()) return;
  if (!limitations.IsDict())
    throw Error("limitations must be a dictionary from page name to preference names");
  for (const auto& [page_name, names] : limitations.Dict().items()) {
    if (!page_name.IsString() || !names.IsSequence())
      throw Error("limitations must map page names to sequences of preference names, not " +
                  page_name.DebugString() + " to " + names.DebugString());
    for (const Value& name : names.Items())
      if (!name.IsString())
        throw Error("the limitations of page " + DisplayText(page_name.AsString()) + " hold " +
                    name.DebugString() + ", which is not a preference name");
  }
}

// Locks the listed names that the page defines: their entries become
// (type, default, comment, 1), in the page's own dictionary.
void ApplyLimitations(PageDescription& page, const Value& limitations) {
  if (limitations.IsNull()) return;
  for (const auto& [page_name, names] : limitations.Dict().items()) {
    if (page_name.AsString() != page.page_name) continue;
    for (const Value& name : names.Items()) {
      const Value* entry = FindByName(page.allowed_values, name.AsString());
      if (entry == nullptr) continue;
      const std::span<const Value> f = entry->Items();
      SetByName(page.allowed_values, name.AsString(), Value::Tuple({f[0], f[1], f[2], Value::Int(1)}));
    }
  }
}

// Appends the page's extra entries to the enumerations of the same names. The
// joined sequence is a new object, so an enumeration that the schema shares
// with another page keeps its entries there.
void AppendExtras(PageDescription& page) {
  if (page.extras.IsNull()) return;
  const std::vector<DictData::Item> extras = page.extras.Dict().items();
  for (const auto& [name, extra] : extras) {
    const Value* entries = FindByName(page.enumerations, name.AsString());
    if (entries == nullptr) continue;
    ValueVector joined(entries->Items().begin(), entries->Items().end());
    joined.insert(joined.end(), extra.Items().begin(), extra.Items().end());
    SetByName(page.enumerations, name.AsString(),
              entries->IsTuple() ? Value::Tuple(std::move(joined)) : Value::List(std::move(joined)));
  }
}

namespace {

// The display-mode transfer (mergeold 2) or the old-device transfer (any
// other non-zero mergeold) into the device page's file. A source file that
// cannot be read is passed over: its store would hold only defaults, and
// copying those would overwrite the settings the user has now.
void Transfer(const PrefsDictArgs& args, const std::string& prefdir, const PageDescription& device,
              Value& result) {
  UserPrefs target(PageStoreArgs(platform::JoinPath(prefdir, device.file_name), device, StoreReporter()));
  target.storeOnChange = 0;  // written once, whole, below
  if (args.mergeold == 2) {
    const std::string source_path = platform::JoinPath(prefdir, kDisplayModeSource);
    if (platform::Fs().CanRead(source_path)) {
      UserPrefs source(PageStoreArgs(source_path, device, nullptr));
      if (const Value* mode = source.Find(kDisplayMode)) target.Set(kDisplayMode, *mode);
    }
  } else if (args.deffilebase && !args.deffilebase->empty()) {
    // The old file lies in the defaults directory exactly as the caller named it.
    const std::string source_path = *args.deffilebase + device.file_name;
    if (platform::Fs().CanRead(source_path)) {
      UserPrefs source(PageStoreArgs(source_path, device, StoreReporter()));
      for (const char* name : kOldDeviceNames) {
        const Value* value = source.Find(name);
        if (value == nullptr) continue;
        result.DictSet(ResultKey(Value::Text(name), args.bridgewords != 0), *value);
        target.Set(name, *value);
      }
    }
  }
  target.store();
}

}  // namespace

std::optional<Value> PrefsDict(const PrefsDictArgs& args) {
  CheckLimitations(args.limitations);
  const std::string& prefdir = args.basepath;
  const std::string& defdir = args.deffilebase && !args.deffilebase->empty() ? *args.deffilebase : prefdir;

  // The schema and its pages, "VERSION" left out.
  std::optional<Value> schema = ReadSchemaFile(platform::JoinPath(defdir, args.deffile), args.why_nothing);
  if (!schema) return std::nullopt;
  std::vector<PageDescription> pages = SchemaPages(*schema, args.deffile);

  // One store per page, merged in the schema's order, the keys bridged as
  // they go in.
  const bool bridge = args.bridgewords != 0;
  Value result = Value::NewDict();
  size_t names = 0;
  for (const PageDescription& page : pages) names += page.allowed_values.Dict().size();
  result.MutableDict().Reserve(names);
  const PageDescription* device = nullptr;
  for (PageDescription& page : pages) {
    if (args.mergeold != 0 && page.file_name == kDeviceFile) device = &page;
    ApplyLimitations(page, args.limitations);
    if (args.allowextra != 0) AppendExtras(page);
    DictData& merged = result.MutableDict();
    for (auto& [name, value] : UserPrefs::ReadAll(PageStoreArgs(platform::JoinPath(prefdir, page.file_name), page, StoreReporter())))
      merged.Set(ResultKey(std::move(name), bridge), std::move(value));
  }

  // The old settings transferred into the device page's file.
  if (device != nullptr) Transfer(args, prefdir, *device, result);

  return result;
}

std::optional<Value> PrefsDict(const std::string& deffile, const std::string& basepath,
                               int bridgewords, const Value& limitations,
                               const std::optional<std::string>& deffilebase, int mergeold,
                               int allowextra) {
  return PrefsDict(PrefsDictArgs{.deffile = deffile,
                                 .basepath = basepath,
                                 .bridgewords = bridgewords,
                                 .limitations = limitations,
                                 .deffilebase = deffilebase,
                                 .mergeold = mergeold,
                                 .allowextra = allowextra});
}

std::optional<Value> TransferOld(const std::string& deffile, const std::string& basepath,
                                 int bridgewords, const Value& limitations,
                                 const std::optional<std::string>& deffilebase, int allowextra) {
  return PrefsDict(deffile, basepath, bridgewords, limitations, deffilebase, 1, allowextra);
}

Value BridgeWords(const Value& dict) {
  if (!dict.IsDict()) throw Error("BridgeWords needs a dictionary, not " + dict.DebugString());
  Value bridged = Value::NewDict();
  bridged.MutableDict().Reserve(dict.Dict().size());
  for (const auto& [key, value] : dict.Dict().items()) {
    if (!key.IsString()) {
      bridged.DictSet(key, value);
      continue;
    }
    std::string name = internal::UnderscoredName(std::string(key.AsString()));
    bridged.DictSet(key.IsBytes() ? Value::Bytes(std::move(name)) : Value::Text(std::move(name)),
                    value);
  }
  return bridged;
}

std::string ConfigurationErrorText(const Value& vrbl_value, const std::string& cmnt) {
  std::string shown;
  try {
    shown = TextForm(vrbl_value);
  } catch (const Error&) {
    shown = vrbl_value.DebugString();
  }
  return "Error in configuration\n" + shown + " is invalid for " + cmnt + "\nPlease fix";
}

void saywhy(const Value& vrbl_value, const std::string& cmnt, const Value&, const std::string&) {
  if (ignore_errors != 0) return;
  std::string text;
  try {
    text = ConfigurationErrorText(vrbl_value, cmnt);
    if (Shower()) {
      Shower()(kConfigurationErrorTitle, text);
      return;
    }
  } catch (...) {
    // A display that fails must not stop the read; the text still gets out.
  }
  PrintConfigurationError(kConfigurationErrorTitle, text);
}

void IgnoreErrors(int ign) { ignore_errors = ign; }

ErrorMessageShower SetConfigurationErrorShower(ErrorMessageShower shower) {
  return std::exchange(Shower(), std::move(shower));
}

void PrintConfigurationError(const std::string&, const std::string& text) {
  std::string line = OneLineMessage(text);
  line = DisplayText(line) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace velmora::prefs
