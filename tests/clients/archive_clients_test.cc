/*
 * Packs small client files into ZIP archives in a temporary archives directory, then checks which
 * text is read back from one archive and which display lines the whole directory yields. The tests
 * write through host paths, while the code under test is given the matching C:\Arch paths or the
 * dictionary that names the directory. One archive is read with ReadArchivedClientText, the
 * directory with ArchiveClientLines. An archive that cannot supply a client is expected to give no
 * text and no line, without disturbing its neighbours.
 */
#include "clients/archive_clients.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "chooser_fixture.h"
#include "clients/error.h"
#include "support/fault_loop.h"
#include "support/host_files.h"

namespace velmora::clients {
namespace {

using testing_support::ChooserData;
using testing_support::ClientText;
using testing_support::WriteZip;
using testing_support::ZipMember;

// Needs s.size() <= n: the subtraction is unsigned, so a longer s would wrap to a huge count.
// Pad("last", 32) appends 28 blanks.
std::string Pad(const std::string& s, size_t n) { return s + std::string(n - s.size(), ' '); }

// GoogleTest builds a new fixture for each test, so the drives and the dictionary from ChooserData
// start afresh and archives never carry over.
class ArchiveClients : public ::testing::Test, public ChooserData {
 protected:
  std::filesystem::path Zip(const std::string& name) const { return ArchiveDir() / name; }
  // A failed ASSERT_TRUE leaves this helper only; the calling test is marked failed but runs on.
  void Archive(const std::string& name, const std::vector<ZipMember>& members) {
    ASSERT_TRUE(WriteZip(Zip(name), members)) << name;
  }
  std::vector<std::string> Lines(const std::string& mode = "All") {
    std::vector<std::string> texts;
    for (const ArchiveClient& c : ArchiveClientLines(edict, mode)) texts.push_back(c.text);
    return texts;
  }
};

TEST_F(ArchiveClients, MemberNamesAreTriedInOrderAndEmptyOnesPassed) {
  // Both names hold usable text here, so the result shows which one wins: "client." comes before
  // "CLIENT".
  Archive("lower.zip", {{"lower/client.", ClientText("lower", "From Lower Dot")},
                        {"lower/CLIENT", ClientText("lower", "From Upper")}});
  Archive("upper.zip", {{"upper/client.", ""},  // empty: the next name is tried
                        {"upper/CLIENT.", ClientText("upper", "From Upper Dot")}});
  Archive("plain.zip", {{"plain/client", ClientText("plain", "From Plain")}});
  Archive("last.zip", {{"last/CLIENT", ClientText("last", "From Last")}});
  // The member must sit under the archive's base name.
  Archive("moved.zip", {{"other/client.", ClientText("moved", "Wrong Folder")},
                        {"client.", ClientText("moved", "No Folder")}});
  EXPECT_EQ(ReadArchivedClientText("C:\\Arch\\lower.zip"), ClientText("lower", "From Lower Dot"));
  EXPECT_EQ(ReadArchivedClientText("C:\\Arch\\upper.zip"), ClientText("upper", "From Upper Dot"));
  EXPECT_EQ(ReadArchivedClientText("C:\\Arch\\plain.zip"), ClientText("plain", "From Plain"));
  EXPECT_EQ(ReadArchivedClientText("C:\\Arch\\last.zip"), ClientText("last", "From Last"));
  EXPECT_EQ(ReadArchivedClientText("C:\\Arch\\moved.zip"), std::nullopt);
  EXPECT_EQ(Lines(), (std::vector<std::string>{Pad("last", 32) + "  From Last",
                                               Pad("lower", 32) + "  From Lower Dot",
                                               Pad("plain", 32) + "  From Plain",
                                               Pad("upper", 32) + "  From Upper Dot"}));
}

TEST_F(ArchiveClients, LinesAreMaskedAndSortedWithoutCase) {
  // Written out of order and with a capital B on purpose: a plain byte comparison would put
  // "Bravo" ahead of "alpha".
  Archive("b.zip", {{"b/client.", ClientText("Bravo", "Bea Bravo", guid1)}});
  Archive("a.zip", {{"a/client.", ClientText("alpha", "Al Alpha")}});
  Archive("c.zip", {{"c/client.", ClientText("charlie", "Cy Charlie")}});
  // The first name stays whole and the last name keeps its initial, with one star for each further
  // letter: "Charlie" has seven letters and becomes C and six stars.
  EXPECT_EQ(Lines("First"), (std::vector<std::string>{Pad("alpha", 32) + "  Al A****",
                                                      Pad("Bravo", 32) + "  Bea B****",
                                                      Pad("charlie", 32) + "  Cy C******"}));
  // The client file of alpha was written without an xguid, hence the placeholder text.
  EXPECT_EQ(Lines("GUID")[0], Pad("alpha", 32) + "  UnknownGuid");
  EXPECT_EQ(Lines("GUID")[1], Pad("Bravo", 32) + "  " + guid1);
  std::vector<ArchiveClient> clients = ArchiveClientLines(edict, "All");
  EXPECT_EQ(clients[1].clientid, "Bravo");
  EXPECT_EQ(clients[1].archive, "C:\\Arch\\b.zip");
}

TEST_F(ArchiveClients, BadArchivesAreLeftOutAndTheListGoesOn) {
  Archive("good.zip", {{"good/client.", ClientText("good", "Good One")}});
  std::string good = testing::ReadHostFile(Zip("good.zip"));
  testing::WriteHostFile(Zip("text.zip"), "[client]\r\nclientid = text\r\n");           // no ZIP file
  testing::WriteHostFile(Zip("empty.zip"), "");
  testing::WriteHostFile(Zip("cut.zip"), good.substr(0, good.size() / 2));               // truncated
  std::string garbled = good;                                         // damaged data
  // ZIP stores numbers low byte first. The unsigned casts keep bytes from 0x80 up from being
  // sign-extended and spoiling the OR.
  auto u16 = [&](size_t at) { return static_cast<unsigned char>(good[at]) | static_cast<unsigned char>(good[at + 1]) << 8; };
  // A local header has 30 fixed bytes, with the name length at 26 and the extra field length at
  // 28; the member's data follows the name and extra field. "good/client." is 12 bytes, so without
  // an extra field the changed byte is 30 + 12 + 0 + 5 = 47. The file keeps its length and its
  // headers.
  garbled[30 + u16(26) + u16(28) + 5] ^= 0x55;
  testing::WriteHostFile(Zip("garbled.zip"), garbled);
  Archive("locked.zip", {{"locked/client.", ClientText("locked", "Locked"), true}});
  Archive("noid.zip", {{"noid/client.", "[client]\r\nfullname = No Id\r\n"}});
  Archive("noini.zip", {{"noini/client.", "clientid = x\r\n"}});       // no section header
  Archive("nomember.zip", {{"nomember/readme.txt", "hello"}});
  Archive("emptymembers.zip", {{"emptymembers/client.", ""}, {"emptymembers/CLIENT", ""}});
  // A directory whose name passes for an archive's.
  std::filesystem::create_directories(Zip("dir.zip"));
  // The id differs from the archive's name, so the expected line proves that the text comes from
  // the client file.
  Archive("z.zip", {{"z/CLIENT.", ClientText("zulu", "Zulu")}});
  EXPECT_EQ(Lines(), (std::vector<std::string>{Pad("good", 32) + "  Good One",
                                               Pad("zulu", 32) + "  Zulu"}));
}

TEST_F(ArchiveClients, LargeMembersAreNeverReadWhole) {
  // 2 MB of real content (it deflates to a few kilobytes).
  std::string big = ClientText("big", "Big") + std::string(2 << 20, ' ');
  // The small second member is readable, yet nothing is expected: unlike an empty member, an
  // oversized one ends the search.
  Archive("big.zip", {{"big/client.", big}, {"big/CLIENT", ClientText("big", "Small")}});
  EXPECT_EQ(ReadArchivedClientText("C:\\Arch\\big.zip"), std::nullopt);
  // Exactly at the cap is still read.
  std::string at_cap = ClientText("cap", "At Cap");
  // Fills the text up to the limit exactly; the comparison below covers the filler too, so a
  // shortened read would fail.
  at_cap += std::string(kMaxClientMemberBytes - at_cap.size(), '\n');
  Archive("cap.zip", {{"cap/client.", at_cap}});
  EXPECT_EQ(ReadArchivedClientText("C:\\Arch\\cap.zip"), at_cap);

  // A member that declares 1 GB: the size fields of the local header and the
  // central directory are patched.
  Archive("huge.zip", {{"huge/client.", ClientText("huge", "Huge")}});
  std::string bytes = testing::ReadHostFile(Zip("huge.zip"));
  const uint32_t declared = 1u << 30;
  auto patch = [&](size_t offset) {
    // Low byte first: 1 << 30 is written as 00 00 00 40.
    for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>((declared >> (8 * i)) & 0xFF);
  };
  // With a single member, the first match of each signature is the header wanted.
  size_t local = bytes.find("PK\x03\x04");
  size_t central = bytes.find("PK\x01\x02");
  ASSERT_NE(central, std::string::npos);
  // The uncompressed size lies 22 bytes into the local header and 24 into the central one. Both
  // get the same value, so the two headers still agree.
  patch(local + 22);
  patch(central + 24);
  testing::WriteHostFile(Zip("huge.zip"), bytes);
  EXPECT_EQ(ReadArchivedClientText("C:\\Arch\\huge.zip"), std::nullopt);
  EXPECT_EQ(Lines(), std::vector<std::string>{Pad("cap", 32) + "  At Cap"});
}

// Archives are read through the file layer: every failing read leaves its
// archive out (or fails the listing with the file system's error), and
// never gives a line that is not the archive's own.
TEST_F(ArchiveClients, FailingReadsLeaveArchivesOutAndNeverGiveAWrongLine) {
  Archive("a.zip", {{"a/client.", ClientText("alpha", "Al Alpha")}});
  Archive("b.zip", {{"b/CLIENT", ClientText("bravo", "Bea Bravo")}});
  // Must stay in ascending order, because std::includes below requires sorted ranges. An empty
  // list, either line alone or both together pass; an altered line does not.
  const std::vector<std::string> all = {Pad("alpha", 32) + "  Al Alpha",
                                        Pad("bravo", 32) + "  Bea Bravo"};
  std::optional<std::string> text;
  int tried = velmora::testing::RunFaultLoop("archive read", {
      .setup = [&] { text.reset(); },
      .op = [&] {
        // Success means the exact text, so a partial read does not count as one.
        text = ReadArchivedClientText("C:\\Arch\\a.zip");
        return text == ClientText("alpha", "Al Alpha");
      },
      .check = [&](const velmora::testing::FaultRun& run) {
        EXPECT_FALSE(run.reported_success);
        EXPECT_EQ(text, std::nullopt);
      },
      .recover = nullptr});
  EXPECT_GT(tried, 0);  // the archive's bytes came through the file system

  std::vector<std::string> lines;
  tried = velmora::testing::RunFaultLoop("archive list", {
      .setup = [&] { lines.clear(); },
      .op = [&] {
        lines = Lines();
        return lines == all;
      },
      .check = [&](const velmora::testing::FaultRun& run) {
        // A listing that fails outright must name the path it failed on.
        if (!run.error.empty()) {
          EXPECT_NE(run.error.find("Arch"), std::string::npos) << run.error;
        }
        // What is listed is some of the lines, in their order.
        EXPECT_TRUE(std::includes(all.begin(), all.end(), lines.begin(), lines.end()))
            << ::testing::PrintToString(lines);
      },
      .recover = nullptr});
  EXPECT_GE(tried, 2);  // the listing and each archive
}

TEST_F(ArchiveClients, OnlyZipNamesInTheArchivesDirectoryCount) {
  // The extension is matched without regard to case, and the member folder is still the name
  // without it.
  Archive("a.ZIP", {{"a/client.", ClientText("upper", "Upper Case Name")}});
  // The member sits under "b.zip", the base name once ".bak" is removed, so only the file name can
  // be what excludes it.
  Archive("b.zip.bak", {{"b.zip/client.", ClientText("bak", "Backup")}});
  Archive("sub/c.zip", {{"c/client.", ClientText("sub", "In Subfolder")}});
  EXPECT_EQ(Lines(), std::vector<std::string>{Pad("upper", 32) + "  Upper Case Name"});
  std::filesystem::remove_all(ArchiveDir());
  EXPECT_TRUE(Lines().empty());  // no directory: no lines
  // A missing directory gives an empty list, but a dictionary without the ARCHIVES entry is an
  // error.
  edict.MutableDict().Erase(Value::Text("ARCHIVES"));
  EXPECT_THROW(ArchiveClientLines(edict, "All"), Error);
}

}  // namespace
}  // namespace velmora::clients
