/*
 * Builds the environment dictionary in layers, from defaults to settings. Default directories go
 * in first, so the path keys have values whatever happens later. The preference settings are then
 * read, overlaid with the configuration entries and used to redirect directories; that order lets
 * a configuration entry redirect one too. When no settings dictionary comes back, the defaults and
 * the font are all that is stored, and the reason goes to the caller if it gave a place for it.
 */
#include "tool/environment.h"

#include <array>
#include <utility>

#include "platform/file_system.h"
#include "platform/paths.h"
#include "prefs/prefs_dict.h"

namespace velmora::tool {
namespace {

Value Key(std::string_view key) { return Value::Text(std::string(key)); }

struct DefaultPath {
  std::string_view key;
  std::string_view suffix;  // appended to the installation directory
};
constexpr std::array<DefaultPath, 7> kDefaultPaths = {{
    {"PROGRAMPATH", ""},
    {"DATAPATH", "\\CLIENTS"},
    {"RAWPATH", "\\CLIENTS"},
    {"ARCHIVES", "\\ARCHIVES"},
    {"EXPORTPATH", "\\Export"},
    {"PRINTPATH", "\\Print"},
    {"RESULTSPATH", "\\Results"},
}};
constexpr std::string_view kIdPath = "A:\\";

// Settings that move directories, in the order they are tested.
constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kMovedPaths = {{
    {"Client_info", "DATAPATH"},
    {"Client_raw_data", "RAWPATH"},
    {"Client_archives", "ARCHIVES"},
    {"PrintDir", "PRINTPATH"},
    {"ExportDir", "EXPORTPATH"},
    {"ResultsDir", "RESULTSPATH"},
}};

// Suffixes are joined by plain concatenation, so a trailing backslash in progpath would be
// doubled. C:\Velmora gives C:\Velmora\CLIENTS for both DATAPATH and RAWPATH.
void FillDefaults(clients::Edict& edict, std::string_view progpath) {
  for (const DefaultPath& d : kDefaultPaths)
    edict.DictSet(Key(d.key), Value::Text(std::string(progpath) + std::string(d.suffix)));
  // Fixed, not under progpath, and no entry of kMovedPaths changes it.
  edict.DictSet(Key("IDPATH"), Key(kIdPath));
}

void MergeConfigSchema(Value& settings, std::string_view progpath) {
  std::string schema_directory = SchemaDirectory(progpath);
  std::string config_schema = platform::JoinPath(schema_directory, kConfigSchemaFile);
  if (!platform::Fs().Exists(config_schema)) return;
  std::optional<Value> config = prefs::PrefsDict(prefs::PrefsDictArgs{
      .deffile = std::string(kConfigSchemaFile),
      .basepath = schema_directory,
      .deffilebase = schema_directory,
      .allowextra = 1});
  if (!config || !config->IsDict()) return;
  // A configuration entry wins over a preference with the same key; other preferences stay.
  for (const auto& [key, value] : config->Dict().items()) settings.DictSet(key, value);
}

// Moves the data directories to those the settings name; returns whether
// any setting named no existing directory.
bool MoveDirectories(clients::Edict& edict, const Value& settings) {
  // A bad setting is remembered, not fatal: the remaining ones are still applied and the caller
  // warns once.
  bool error = false;
  for (const auto& [setting, env_key] : kMovedPaths) {
    const Value* value = prefs::FindByName(settings, std::string(setting));
    // An absent setting is no error; one that is present but unusable is.
    if (value == nullptr) continue;
    // An empty text names no directory (the host would read it as the
    // working directory).
    if (!value->IsString() || value->AsString().empty() ||
        !platform::Fs().IsDirectory(std::string(value->AsString()))) {
      error = true;
      continue;
    }
    std::string path(value->AsString());
    if (!path.empty() && path.back() == '\\') path.pop_back();
    // The stored path keeps the setting's own kind, text or bytes.
    edict.DictSet(Key(env_key), value->IsText() ? Value::Text(path) : Value::Bytes(path));
  }
  return error;
}

}  // namespace

std::string SchemaDirectory(std::string_view progpath) {
  return platform::JoinPath(progpath, "BIN\\SETTINGS\\");
}

std::string PreferenceDirectory(std::string_view progpath) {
  return platform::JoinPath(progpath, "Preferences\\Settings\\");
}

clients::Edict ReadSomeEnvSettings(std::string_view progpath, const EnvHooks& hooks) {
  clients::Edict edict = Value::NewDict();
  FillDefaults(edict, progpath);

  std::string why;
  std::optional<Value> settings = prefs::PrefsDict(prefs::PrefsDictArgs{
      .deffile = std::string(kPrefSchemaFile),
      .basepath = PreferenceDirectory(progpath),
      .deffilebase = SchemaDirectory(progpath),
      .allowextra = 1,
      .why_nothing = &why});
  if (settings) {
    edict.DictSet(Key("SETTINGS"), *settings);
    MergeConfigSchema(*settings, progpath);
    // MoveDirectories stands first in the condition so that the directories are moved even when no
    // message hook is set.
    if (MoveDirectories(edict, *settings) && hooks.show_message)
      hooks.show_message(std::string(kInvalidDatapathsMessage));
  } else if (hooks.why_no_settings != nullptr) {
    *hooks.why_no_settings = why.empty() ? "it cannot be read" : why;
  }

  edict.DictSet(Key("FIXFONT"), Value::Tuple({Value::Text(std::string(kFixFontFamily)),
                                              Value::Int(kFixFontSize)}));
  return edict;
}

std::string MissingSettingsMessage(std::string_view progpath, const std::string& why) {
  return "The settings editor cannot start: the preference schema " +
         platform::JoinPath(SchemaDirectory(progpath), kPrefSchemaFile) + " is missing or cannot be decoded (" + why +
         ").\nRun the suite's installer again, or ask support to restore that file.";
}

}  // namespace velmora::tool
