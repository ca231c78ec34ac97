/*
 * Checks the registry layer from its text helpers up to whole keys. A Registry opens keys by full
 * name and caches the handles, and the RegistryKey objects it gives out read and write values
 * through the lower interface that api() returns. The parameterised tests run the same
 * expectations over each available backend, and several close one Registry and open another to
 * show that data lives in the backend and not in the cache. The last two tests use the in-memory
 * registry directly, for denied access and for the handle rules it has to share with Win32.
 */
#include "platform/registry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/internal/utf16.h"
#include "platform/memory_registry.h"
#include "support/registry_backends.h"

namespace velmora::platform {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;
using velmora::testing::RegistryBackend;
using velmora::testing::RegistryFixture;

Value T(const std::string& s) { return Value::Text(s); }

TEST(KeyNameMake, JoinsPartsDroppingEmptyLeadingParts) {
  struct Case {
    Value parts;
    std::optional<std::string> name;
  };
  // A separator goes in only once the name has some text, so empty parts at the front vanish while
  // one in the middle leaves two backslashes. A value that is neither text nor a list of texts
  // gives no name at all, and a single number among the parts is enough for that.
  const Case cases[] = {
      {Value::List({T("HKEY_CURRENT_USER"), T("Software"), T("Quillbay")}), "HKEY_CURRENT_USER\\Software\\Quillbay"},
      {T("HKEY_USERS\\Anything"), "HKEY_USERS\\Anything"},
      {Value::Bytes("A"), "A"},
      {Value::Tuple({T(""), T("Software"), T("Quillbay")}), "Software\\Quillbay"},
      {Value::List({T(""), T(""), T("A")}), "A"},
      {Value::List({T("A"), T(""), T("B")}), "A\\\\B"},  // only while the name is empty
      {Value::List({}), ""},
      {Value::Int(3), std::nullopt},
      {Value(), std::nullopt},
      {Value::List({T("A"), Value::Int(1)}), std::nullopt},
  };
  for (const Case& c : cases) {
    // Only text values can be shown by AsString, so lists and numbers share one label in the
    // trace.
    SCOPED_TRACE(c.parts.IsString() ? std::string(c.parts.AsString()) : std::string("a non-text"));
    EXPECT_EQ(keyNameMake(c.parts), c.name);
  }
  EXPECT_EQ(keyNameMake(std::vector<std::string>{"HKEY_CURRENT_USER", "Software"}), "HKEY_CURRENT_USER\\Software");
}

TEST(Utf16, ConvertsBothWaysAndReadsInvalidUtf8AsWindows1252) {
  struct Case {
    std::string utf8;
    std::u16string utf16;
  };
  // The literals are split before the "e" because a hexadecimal escape takes in every hex digit
  // that follows, and "e" is one. The lengths in the last case keep the embedded and the final
  // NUL.
  const Case cases[] = {
      {"", u""},
      {"Quillbay", u"Quillbay"},
      {"Gr\xC3\xBC\xC3\x9F" "e", u"Gr\u00FC\u00DFe"},
      {"\xE6\x97\xA5\xE6\x9C\xAC", u"\u65E5\u672C"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},  // a surrogate pair
      {std::string("a\0b\0", 4), std::u16string(u"a\0b\0", 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(internal::Utf16FromUtf8(c.utf8), c.utf16);
    EXPECT_EQ(internal::Utf8FromUtf16(c.utf16), c.utf8);
  }
  // A lone E9 byte is not valid UTF-8, so the text is read as Windows-1252. There 80 is the euro
  // sign, where Latin-1 would give a control character.
  EXPECT_EQ(internal::Utf16FromUtf8("\xE9t\xE9 \x80"), u"\u00E9t\u00E9 \u20AC");
  // A surrogate without its partner cannot be written in UTF-8, so each of the two becomes the
  // replacement character U+FFFD.
  EXPECT_EQ(internal::Utf8FromUtf16(std::u16string(u"\xD800x") + u'\xDC00'), "\xEF\xBF\xBDx\xEF\xBF\xBD");
}

// Every test below runs over the in-memory registry and, on Windows, over the
// system registry under a key of its own that the fixture deletes afterwards.
class RegistryOverBackends : public RegistryFixture, public ::testing::WithParamInterface<RegistryBackend> {
 protected:
  void SetUp() override { Start(GetParam(), "HKEY_CURRENT_USER\\Software\\VelmoraRegistryTest"); }
  void TearDown() override { Finish(); }
};

TEST_P(RegistryOverBackends, OneHandlePerNameAndModeWithEveryAncestorCached) {
  // The cache is keyed by name and mode together. The root is predefined and takes no handle,
  // which leaves four handles for the path to B in read mode and four more once KeyAll is asked
  // for. Sharing a handle across modes would give a caller the wrong access rights.
  Registry registry(api());
  RegistryKey deep = registry.openKey(base() + "\\A\\B");
  EXPECT_EQ(deep.name(), base() + "\\A\\B");
  // Software, VelmoraRegistryTest, A and B: one handle each.
  EXPECT_EQ(registry.open_handle_count(), 4u);
  EXPECT_EQ(registry.openKey(base() + "\\A\\B").key(), deep.key());
  // KeyRead is the default mode, so naming it must lead to the same handle.
  EXPECT_EQ(registry.openKey(base() + "\\A").key(), registry.openKey(base() + "\\A", KeyRead).key());
  EXPECT_EQ(registry.open_handle_count(), 4u);
  // Another mode: other handles, for the key and its ancestors.
  RegistryKey all = registry.openKey(base() + "\\A\\B", KeyAll);
  EXPECT_NE(all.key(), deep.key());
  EXPECT_EQ(registry.open_handle_count(), 8u);
  // KeyExecute is KeyRead by value, so it shares its handles.
  EXPECT_EQ(registry.openKey(base() + "\\A\\B", KeyExecute).key(), deep.key());
  // The keys exist: another Registry finds them.
  Registry other(api());
  EXPECT_THAT(other.openKey(base()).subKeyNames(), ElementsAre("A"));
  EXPECT_THAT(other.openKey(base() + "\\A").subKeyNames(), ElementsAre("B"));
}

TEST_P(RegistryOverBackends, OpeningAnExistingKeyKeepsItsValuesAndCase) {
  {
    // This Registry ends with the block, so the key opened below cannot come from its cache.
    Registry registry(api());
    registry.openKey(base() + "\\Mixed Case").valueSet(T("kept"), "Description");
  }
  Registry registry(api());
  RegistryKey key = registry.openKey(base() + "\\MIXED CASE");
  EXPECT_EQ(key.valueQuery("Description").first, T("kept"));
  // Opening under another spelling finds the existing key and leaves its stored name alone. A
  // second key would show up in this list.
  EXPECT_THAT(registry.openKey(base()).subKeyNames(), ElementsAre("Mixed Case"));
}

TEST_P(RegistryOverBackends, ValuesKeepTheirTypeAndData) {
  struct Case {
    const char* name;
    Value value;
    std::uint32_t type;
    Value read;
  };
  // The type decides how data is read back, not the kind of value that was written: bytes stored
  // as a string return as text. A DWORD is read as unsigned, so -1 comes back as 4294967295, which
  // is 2^32 - 1. Binary data keeps its NUL and stays bytes.
  const Case cases[] = {
      {"sz", T("Last updated Wed Dec 16 09:41:00 2026"), ValueString, T("Last updated Wed Dec 16 09:41:00 2026")},
      {"unicode", T("Gr\xC3\xBC\xC3\x9F" "e \xE6\x97\xA5 \xF0\x9F\x98\x80"), ValueString,
       T("Gr\xC3\xBC\xC3\x9F" "e \xE6\x97\xA5 \xF0\x9F\x98\x80")},
      {"empty", T(""), ValueString, T("")},
      {"bytes text", Value::Bytes("C:\\Velmora"), ValueString, T("C:\\Velmora")},
      {"expand", T("%HOME%\\x"), ValueExpandString, T("%HOME%\\x")},
      {"multi", Value::List({T("a"), T("b c")}), ValueArrayStrings, Value::List({T("a"), T("b c")})},
      {"dword", Value::Int(7), ValueDWord, Value::Int(7)},
      {"dword -1", Value::Int(-1), ValueDWord, Value::Int(4294967295)},
      {"big endian", Value::Int(0x01020304), ValueDWordBigEndian, Value::Int(0x01020304)},
      {"binary", Value::Bytes(std::string("\0\x01\xFF", 3)), ValueBinary, Value::Bytes(std::string("\0\x01\xFF", 3))},
  };
  Registry registry(api());
  RegistryKey key = registry.openKey(base() + "\\Values");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    key.valueSet(c.value, c.name, c.type);
    auto [data, type] = key.valueQuery(c.name);
    EXPECT_EQ(data, c.read);
    // The type is returned as a value too, since it has to be able to say that there is none.
    EXPECT_EQ(type, Value::Int(c.type));
  }
  // The default value, set last, is listed with the empty name.
  key.valueSet(T("default"));
  EXPECT_EQ(key.valueQuery(), std::make_pair(T("default"), Value::Int(ValueString)));
  std::vector<std::string> expected = {""};
  for (const Case& c : cases) expected.push_back(c.name);
  // The matcher names its eleven elements one by one, ten cases and the default value. A new case
  // above needs another element here, or the sizes no longer agree.
  EXPECT_THAT(key.valueNames(), UnorderedElementsAre(expected[0], expected[1], expected[2], expected[3],
                                                     expected[4], expected[5], expected[6], expected[7],
                                                     expected[8], expected[9], expected[10]));
}

TEST_P(RegistryOverBackends, StringDataCrossesTheInterfaceWithItsTerminatingNul) {
  Registry registry(api());
  RegistryKey key = registry.openKey(base() + "\\Nul");
  key.valueSet(T("abc"));
  std::uint32_t type = 0;
  std::string data;
  // A null name stands for the default value. The raw data is four bytes long, so the NUL really
  // is stored and is removed only when a RegistryKey reads the value.
  ASSERT_EQ(api().QueryValue(key.key(), nullptr, type, data), kRegistrySuccess);
  EXPECT_EQ(data, std::string("abc\0", 4));
  // Data written without the NUL still reads as the text.
  const std::string no_nul_name = "no nul";
  // Other programs may store text without the NUL. Reading must take off a NUL only where there is
  // one, or "xyz" would lose its last letter.
  ASSERT_EQ(api().SetValue(key.key(), &no_nul_name, 0, ValueString, "xyz"), kRegistrySuccess);
  EXPECT_EQ(key.valueQuery(no_nul_name).first, T("xyz"));
}

TEST_P(RegistryOverBackends, AMissingValueGivesTheDefaultAndNoType) {
  Registry registry(api());
  RegistryKey key = registry.openKey(base() + "\\Empty");
  // The empty type is what tells a missing value from a stored one that happens to equal the
  // default.
  EXPECT_EQ(key.valueQuery(), std::make_pair(Value(), Value()));
  EXPECT_EQ(key.valueQuery("Description", T("none")), std::make_pair(T("none"), Value()));
  EXPECT_TRUE(key.subKeyNames().empty());
  EXPECT_TRUE(key.valueNames().empty());
}

TEST_P(RegistryOverBackends, SubkeysAreListedUntilTheIndexPassesTheLast) {
  Registry registry(api());
  for (const char* name : {"b", "A", "c d"}) registry.openKey(base() + "\\List\\" + name);
  RegistryKey list = registry.openKey(base() + "\\List");
  // The order is left open here, and the rule for the in-memory registry is checked in
  // MemoryRegistryRules.
  EXPECT_THAT(list.subKeyNames(), UnorderedElementsAre("A", "b", "c d"));
  std::string name;
  // Three subkeys have the indexes 0 to 2, so 3 is the first one past the end. The key has no
  // values, so for those index 0 is already past it.
  EXPECT_EQ(api().EnumKey(list.key(), 3, name), kRegistryNoMoreItems);
  std::uint32_t type = 0;
  std::string data;
  EXPECT_EQ(api().EnumValue(list.key(), 0, name, type, data), kRegistryNoMoreItems);
}

TEST_P(RegistryOverBackends, ASubkeyNameWithABackslashMakesNestedKeys) {
  Registry registry(api());
  RegistryKey parent = registry.openKey(base());
  // The name goes to the backend in one piece, which creates both x and y and returns a handle for
  // the inner key only. The caller has to close that handle.
  const RegistryHandle nested = registry.openKeyWithRoot(parent.key(), "x\\y");
  // The temporary RegistryKey only borrows the handle. It is gone after this line, and the close
  // below still succeeds.
  RegistryKey(base() + "\\x\\y", nested, api()).valueSet(T("deep"));
  EXPECT_EQ(api().CloseKey(nested), kRegistrySuccess);
  EXPECT_THAT(parent.subKeyNames(), ElementsAre("x"));
  EXPECT_EQ(registry.openKey(base() + "\\x\\y").valueQuery().first, T("deep"));
}

TEST_P(RegistryOverBackends, ANameOfThreeHundredPartsAndAValueOfOneMegabyte) {
  std::string name = base();
  // The base has three parts, numbered 0 to 2, so the loop adds 297 and the name has 300. The root
  // takes no handle, which leaves the 299 expected below.
  for (int i = 3; i < 300; ++i) name += "\\p" + std::to_string(i);
  // One megabyte is 1048576 characters, far beyond what a small fixed buffer would hold, so a
  // query has to find out the size it needs.
  const std::string big(1 << 20, 'v');
  {
    Registry registry(api());
    registry.openKey(name).valueSet(T(big));
    EXPECT_EQ(registry.open_handle_count(), 299u);
  }
  Registry registry(api());
  EXPECT_EQ(registry.openKey(name).valueQuery(), std::make_pair(T(big), Value::Int(ValueString)));
}

TEST_P(RegistryOverBackends, NamesThatNameNoKeyAreLookupErrors) {
  struct Case {
    std::string name;
    const char* message;
  };
  // A root alone is refused, because there is no key below it to open or create. An empty part is
  // refused wherever it stands, at the end as well, since the backend takes an empty subkey name
  // to mean the same key again.
  const Case cases[] = {
      {"HKEY_CURRENT_USER", "needs a root name and at least one more part"},
      {"", "needs a root name and at least one more part"},
      {"HKEY_NOWHERE\\Software", "Unknown registry root \"HKEY_NOWHERE\" in HKEY_NOWHERE\\Software"},
      {"hkey_current_user\\Software", "Unknown registry root"},  // root names match exactly
      {"HKEY_CURRENT_USER\\\\Software", "has an empty part"},
      {base() + "\\", "has an empty part"},
  };
  Registry registry(api());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      registry.openKey(c.name);
      ADD_FAILURE() << "opened";
    } catch (const RegistryLookupError& e) {
      EXPECT_THAT(e.what(), HasSubstr(c.message));
      // The error carries the whole name that was asked for, not just the part that was wrong.
      EXPECT_EQ(e.key_name(), c.name);
    }
  }
  // No handle may remain, not even for the name with its empty part last, where the parts before
  // it could have been opened.
  EXPECT_EQ(registry.open_handle_count(), 0u);
}

TEST_P(RegistryOverBackends, AValueThatDoesNotFitItsTypeIsRefused) {
  struct Case {
    const char* what;
    Value value;
    std::uint32_t type;
  };
  // Each of these would be stored as something else. A NUL would end the text early, and an empty
  // text would end a list, because that is how REG_MULTI_SZ marks its end. The last number is
  // 4294967296, one more than 32 bits can hold.
  const Case cases[] = {
      {"a number as REG_SZ", Value::Int(1), ValueString},
      {"a NUL inside a text", T(std::string("a\0b", 3)), ValueString},
      {"an empty text in a list", Value::List({T("a"), T("")}), ValueArrayStrings},
      {"a text as REG_DWORD", T("7"), ValueDWord},
      {"a number over 32 bits", Value::Int(1LL << 32), ValueDWord},
  };
  Registry registry(api());
  RegistryKey key = registry.openKey(base() + "\\Refused");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      key.valueSet(c.value, "v", c.type);
      ADD_FAILURE() << "set";
    } catch (const RegistryError& e) {
      EXPECT_THAT(e.what(), HasSubstr("the value \"v\" of the registry key " + base() + "\\Refused"));
    }
  }
  // A refused value must leave nothing behind, not even an empty value under its name.
  EXPECT_TRUE(key.valueNames().empty());
}

INSTANTIATE_TEST_SUITE_P(Registry, RegistryOverBackends,
                         ::testing::ValuesIn(velmora::testing::RegistryBackends()),
                         velmora::testing::RegistryBackendName);

// Denied access, injected per key; the in-memory registry only.
TEST(MemoryRegistryDenied, FailuresNameTheKeyOrStopQuietly) {
  const std::string base = "HKEY_CURRENT_USER\\Software\\Quillbay";
  MemoryRegistry memory;
  // Denials are set per key and per kind of access, so each of the three keys fails at one point
  // and works at the others.
  memory.Deny(base + "\\Locked", MemoryRegistry::kCreate);
  memory.Deny(base + "\\ReadOnly", MemoryRegistry::kSetValue);
  memory.Deny(base + "\\Hidden", MemoryRegistry::kEnumerate | MemoryRegistry::kQueryValue);
  {
    Registry registry(memory);
    try {
      // The ancestors are opened one after another, so the failure happens at Locked before Below
      // is tried. The error names Locked, which is the key whose access has to be changed.
      registry.openKey(base + "\\Locked\\Below");
      ADD_FAILURE() << "opened";
    } catch (const RegistryError& e) {
      EXPECT_EQ(e.error_code(), kRegistryAccessDenied);
      EXPECT_EQ(e.key_name(), base + "\\Locked");
      EXPECT_STREQ(e.what(), ("Could not open or create the registry key " + base + "\\Locked: Access is denied.").c_str());
    }
    // Opening succeeds, as only setting values is denied on this key.
    RegistryKey read_only = registry.openKey(base + "\\ReadOnly");
    try {
      read_only.valueSet(T("x"), "Description");
      ADD_FAILURE() << "set";
    } catch (const RegistryError& e) {
      EXPECT_EQ(e.error_code(), kRegistryAccessDenied);
      EXPECT_STREQ(e.what(), ("Could not set the value \"Description\" of the registry key " + base +
                              "\\ReadOnly: Access is denied.")
                                 .c_str());
    }
    EXPECT_THROW(read_only.valueSet(T("x")), RegistryError);
    RegistryKey hidden = registry.openKey(base + "\\Hidden");
    registry.openKey(base + "\\Hidden\\Child");
    memory.Deny(base + "\\Hidden", 0);
    hidden.valueSet(T("v"));
    memory.Deny(base + "\\Hidden", MemoryRegistry::kEnumerate | MemoryRegistry::kQueryValue);
    // By now the key has a child and a value, so the empty lists and the default below come from
    // the denial and not from an empty key. Reading gives way quietly where writing throws.
    EXPECT_TRUE(hidden.subKeyNames().empty());
    EXPECT_TRUE(hidden.valueNames().empty());
    EXPECT_EQ(hidden.valueQuery(std::nullopt, T("d")), std::make_pair(T("d"), Value()));
    // Locked is missing from the list, so the denied creation left no key behind.
    EXPECT_THAT(registry.openKey(base).subKeyNames(), ElementsAre("Hidden", "ReadOnly"));
  }
  // Every handle, those of the failed open included, is closed with the Registry.
  EXPECT_EQ(memory.open_handle_count(), 0u);
}

TEST(MemoryRegistryRules, HandlesAndSubkeyOrderFollowWin32) {
  MemoryRegistry memory;
  RegistryHandle key = 0;
  // Both Software and b are created by this one call, but only b gets a handle.
  ASSERT_EQ(memory.CreateKey(kHkeyCurrentUser, "Software\\b", key), kRegistrySuccess);
  RegistryHandle same = 0;
  ASSERT_EQ(memory.CreateKey(key, "", same), kRegistrySuccess);  // a new handle to the same key
  EXPECT_NE(same, key);
  const std::string v = "v";
  ASSERT_EQ(memory.SetValue(same, &v, 0, ValueString, std::string("1\0", 2)), kRegistrySuccess);
  std::uint32_t type = 0;
  std::string data;
  // The value was set through the other handle, so finding it here proves that both refer to one
  // key.
  EXPECT_EQ(memory.QueryValue(key, &v, type, data), kRegistrySuccess);
  EXPECT_EQ(memory.SetValue(key, &v, 1, ValueString, ""), kRegistryInvalidParameter);  // reserved must be 0
  RegistryHandle software = 0;
  ASSERT_EQ(memory.CreateKey(kHkeyCurrentUser, "Software", software), kRegistrySuccess);
  for (const char* name : {"C", "a"}) {
    RegistryHandle h = 0;
    ASSERT_EQ(memory.CreateKey(software, name, h), kRegistrySuccess);
    EXPECT_EQ(memory.CloseKey(h), kRegistrySuccess);
  }
  // Enumeration has no count to ask for: the index rises until a call no longer succeeds. Sorting
  // by bytes would put "C" first, since capitals come before small letters there.
  std::vector<std::string> names;
  std::string name;
  for (std::uint32_t i = 0; memory.EnumKey(software, i, name) == kRegistrySuccess; ++i) names.push_back(name);
  EXPECT_THAT(names, ElementsAre("a", "b", "C"));  // sorted without regard to case
  // These are key, same and software. The two made in the loop are closed again, and the
  // predefined root is not counted.
  EXPECT_EQ(memory.open_handle_count(), 3u);
  for (RegistryHandle h : {key, same, software}) EXPECT_EQ(memory.CloseKey(h), kRegistrySuccess);
  // A closed handle stays invalid for closing again and for queries, although the key it belonged
  // to still exists.
  EXPECT_EQ(memory.CloseKey(key), kRegistryInvalidHandle);
  EXPECT_EQ(memory.QueryValue(key, &v, type, data), kRegistryInvalidHandle);
  // Closing a predefined root succeeds, as it does in Win32, though no handle was opened for it.
  EXPECT_EQ(memory.CloseKey(kHkeyCurrentUser), kRegistrySuccess);
  // A subkey name is relative to its handle, so one that starts with a backslash is refused.
  EXPECT_EQ(memory.CreateKey(kHkeyCurrentUser, "\\Software", key), kRegistryInvalidParameter);
}

}  // namespace
}  // namespace velmora::platform
