// The Windows registry: keys opened by their full name
// ("HKEY_CURRENT_USER\Software\Quillbay"), created when missing, and the
// values of one open key.
//
// Two layers. `RegistryApi` is the six system calls the module uses, shaped
// as Win32 has them (status codes, handles, REG_* data): the Windows
// implementation calls the W functions (win/registry.cc), and MemoryRegistry
// (memory_registry.h) follows the same rules in memory for tests on every
// host. Above it, `Registry` opens keys by full name and keeps every handle it
// opened until it is destroyed, and `RegistryKey` reads and writes the values
// of one open key.
//
// Text is UTF-8 on this side of the interface. The Windows implementation
// converts names and the data of REG_SZ, REG_EXPAND_SZ and REG_MULTI_SZ to
// UTF-16 on the way in and back to UTF-8 on the way out (a name or text that
// is not valid UTF-8 is read as Windows-1252, the rule for showing file
// bytes); the data of every other type passes as bytes.
//
//   Registry registry(*SystemRegistry());
//   RegistryKey key = registry.openKey("HKEY_CURRENT_USER\\Software\\Quillbay");
//   key.valueSet(Value::Text("Last updated ..."));       // the key's default value
//   key.valueQuery("Description");                       // (data, type) or (null, null)
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/value.h"

namespace velmora::platform {

// An open key, as Win32's HKEY holds it (a pointer-sized number).
using RegistryHandle = std::uintptr_t;

// The predefined root keys, with the bit patterns of the Win32 constants.
inline constexpr RegistryHandle kHkeyClassesRoot =
    static_cast<RegistryHandle>(static_cast<std::intptr_t>(static_cast<std::int32_t>(0x80000000u)));
inline constexpr RegistryHandle kHkeyCurrentUser = kHkeyClassesRoot + 1;
inline constexpr RegistryHandle kHkeyLocalMachine = kHkeyClassesRoot + 2;
inline constexpr RegistryHandle kHkeyUsers = kHkeyClassesRoot + 3;

// The root names a full key name starts with, and the keys they stand for.
inline constexpr std::array<std::pair<std::string_view, RegistryHandle>, 4> specialKeys = {{
    {"HKEY_CLASSES_ROOT", kHkeyClassesRoot},
    {"HKEY_CURRENT_USER", kHkeyCurrentUser},
    {"HKEY_LOCAL_MACHINE", kHkeyLocalMachine},
    {"HKEY_USERS", kHkeyUsers},
}};

// Access modes (the Win32 KEY_* values).
inline constexpr std::uint32_t KeyQueryValue = 0x0001;
inline constexpr std::uint32_t KeySetValue = 0x0002;
inline constexpr std::uint32_t KeyCreateSubKey = 0x0004;
inline constexpr std::uint32_t KeyEnumSubKeys = 0x0008;
inline constexpr std::uint32_t KeyNotify = 0x0010;
inline constexpr std::uint32_t KeyRead = 0x20019;
inline constexpr std::uint32_t KeyExecute = 0x20019;  // the same rights as KeyRead
inline constexpr std::uint32_t KeyWrite = 0x20006;
inline constexpr std::uint32_t KeyAll = 0xF003F;

// Value types (the Win32 REG_* values).
inline constexpr std::uint32_t ValueNone = 0;
inline constexpr std::uint32_t ValueString = 1;
inline constexpr std::uint32_t ValueExpandString = 2;
inline constexpr std::uint32_t ValueBinary = 3;
inline constexpr std::uint32_t ValueDWord = 4;
inline constexpr std::uint32_t ValueDWordLittleEndian = 4;
inline constexpr std::uint32_t ValueDWordBigEndian = 5;
inline constexpr std::uint32_t ValueLink = 6;
inline constexpr std::uint32_t ValueArrayStrings = 7;
inline constexpr std::uint32_t ValueResourceList = 8;

// Win32 status codes the module and its tests meet.
inline constexpr long kRegistrySuccess = 0;          // ERROR_SUCCESS
inline constexpr long kRegistryNotFound = 2;         // ERROR_FILE_NOT_FOUND
inline constexpr long kRegistryAccessDenied = 5;     // ERROR_ACCESS_DENIED
inline constexpr long kRegistryInvalidHandle = 6;    // ERROR_INVALID_HANDLE
inline constexpr long kRegistryInvalidParameter = 87;  // ERROR_INVALID_PARAMETER
inline constexpr long kRegistryNoMoreItems = 259;    // ERROR_NO_MORE_ITEMS

// The system calls, as Win32 defines them. Each returns a status code
// (kRegistrySuccess or a Win32 error code) and never throws.
class RegistryApi {
 public:
  virtual ~RegistryApi() = default;
  // RegCreateKey: the subkey `sub_key` of `parent`, created when missing,
  // opened otherwise, in `result`. `sub_key` may hold backslashes (one level
  // per part); the empty text gives a new handle to `parent` itself.
  virtual long CreateKey(RegistryHandle parent, const std::string& sub_key, RegistryHandle& result) = 0;
  // RegQueryValueEx: the type and data of the value `value_name` (the
  // default value when null). kRegistryNotFound when there is no such value.
  virtual long QueryValue(RegistryHandle key, const std::string* value_name, std::uint32_t& type,
                          std::string& data) = 0;
  // RegEnumKey: the name of the subkey at `index`; kRegistryNoMoreItems past
  // the last one.
  virtual long EnumKey(RegistryHandle key, std::uint32_t index, std::string& name) = 0;
  // RegEnumValue: the name, type and data of the value at `index` (the default
  // value, once set, has the empty name); kRegistryNoMoreItems past the last.
  virtual long EnumValue(RegistryHandle key, std::uint32_t index, std::string& name, std::uint32_t& type,
                         std::string& data) = 0;
  // RegSetValueEx: writes the value `value_name` (the default value when null),
  // creating it when missing. `reserved` must be 0. The data of the string
  // types holds its terminating NUL, as Win32 asks.
  virtual long SetValue(RegistryHandle key, const std::string* value_name, std::uint32_t reserved,
                        std::uint32_t type, std::string_view data) = 0;
  // RegCloseKey. Closing a root key does nothing.
  virtual long CloseKey(RegistryHandle key) = 0;
};

// The system's registry: the Win32 one on Windows, null elsewhere (no
// registry code runs off Windows unless a caller brings its own RegistryApi).
RegistryApi* SystemRegistry();

// A registry call that failed, or a key name the module cannot open. what()
// names the key; error_code() is the Win32 status (0 when the name itself was
// refused).
class RegistryError : public std::runtime_error {
 public:
  RegistryError(const std::string& key_name, long error_code, const std::string& what);
  const std::string& key_name() const { return key_name_; }
  long error_code() const { return error_code_; }

 private:
  std::string key_name_;
  long error_code_;
};

// A full key name that names no key: its first part is not a root name of
// specialKeys, it has one part only, or a part is empty.
class RegistryLookupError : public RegistryError {
 public:
  using RegistryError::RegistryError;
};

// The Win32 text of a status code ("Access is denied."), or "error N".
std::string RegistryStatusText(long error_code);

// A full key name from its parts: the parts joined with a backslash between
// each two, except that while the name built so far is empty the next part
// replaces it (an empty first part is dropped). A single text gives that
// text; anything else (or a sequence holding a part that is not a text) gives
// nothing.
//   keyNameMake({"HKEY_CURRENT_USER", "Software", "Quillbay"}) -> "HKEY_CURRENT_USER\Software\Quillbay"
//   keyNameMake({"", "Software", "Quillbay"})                  -> "Software\Quillbay"
std::optional<std::string> keyNameMake(const Value& nameParts);
std::string keyNameMake(const std::vector<std::string>& nameParts);

// The values of one open key. It does not own its handle (the Registry that
// opened it does) and must not outlive that Registry.
class RegistryKey {
 public:
  RegistryKey(std::string name, RegistryHandle openKey, RegistryApi& api);

  const std::string& name() const { return name_; }  // the full key name
  RegistryHandle key() const { return key_; }

  // The pair (data, type) of the value `valueName` (the default value when
  // nothing): REG_SZ and REG_EXPAND_SZ as a text up to its first NUL,
  // REG_MULTI_SZ as a list of texts, REG_DWORD and REG_DWORD_BIG_ENDIAN of four
  // bytes as an integer, anything else as bytes; the type as an integer. When
  // the query fails for any reason, (defaultValue, null). Never throws.
  std::pair<Value, Value> valueQuery(const std::optional<std::string>& valueName = std::nullopt,
                                     const Value& defaultValue = Value()) const;
  // The names of all subkeys, by index from 0 until the first call that fails.
  std::vector<std::string> subKeyNames() const;
  // The names of all values, by index from 0 until the first call that fails.
  std::vector<std::string> valueNames() const;
  // Writes `newValue` as the value `valueName` (the default value when
  // nothing) of type `valueType`, creating it when missing: the string types
  // take a text (which must not hold a NUL) and are written with their
  // terminating NUL, REG_MULTI_SZ a sequence of texts, the REG_DWORD types an
  // integer of 32 bits, any other type bytes or a text as they are. Throws
  // RegistryError naming the key and the value when the value does not fit its
  // type or the system call fails (code 5 for a denied access).
  void valueSet(const Value& newValue, const std::optional<std::string>& valueName = std::nullopt,
                std::uint32_t valueType = ValueString);

 private:
  std::string name_;
  RegistryHandle key_;
  RegistryApi* api_;
};

// Opens keys by full name and keeps every handle it opened, keyed by the full
// key name, ":" and the access mode in decimal, until it is destroyed.
class Registry {
 public:
  explicit Registry(RegistryApi& api);
  ~Registry();  // closes every handle it opened; never throws
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;

  // The key `keyName`, which exists afterwards. Opening one name with one mode
  // again gives the same handle; another mode opens another handle. Every
  // ancestor is opened (and created when missing) from the root down, each
  // kept in the cache with the same mode. Throws RegistryLookupError for a
  // name that names no key (see there), RegistryError when RegCreateKey fails.
  RegistryKey openKey(const std::string& keyName, std::uint32_t accessMode = KeyRead);
  // Creates or opens the subkey `subKeyName` under the open key `rootKey` with
  // RegCreateKey, which takes no access mode: keys get the rights it grants.
  // The caller closes the handle. Throws RegistryError when the call fails.
  RegistryHandle openKeyWithRoot(RegistryHandle rootKey, const std::string& subKeyName,
                                 std::uint32_t accessMode = KeyRead);

  // The number of handles held open.
  size_t open_handle_count() const { return cache_.size(); }
  RegistryApi& api() const { return *api_; }

 private:
  RegistryHandle CachedOpen(const std::string& key_name, std::uint32_t mode);
  // RegCreateKey of `sub_key` under `parent`; a failure names `key_name`.
  RegistryHandle CreateKey(RegistryHandle parent, const std::string& sub_key, const std::string& key_name);

  RegistryApi* api_;
  std::unordered_map<std::string, RegistryHandle> cache_;
};

}  // namespace velmora::platform
