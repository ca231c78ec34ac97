/*
 * Turns full registry key names into open handles and moves Value objects to and from raw registry
 * data, on top of whatever RegistryApi it is given. Registry splits a name, finds its root and
 * opens one level at a time from the nearest cached ancestor; the RegistryKey it returns borrows a
 * handle that the Registry closes in its destructor. Writes go through DataOf before the system
 * call, reads through ValueOf after it. Refused names and failed opens or writes throw, while
 * failed queries and enumerations end quietly in a default or a shorter list.
 */
#include "platform/registry.h"

#include <algorithm>

namespace velmora::platform {

namespace {

// Splits a full key name at its backslashes; refuses a name that names no key.
std::vector<std::string_view> KeyNameParts(const std::string& key_name) {
  // The parts are views into key_name and are valid only as long as that string lives. A leading,
  // doubled or trailing backslash leaves an empty part, which the last check refuses.
  std::vector<std::string_view> parts;
  std::string_view rest = key_name;
  for (;;) {
    const size_t cut = rest.find('\\');
    parts.push_back(rest.substr(0, cut));
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + 1);
  }
  if (parts.size() < 2)
    throw RegistryLookupError(key_name, 0,
                              "The registry key name \"" + key_name + "\" needs a root name and at least one more part");
  if (std::any_of(parts.begin(), parts.end(), [](std::string_view p) { return p.empty(); }))
    throw RegistryLookupError(key_name, 0, "The registry key name \"" + key_name + "\" has an empty part");
  return parts;
}

// The comparison is exact, so "hkey_users" is not found; key_name serves only the error message.
RegistryHandle RootKey(std::string_view root_name, const std::string& key_name) {
  for (const auto& [name, handle] : specialKeys)
    if (name == root_name) return handle;
  throw RegistryLookupError(key_name, 0,
                            "Unknown registry root \"" + std::string(root_name) + "\" in " + key_name);
}

[[noreturn]] void Fail(const std::string& key_name, long status, const std::string& what) {
  throw RegistryError(key_name, status, what + " " + key_name + ": " + RegistryStatusText(status));
}

// A value name for messages: the default value has none.
std::string ValueLabel(const std::optional<std::string>& value_name) {
  return value_name ? "the value \"" + *value_name + "\"" : std::string("the default value");
}

void PutDWord(std::string& data, std::uint32_t v, bool big_endian) {
  for (int i = 0; i < 4; ++i) {
    // For 0x12345678 the shifts 0, 8, 16, 24 write 78 56 34 12, and the big-endian shifts 24, 16,
    // 8, 0 write 12 34 56 78.
    const int shift = big_endian ? 24 - 8 * i : 8 * i;
    data.push_back(static_cast<char>((v >> shift) & 0xFF));
  }
}

// Reads four bytes without checking the length, so the caller must make sure they are there.
std::uint32_t GetDWord(std::string_view data, bool big_endian) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) {
    const int shift = big_endian ? 24 - 8 * i : 8 * i;
    // Going through unsigned char prevents sign extension: where char is signed, a byte FF would
    // otherwise widen to FFFFFFFF and overwrite the other three bytes.
    v |= static_cast<std::uint32_t>(static_cast<unsigned char>(data[i])) << shift;
  }
  return v;
}

// The bytes RegSetValueEx takes for `value` as `type`; nothing when the value
// does not fit the type.
std::optional<std::string> DataOf(const Value& value, std::uint32_t type) {
  switch (type) {
    case ValueString:
    case ValueExpandString: {
      // A NUL inside the text is refused because ValueOf stops at the first one, so the rest would
      // be lost on reading.
      if (!value.IsString() || value.AsString().find('\0') != std::string::npos) return std::nullopt;
      return std::string(value.AsString()) + '\0';
    }
    case ValueArrayStrings: {
      if (!value.IsSequence()) return std::nullopt;
      // Each text gets its own NUL and one more closes the list: "a" and "bc" take six bytes, and
      // an empty list is a single NUL.
      std::string data;
      for (const Value& item : value.Items()) {
        if (!item.IsString() || item.AsString().empty() || item.AsString().find('\0') != std::string::npos)
          return std::nullopt;  // an empty text would end the list early
        data += item.AsString();
        data += '\0';
      }
      data += '\0';
      return data;
    }
    case ValueDWord:
    case ValueDWordBigEndian: {
      if (!value.IsInt() || value.IsBigInt()) return std::nullopt;
      const std::int64_t v = value.AsInt();
      // The range joins signed and unsigned 32-bit numbers. -1 and 4294967295 both become four FF
      // bytes, and GetDWord reads them back as the unsigned number.
      if (v < INT32_MIN || v > static_cast<std::int64_t>(UINT32_MAX)) return std::nullopt;
      std::string data;
      PutDWord(data, static_cast<std::uint32_t>(v), type == ValueDWordBigEndian);
      return data;
    }
    default:
      // For the remaining types null stands for a value with no data at all.
      if (value.IsNull()) return std::string();
      if (!value.IsString()) return std::nullopt;
      return std::string(value.AsString());
  }
}

Value ValueOf(const std::string& data, std::uint32_t type) {
  switch (type) {
    case ValueString:
    case ValueExpandString:
      // Without a NUL, find gives npos and substr keeps the whole text, so unterminated data is
      // read too.
      return Value::Text(data.substr(0, data.find('\0')));
    case ValueArrayStrings: {
      ValueVector items;
      size_t at = 0;
      while (at < data.size()) {
        // The min covers a last text without its NUL: in "a", NUL, "b" the second text ends at 3,
        // the data size, and the next start, 4, ends the loop.
        const size_t end = std::min(data.find('\0', at), data.size());
        if (end == at) break;  // the empty text ends the list
        items.push_back(Value::Text(data.substr(at, end - at)));
        at = end + 1;
      }
      return Value::List(std::move(items));
    }
    case ValueDWord:
    case ValueDWordBigEndian:
      // Data of any other length cannot be a 32-bit number and is handed over as bytes rather than
      // refused.
      if (data.size() == 4) return Value::Int(GetDWord(data, type == ValueDWordBigEndian));
      return Value::Bytes(data);
    default:
      return Value::Bytes(data);
  }
}

}  // namespace

RegistryError::RegistryError(const std::string& key_name, long error_code, const std::string& what)
    : std::runtime_error(what), key_name_(key_name), error_code_(error_code) {}

std::string RegistryStatusText(long error_code) {
  switch (error_code) {
    case kRegistrySuccess: return "The operation completed successfully.";
    case kRegistryNotFound: return "The system cannot find the file specified.";
    case kRegistryAccessDenied: return "Access is denied.";
    case kRegistryInvalidHandle: return "The handle is invalid.";
    case kRegistryInvalidParameter: return "The parameter is incorrect.";
    case kRegistryNoMoreItems: return "No more data is available.";
    default: return "error " + std::to_string(error_code);
  }
}

std::optional<std::string> keyNameMake(const Value& nameParts) {
  if (nameParts.IsString()) return std::string(nameParts.AsString());
  if (!nameParts.IsSequence()) return std::nullopt;
  std::vector<std::string> parts;
  parts.reserve(nameParts.Items().size());
  for (const Value& part : nameParts.Items()) {
    if (!part.IsString()) return std::nullopt;
    parts.emplace_back(part.AsString());
  }
  return keyNameMake(parts);
}

std::string keyNameMake(const std::vector<std::string>& nameParts) {
  std::string name;
  for (const std::string& part : nameParts) {
    // The test is on the name so far, not on the position, so all leading empty parts vanish. A
    // later one stays as a doubled backslash, which KeyNameParts refuses when the key is opened.
    if (name.empty()) {
      name = part;
    } else {
      name += '\\';
      name += part;
    }
  }
  return name;
}

// --- RegistryKey --------------------------------------------------------------

RegistryKey::RegistryKey(std::string name, RegistryHandle openKey, RegistryApi& api)
    : name_(std::move(name)), key_(openKey), api_(&api) {}

std::pair<Value, Value> RegistryKey::valueQuery(const std::optional<std::string>& valueName,
                                                const Value& defaultValue) const {
  std::uint32_t type = 0;
  std::string data;
  // A null type in the result tells the fallback apart from a stored value that happens to equal
  // defaultValue.
  if (api_->QueryValue(key_, valueName ? &*valueName : nullptr, type, data) != kRegistrySuccess)
    return {defaultValue, Value()};
  return {ValueOf(data, type), Value::Int(type)};
}

std::vector<std::string> RegistryKey::subKeyNames() const {
  std::vector<std::string> names;
  std::string name;
  // Any failure ends the loop just as the end of the list does, so a short or empty result does
  // not prove that there are no more subkeys.
  for (std::uint32_t i = 0; api_->EnumKey(key_, i, name) == kRegistrySuccess; ++i) names.push_back(name);
  return names;
}

std::vector<std::string> RegistryKey::valueNames() const {
  std::vector<std::string> names;
  std::string name;
  std::string data;
  std::uint32_t type = 0;
  for (std::uint32_t i = 0; api_->EnumValue(key_, i, name, type, data) == kRegistrySuccess; ++i)
    names.push_back(name);
  return names;
}

void RegistryKey::valueSet(const Value& newValue, const std::optional<std::string>& valueName,
                           std::uint32_t valueType) {
  // The conversion comes before the system call, so a value that does not fit leaves the registry
  // untouched. Its error carries code 0, unlike a failed call, which carries the Win32 status.
  const std::optional<std::string> data = DataOf(newValue, valueType);
  if (!data)
    throw RegistryError(name_, 0,
                        "Could not set " + ValueLabel(valueName) + " of the registry key " + name_ +
                            ": the value does not fit the type " + std::to_string(valueType));
  const long status = api_->SetValue(key_, valueName ? &*valueName : nullptr, 0, valueType, *data);
  if (status != kRegistrySuccess) Fail(name_, status, "Could not set " + ValueLabel(valueName) + " of the registry key");
}

// --- Registry -----------------------------------------------------------------

Registry::Registry(RegistryApi& api) : api_(&api) {}

Registry::~Registry() {
  // Only handles made by CachedOpen are here; root keys never enter the cache. The status is
  // ignored, since a destructor has no way to report it.
  for (const auto& [cache_key, handle] : cache_) api_->CloseKey(handle);
}

RegistryKey Registry::openKey(const std::string& keyName, std::uint32_t accessMode) {
  return RegistryKey(keyName, CachedOpen(keyName, accessMode), *api_);
}

RegistryHandle Registry::openKeyWithRoot(RegistryHandle rootKey, const std::string& subKeyName,
                                         std::uint32_t /*accessMode: RegCreateKey takes none*/) {
  // Bypasses the cache, so the destructor does not close this handle and open_handle_count() does
  // not count it. Errors can name only the subkey, because the parent is known by its handle
  // alone.
  return CreateKey(rootKey, subKeyName, subKeyName);
}

RegistryHandle Registry::CreateKey(RegistryHandle parent, const std::string& sub_key, const std::string& key_name) {
  RegistryHandle handle = 0;
  const long status = api_->CreateKey(parent, sub_key, handle);
  if (status != kRegistrySuccess) Fail(key_name, status, "Could not open or create the registry key");
  return handle;
}

RegistryHandle Registry::CachedOpen(const std::string& key_name, std::uint32_t mode) {
  // The mode is part of the cache key: with KeyRead, "HKEY_USERS\A" is stored as
  // "HKEY_USERS\A:131097".
  const std::string suffix = ":" + std::to_string(mode);
  // Looking here before splitting is sound because only names that passed KeyNameParts and RootKey
  // are ever stored.
  if (auto it = cache_.find(key_name + suffix); it != cache_.end()) return it->second;
  const std::vector<std::string_view> parts = KeyNameParts(key_name);
  RegistryHandle parent = RootKey(parts[0], key_name);
  // ends[i]: the length of the name made of the first i parts.
  std::vector<size_t> ends{0};
  // For "HKEY_USERS\A\BC" this gives 0, 10, 12, 15; the extra 1 counts the backslash before every
  // part but the first. Cutting at ends[2] yields "HKEY_USERS\A".
  for (std::string_view part : parts) ends.push_back(ends.back() + (ends.size() > 1 ? 1 : 0) + part.size());
  // The nearest ancestor open already (with this mode), else the root.
  size_t open = 1;
  // Starts one level above the full name, which has just missed, and stops before depth 1, the
  // bare root. KeyNameParts guarantees two parts, so the unsigned start cannot wrap below zero.
  for (size_t depth = parts.size() - 1; depth >= 2; --depth) {
    if (auto it = cache_.find(key_name.substr(0, ends[depth]) + suffix); it != cache_.end()) {
      parent = it->second;
      open = depth;
      break;
    }
  }
  // Every key below it, created when missing, cached under its own name: each
  // parent is the cached open of the name without its last part.
  for (size_t i = open; i < parts.size(); ++i) {
    const std::string name = key_name.substr(0, ends[i + 1]);
    const RegistryHandle handle = CreateKey(parent, std::string(parts[i]), name);
    // Stored at once, before the next level is tried: if a deeper CreateKey throws, the handles
    // opened so far still belong to the cache, get closed by the destructor and serve a later
    // attempt.
    cache_.emplace(name + suffix, handle);
    parent = handle;
  }
  return parent;
}

}  // namespace velmora::platform
