// The system registry on Windows (registry.h): the W functions, with names
// and the data of the string types converted between UTF-8 and UTF-16.
#include "platform/registry.h"

#include <windows.h>

#include <vector>

#include "platform/internal/utf16.h"

namespace velmora::platform {

namespace {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide characters are UTF-16 units");
// Handles cross the interface by reinterpret_cast in both directions, so the two types must be
// equally wide or a key would lose bits on the way.
static_assert(sizeof(HKEY) == sizeof(RegistryHandle));
// Access rights and, below, value types pass between the interface and Win32 without a translation
// table, so each constant must have the system's own number.
static_assert(KeyRead == KEY_READ && KeyAll == KEY_ALL_ACCESS && KeyWrite == KEY_WRITE &&
              KeyCreateSubKey == KEY_CREATE_SUB_KEY && KeyEnumSubKeys == KEY_ENUMERATE_SUB_KEYS &&
              KeyExecute == KEY_EXECUTE && KeyNotify == KEY_NOTIFY && KeyQueryValue == KEY_QUERY_VALUE &&
              KeySetValue == KEY_SET_VALUE);
static_assert(ValueNone == REG_NONE && ValueString == REG_SZ && ValueExpandString == REG_EXPAND_SZ &&
              ValueBinary == REG_BINARY && ValueDWord == REG_DWORD &&
              ValueDWordLittleEndian == REG_DWORD_LITTLE_ENDIAN && ValueDWordBigEndian == REG_DWORD_BIG_ENDIAN &&
              ValueLink == REG_LINK && ValueArrayStrings == REG_MULTI_SZ && ValueResourceList == REG_RESOURCE_LIST);
// The methods return the Win32 status as it is, and callers compare it with these names.
static_assert(kRegistrySuccess == ERROR_SUCCESS && kRegistryNotFound == ERROR_FILE_NOT_FOUND &&
              kRegistryAccessDenied == ERROR_ACCESS_DENIED && kRegistryInvalidHandle == ERROR_INVALID_HANDLE &&
              kRegistryInvalidParameter == ERROR_INVALID_PARAMETER && kRegistryNoMoreItems == ERROR_NO_MORE_ITEMS);

HKEY Hkey(RegistryHandle handle) { return reinterpret_cast<HKEY>(handle); }

std::wstring Wide(std::string_view utf8) {
  const std::u16string units = internal::Utf16FromUtf8(utf8);
  return std::wstring(units.begin(), units.end());
}

// `length` counts UTF-16 units, not bytes. The text needs no terminator, and NULs within the
// length are converted like other units.
std::string Narrow(const wchar_t* text, size_t length) {
  return internal::Utf8FromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(text), length));
}

// REG_LINK is not among these, so its data passes through as raw bytes.
bool IsText(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// Registry data as the interface holds it: UTF-8 for the string types.
std::string DataFromSystem(DWORD type, const std::vector<BYTE>& bytes, DWORD size) {
  // `size` is the count the system reported; the buffer itself is longer, so bytes.size() would
  // add stray bytes at the end.
  if (!IsText(type)) return std::string(reinterpret_cast<const char*>(bytes.data()), size);
  // The division drops an odd last byte: 7 bytes give 3 units. A stored terminator stays in the
  // result, so "ab" stored in 6 bytes comes back as 3 characters, the last one NUL.
  return Narrow(reinterpret_cast<const wchar_t*>(bytes.data()), size / sizeof(wchar_t));
}

// The reverse of DataFromSystem. It adds no terminator: "ab" as REG_SZ becomes 4 bytes, so a
// caller that wants the closing NUL stored has to include it in `data`.
std::vector<BYTE> DataToSystem(DWORD type, std::string_view data) {
  if (!IsText(type)) return std::vector<BYTE>(data.begin(), data.end());
  const std::u16string units = internal::Utf16FromUtf8(data);
  const auto* first = reinterpret_cast<const BYTE*>(units.data());
  return std::vector<BYTE>(first, first + units.size() * sizeof(char16_t));
}

class Win32Registry : public RegistryApi {
 public:
  long CreateKey(RegistryHandle parent, const std::string& sub_key, RegistryHandle& result) override {
    HKEY key = nullptr;
    // An existing key is opened rather than refused. `result` is written only on success.
    const LONG status = RegCreateKeyW(Hkey(parent), Wide(sub_key).c_str(), &key);
    if (status == ERROR_SUCCESS) result = reinterpret_cast<RegistryHandle>(key);
    return status;
  }

  long QueryValue(RegistryHandle key, const std::string* value_name, std::uint32_t& type,
                  std::string& data) override {
    // A null `value_name` goes to the system as a null pointer, which means the key's default
    // value.
    const std::wstring name = value_name ? Wide(*value_name) : std::wstring();
    const wchar_t* name_or_null = value_name ? name.c_str() : nullptr;
    std::vector<BYTE> bytes;
    DWORD value_type = 0;
    DWORD size = 0;
    // With no buffer this call only reports the size. If it fails, as for a missing name, the loop
    // is skipped and `type` and `data` stay as the caller had them.
    LONG status = RegQueryValueExW(Hkey(key), name_or_null, nullptr, &value_type, nullptr, &size);
    // The value may grow between the two calls: ask again with its new size.
    while (status == ERROR_SUCCESS || status == ERROR_MORE_DATA) {
      // The extra unit keeps the buffer from being empty: a value of size 0 gets 2 bytes, where an
      // empty vector could give a null pointer and turn the read into another size query.
      bytes.resize(size + sizeof(wchar_t));
      DWORD got = static_cast<DWORD>(bytes.size());
      // `got` goes in as the buffer's capacity and comes out as the bytes stored or needed. If a
      // value of 10 bytes grows to 20 in between, the 12-byte buffer gives ERROR_MORE_DATA with
      // `got` 20, and the next round offers 22.
      status = RegQueryValueExW(Hkey(key), name_or_null, nullptr, &value_type, bytes.data(), &got);
      if (status == ERROR_SUCCESS) {
        type = value_type;
        data = DataFromSystem(value_type, bytes, got);
        return ERROR_SUCCESS;
      }
      size = got;
    }
    return status;
  }

  long EnumKey(RegistryHandle key, std::uint32_t index, std::string& name) override {
    wchar_t buffer[MAX_PATH + 1];  // key names hold at most 255 characters
    const LONG status = RegEnumKeyW(Hkey(key), index, buffer, MAX_PATH + 1);
    // RegEnumKeyW reports no length, so it is taken from the terminator.
    if (status == ERROR_SUCCESS) name = Narrow(buffer, wcslen(buffer));
    return status;
  }

  long EnumValue(RegistryHandle key, std::uint32_t index, std::string& name, std::uint32_t& type,
                 std::string& data) override {
    constexpr DWORD kLongestValueName = 16383;
    std::vector<wchar_t> name_buffer(kLongestValueName + 1);
    DWORD name_length = 0;
    DWORD value_type = 0;
    const auto enumerate = [&](BYTE* bytes, DWORD* size) {
      // The call overwrites this capacity with the length of the name found, so it is set anew
      // each time; otherwise the second call would offer only the first name's length, with no
      // room for the terminator.
      name_length = static_cast<DWORD>(name_buffer.size());
      return RegEnumValueW(Hkey(key), index, name_buffer.data(), &name_length, nullptr, &value_type, bytes,
                           size);
    };
    // First the size of the data, then the data (asked again if it grew).
    DWORD size = 0;
    LONG status = enumerate(nullptr, &size);
    std::vector<BYTE> bytes;
    while (status == ERROR_SUCCESS || status == ERROR_MORE_DATA) {
      bytes.resize(size + sizeof(wchar_t));
      DWORD got = static_cast<DWORD>(bytes.size());
      status = enumerate(bytes.data(), &got);
      if (status == ERROR_SUCCESS) {
        name = Narrow(name_buffer.data(), name_length);
        type = value_type;
        data = DataFromSystem(value_type, bytes, got);
        return ERROR_SUCCESS;
      }
      size = got;
    }
    return status;
  }

  long SetValue(RegistryHandle key, const std::string* value_name, std::uint32_t reserved,
                std::uint32_t type, std::string_view data) override {
    const std::wstring name = value_name ? Wide(*value_name) : std::wstring();
    const std::vector<BYTE> bytes = DataToSystem(type, data);
    return RegSetValueExW(Hkey(key), value_name ? name.c_str() : nullptr, reserved, type, bytes.data(),
                          static_cast<DWORD>(bytes.size()));
  }

  long CloseKey(RegistryHandle key) override {
    // The predefined root keys are not opened by CreateKey, so closing one reports success without
    // reaching the system.
    for (const auto& [name, root] : specialKeys)
      if (root == key) return ERROR_SUCCESS;
    return RegCloseKey(Hkey(key));
  }
};

}  // namespace

// Built on the first call and shared by all callers, who must not delete it.
RegistryApi* SystemRegistry() {
  static Win32Registry registry;
  return &registry;
}

}  // namespace velmora::platform
