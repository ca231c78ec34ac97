/*
 * Exercises preference stores kept in the registry: the tests build a UserPrefs, then look at or
 * alter the same keys through a separate Registry on the same backend. The link between the two is
 * the storage factory, which the fixtures swap so that new stores land on the backend under test.
 * A store that reads no value at construction writes its defaults, while one that reads something
 * writes nothing, so most tests build a store in an inner scope and then a second one over what it
 * left. Further tests deny access in an in-memory registry, or leave the factory alone to see
 * where a store without a file name ends up.
 */
#include "prefs/registry_storage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "platform/memory_registry.h"
#include "platform/registry.h"
#include "prefs/user_prefs.h"
#include "schema_builders.h"
#include "support/host_files.h"
#include "support/registry_backends.h"

namespace velmora::prefs {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using ::testing::UnorderedElementsAre;
using platform::MemoryRegistry;
using platform::Registry;
using platform::RegistryError;
using testing::Dict;
using testing::Entry;
using testing::Names;
using testing::T;
using velmora::testing::RegistryBackend;

// The store is not told this key; it picks it by itself, and the tests compare it with
// registry_key_name(). If the two differed, the helpers below would look at a key the store does
// not use.
const std::string kKey = "HKEY_CURRENT_USER\\Software\\Quillbay";

// Stores without a file name over one registry backend. On the system
// registry the test runs only where the store's key does not exist yet (a
// fresh Wine prefix), and deletes it afterwards.
class RegistryStore : public velmora::testing::RegistryFixture,
                      public ::testing::WithParamInterface<RegistryBackend> {
 protected:
  void SetUp() override {
    Start(GetParam(), kKey);
    if (IsSkipped()) return;
    // The lambda asks api() again for each storage it makes, so stores built after a Finish and
    // Start inside a test get the backend in place at that moment. It captures the fixture, so it
    // must not stay installed once the fixture is gone.
    previous_ = SetRegistryStorageFactory([this] { return NewRegistryStorage(api()); });
  }
  void TearDown() override {
    SetRegistryStorageFactory(previous_);
    Finish();
  }

  // A page of three preferences, one a name with a space, one outside `order`.
  static UserPrefsArgs Args() {
    // The split literal "\x9F" "e" is needed because a hex escape takes every hex digit that
    // follows, so "\x9Fe" would be read as one escape. Gain's default is an integer although its
    // type is float, which lets the tests see the conversion: 2 is stored as the text "2.0".
    return {.filename = "registry",
            .withorder = Names({"Input Source", "Gain"}),
            .withallowedValues = Dict({{"Input Source", Entry("string", T("Gr\xC3\xBC\xC3\x9F" "e"), "Input source")},
                                       {"Gain", Entry("float", Value::Int(2), "Amplifier gain\nin dB")},
                                       {"Hidden", Entry("integer", Value::Int(5), "Not in order")}})};
  }
  // The default value of subkey `name` of the store's key, as the registry holds it.
  Value Stored(const std::string& name, const std::optional<std::string>& value_name = std::nullopt) {
    // Gives the null Value when the subkey has no such value, which is how the tests tell an
    // unwritten preference from an empty one.
    Registry registry(api());
    return registry.openKey(kKey + "\\" + name).valueQuery(value_name).first;
  }
  void Put(const std::string& name, const Value& value, const std::optional<std::string>& value_name = std::nullopt) {
    Registry registry(api());
    // Also serves for a subkey that does not exist yet, so a test can prepare contents before any
    // store has been built.
    registry.openKey(kKey + "\\" + name).valueSet(value, value_name);
  }
  std::vector<std::string> SubKeys() {
    Registry registry(api());
    return registry.openKey(kKey).subKeyNames();
  }
  void PutKeyDefault(const Value& value) {
    Registry registry(api());
    registry.openKey(kKey).valueSet(value);
  }
  Value KeyDefault() {
    Registry registry(api());
    return registry.openKey(kKey).valueQuery().first;
  }

  RegistryStorageFactory previous_;
};

TEST_P(RegistryStore, FirstUseCreatesOneSubkeyPerNameThenReadsThem) {
  {
    UserPrefs prefs(Args());
    EXPECT_EQ(prefs.storage_name(), "registry");
    EXPECT_EQ(prefs.registry_key_name(), kKey);
    EXPECT_FALSE(prefs.read_flag());
  }
  // Hidden gets no subkey because it is missing from `order`, and a first write covers just the
  // names listed there.
  EXPECT_THAT(SubKeys(), UnorderedElementsAre("Input Source", "Gain"));  // the space stays
  EXPECT_THAT(KeyDefault().AsString(), StartsWith("Last updated "));
  EXPECT_EQ(Stored("Input Source"), T("Gr\xC3\xBC\xC3\x9F" "e"));
  EXPECT_EQ(Stored("Input Source", "Description"), T("Input source"));
  EXPECT_EQ(Stored("Gain"), T("2.0"));
  EXPECT_EQ(Stored("Gain", "Description"), T("Amplifier gain\nin dB"));

  // Changed behind the store's back: 3.5 differs from the default 2, so the second store can show
  // it only by reading the registry.
  Put("Gain", T("3.5"));
  UserPrefs prefs(Args());
  EXPECT_TRUE(prefs.read_flag());
  EXPECT_EQ(prefs.Get("Gain"), Value::Float(3.5));
  EXPECT_EQ(prefs.Get("Input Source"), T("Gr\xC3\xBC\xC3\x9F" "e"));
  EXPECT_EQ(prefs.Get("Hidden"), Value::Int(5));
}

TEST_P(RegistryStore, WritesTheNamesGivenOrEveryNameOfOrderAndAlwaysLastUpdated) {
  UserPrefs prefs(Args());
  // With storing on change off, the three Sets below stay in memory and the registry still holds
  // the defaults, so each later change there comes from an explicit store().
  prefs.storeOnChange = 0;
  prefs.Set("Input Source", T("B"));
  prefs.Set("Gain", Value::Float(0.5));
  prefs.Set("Hidden", Value::Int(9));
  struct Case {
    std::vector<std::string> names;
    Value input, gain, hidden;
  };
  // The cases build on one another and must keep this order. Storing Gain leaves Input Source at
  // its default; storing Hidden adds "9"; the empty list then writes Input Source as "B". The "9"
  // expected last is what the second case left, as Hidden is not in `order`.
  const Case cases[] = {
      {{"Gain"}, T("Gr\xC3\xBC\xC3\x9F" "e"), T("0.5"), Value()},
      {{"Hidden"}, T("Gr\xC3\xBC\xC3\x9F" "e"), T("0.5"), T("9")},  // a name outside order, when given
      {{}, T("B"), T("0.5"), T("9")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.names.empty() ? "no names" : c.names[0]);
    // Reset before each store() so that a time stamp left by the previous case cannot satisfy the
    // check.
    PutKeyDefault(T("stale"));
    prefs.store(c.names);
    EXPECT_THAT(KeyDefault().AsString(), StartsWith("Last updated "));
    EXPECT_EQ(Stored("Input Source"), c.input);
    EXPECT_EQ(Stored("Gain"), c.gain);
    // Null marks the case in which Hidden has not been stored yet, so there is nothing to compare.
    if (!c.hidden.IsNull()) {
      EXPECT_EQ(Stored("Hidden"), c.hidden);
    }
  }
  // Store on change writes the one name.
  prefs.storeOnChange = 1;
  // Memory still holds 0.5 for Gain. If the Set below wrote every name, 7.0 would be replaced by
  // 0.5.
  Put("Gain", T("7.0"));
  prefs.Set("Input Source", T("C"));
  EXPECT_EQ(Stored("Input Source"), T("C"));
  EXPECT_EQ(Stored("Gain"), T("7.0"));
}

TEST_P(RegistryStore, ASubkeyThatIsNoPreferenceOfTheStoreEndsTheRead) {
  struct Case {
    const char* what;
    UserPrefsArgs writer;
    const char* message;
  };
  const Case cases[] = {
      {"left over from an older schema", {.filename = "registry", .withorder = Names({"Stale"}),
                                          .withallowedValues = Dict({{"Stale", Entry("string", T("x"), "")}})},
       "Unknown preference Stale"},
      {"written by another store", {.filename = "registry", .withorder = Names({"Colour"}),
                                    .withallowedValues = Dict({{"Colour", Entry("color", T("red"), "")}})},
       "Unknown preference Colour"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    { UserPrefs writer(c.writer); }
    try {
      // The read meets the writer's subkey, finds no preference of that name in Args(), and throws
      // out of the constructor.
      UserPrefs prefs(Args());
      ADD_FAILURE() << "read";
    } catch (const LookupError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    Finish();  // a clean key for the next case
    Start(GetParam(), kKey);
  }
}

// Our choice: a subkey without a default value holds nothing, so its
// preference keeps its default (a null would read as the empty text for a
// "string" preference and be reported as invalid for most other types).
TEST_P(RegistryStore, ASubkeyWithoutADefaultValueKeepsTheDefault) {
  Put("Gain", T("only a description"), "Description");
  {
    UserPrefs prefs(Args());
    EXPECT_EQ(prefs.Get("Gain"), Value::Int(2));
    EXPECT_FALSE(prefs.read_flag());
  }
  // The subkey's lone description did not count as something read, so construction went on to
  // write the defaults, as on first use.
  EXPECT_EQ(Stored("Gain"), T("2.0"));  // nothing else was read: written whole, the subkey repaired
  Put("Input Source", T("A"));
  Put("Hidden", T("not in order"), "Description");
  UserPrefs prefs(Args());
  EXPECT_TRUE(prefs.read_flag());
  EXPECT_EQ(prefs.Get("Input Source"), T("A"));
  EXPECT_EQ(prefs.Get("Hidden"), Value::Int(5));
  EXPECT_EQ(Stored("Hidden"), Value());  // something was read: nothing written
}

TEST_P(RegistryStore, ABackslashInAPreferenceNameIsRefusedBeforeAnythingIsWritten) {
  UserPrefs prefs(Args());
  PutKeyDefault(T("stale"));
  // Gain, Input Source and Hidden are declared here although they are not in `order`: the read
  // goes through the subkeys already present, and an undeclared one would end construction with
  // "Unknown preference" before store() could be tried. A backslash separates levels in a key
  // path, so "A\B" would mean subkey B below A.
  UserPrefs odd({.filename = "registry",
                 .withorder = Names({"A\\B"}),
                 .withallowedValues = Dict({{"A\\B", Entry("string", T("x"), "")}, {"Gain", Entry("float", T("1"), "")},
                                            {"Input Source", Entry("string", T("y"), "")},
                                            {"Hidden", Entry("integer", T("1"), "")}})});
  // Its read found the page's subkeys, so construction wrote nothing.
  try {
    odd.store();
    ADD_FAILURE() << "stored";
  } catch (const Error& e) {
    EXPECT_THAT(e.what(), HasSubstr("\"A\\B\" holds a backslash"));
  }
  // The untouched default value shows that the names are checked before even the "Last updated"
  // stamp is written.
  EXPECT_EQ(KeyDefault(), T("stale"));
  EXPECT_THAT(SubKeys(), UnorderedElementsAre("Input Source", "Gain"));
}

TEST_P(RegistryStore, AValueOfOneMegabyteIsWrittenAndRead) {
  const std::string big(1 << 20, 'x');
  {
    UserPrefs prefs(Args());
    prefs.Set("Input Source", T(big));
  }
  // A new object has nothing in memory, so the full 1,048,576 characters must come back from the
  // registry.
  UserPrefs prefs(Args());
  EXPECT_EQ(prefs.Get("Input Source"), T(big));
}

INSTANTIATE_TEST_SUITE_P(Registry, RegistryStore, ::testing::ValuesIn(velmora::testing::RegistryBackends()),
                         velmora::testing::RegistryBackendName);

// Denied access, injected per key in the in-memory registry.
class DeniedRegistryStore : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = SetRegistryStorageFactory([this] { return NewRegistryStorage(memory_); });
  }
  // Takes the lambda out before memory_ is destroyed, since the lambda refers to this fixture.
  void TearDown() override { SetRegistryStorageFactory(previous_); }
  MemoryRegistry memory_;
  RegistryStorageFactory previous_;
};

TEST_F(DeniedRegistryStore, ConstructionEndsWithAnErrorNamingTheKeyAndLeavesNothingOpen) {
  struct Case {
    std::string key;
    unsigned denied;
    const char* message;
  };
  // Follows the order of a first write: store key, its default value, the preference's subkey,
  // then its values, with Description ahead of the default value. No case gets as far as storing
  // Gain's own value, so the next construction again finds nothing to read and tries to write.
  const Case cases[] = {
      {kKey, MemoryRegistry::kCreate, "Could not open or create the registry key " },
      {kKey, MemoryRegistry::kSetValue, "Could not set the default value of the registry key "},
      {kKey + "\\Gain", MemoryRegistry::kCreate, "Could not open or create the registry key "},
      {kKey + "\\Gain", MemoryRegistry::kSetValue, "Could not set the value \"Description\" of the registry key "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message + c.key);
    memory_.Deny(c.key, c.denied);
    try {
      UserPrefs prefs({.filename = "registry",
                       .withorder = Names({"Gain"}),
                       .withallowedValues = Dict({{"Gain", Entry("float", Value::Int(2), "Gain")}})});
      ADD_FAILURE() << "constructed";
    } catch (const RegistryError& e) {
      EXPECT_EQ(e.error_code(), platform::kRegistryAccessDenied);
      EXPECT_EQ(e.key_name(), c.key);
      EXPECT_EQ(std::string(e.what()), c.message + c.key + ": Access is denied.");
    }
    // The constructor threw, so the destructor of UserPrefs does not run; handles opened up to
    // then must be closed by the unwinding of the parts already built.
    EXPECT_EQ(memory_.open_handle_count(), 0u);
    // Lifts the denial. Left in place, the second case's ban on the store key would stop the third
    // case there, before it reached Gain.
    memory_.Deny(c.key, 0);
  }
}

TEST_F(DeniedRegistryStore, ADeniedSetEndsTheWriteWithTheValueKeptInMemory) {
  UserPrefs prefs({.filename = "registry",
                   .withorder = Names({"Gain"}),
                   .withallowedValues = Dict({{"Gain", Entry("float", Value::Int(2), "Gain")}})});
  memory_.Deny(kKey + "\\Gain", MemoryRegistry::kSetValue);
  // Set changes the value in memory first and writes afterwards, so the exception reports a failed
  // write, not a rejected value. A later store() can then write 4.0 without a new Set.
  EXPECT_THROW(prefs.Set("Gain", Value::Float(4.0)), RegistryError);
  EXPECT_EQ(prefs.Get("Gain"), Value::Float(4.0));
  memory_.Deny(kKey + "\\Gain", 0);
  prefs.store();
  Registry registry(memory_);
  EXPECT_EQ(registry.openKey(kKey + "\\Gain").valueQuery().first, T("4.0"));
}

// A store built without a file name, with the factory the system installs.
class StoreWithoutFileName : public velmora::testing::RegistryFixture {
 protected:
  // Runs for tests that skipped or never called Start as well, so Finish has to accept a fixture
  // that was not started.
  void TearDown() override { Finish(); }
  static UserPrefsArgs Args() {
    return {.withorder = Names({"Gain"}), .withallowedValues = Dict({{"Gain", Entry("float", Value::Int(2), "Gain")}})};
  }
};

TEST_F(StoreWithoutFileName, OnWindowsLivesInTheSystemRegistry) {
  if (platform::SystemRegistry() == nullptr) GTEST_SKIP() << "no system registry on this host";
  Start(RegistryBackend::kSystem, kKey);
  if (IsSkipped()) return;
  {
    UserPrefs prefs(Args());
    EXPECT_EQ(prefs.storage_name(), "registry");
    EXPECT_EQ(prefs.registry_key_name(), kKey);
    prefs.Set("Gain", Value::Float(3.0));
  }
  Registry registry(api());
  EXPECT_EQ(registry.openKey(kKey + "\\Gain").valueQuery().first, T("3.0"));
}

TEST_F(StoreWithoutFileName, OffWindowsLivesInTheHomeFileAndNoRegistryCodeRuns) {
  if (platform::SystemRegistry() != nullptr) GTEST_SKIP() << "this host keeps such a store in its registry";
#ifndef _WIN32
  int storages_made = 0;
  // Throws as well as counts: a store that asked for registry storage would normally fail at once,
  // and the counter still shows the call if the exception were swallowed on the way.
  RegistryStorageFactory previous = SetRegistryStorageFactory([&]() -> std::unique_ptr<RegistryStorage> {
    ++storages_made;
    throw Error("no registry storage off Windows");
  });
  const std::filesystem::path home = velmora::testing::MakeTempFolder("velmora-home");
  const char* old_home = std::getenv("HOME");
  // Copied because setenv may invalidate the text getenv returned; afterwards old_home serves just
  // to tell whether HOME was set.
  const std::string saved = old_home ? old_home : "";
  ::setenv("HOME", home.c_str(), 1);
  {
    UserPrefs prefs(Args());
    EXPECT_EQ(prefs.storage_name(), home.string() + "/.UserPrefs");
    EXPECT_TRUE(prefs.registry_key_name().empty());
    prefs.Set("Gain", Value::Float(3.0));
  }
  EXPECT_THAT(velmora::testing::ReadHostFile(home / ".UserPrefs"), HasSubstr("Gain = 3.0\r\n"));
  EXPECT_EQ(storages_made, 0);
  if (old_home) ::setenv("HOME", saved.c_str(), 1);
  std::filesystem::remove_all(home);
  SetRegistryStorageFactory(previous);
#endif
}

}  // namespace
}  // namespace velmora::prefs
