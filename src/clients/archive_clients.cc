#include "clients/archive_clients.h"

#include <zip.h>

#include <algorithm>
#include <memory>

#include "clients/client_lines.h"
#include "clients/error.h"
#include "clients/internal/igsort.h"
#include "clients/masking.h"
#include "common/text.h"
#include "inistore/ini.h"
#include "platform/file_system.h"
#include "platform/paths.h"

namespace velmora::clients {

namespace {

struct ArchiveCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct MemberCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;
using Member = std::unique_ptr<zip_file_t, MemberCloser>;

// The archive held in `bytes`, which must outlive it; nothing when it is
// no ZIP archive libzip can read.
Archive OpenInMemory(const std::string& bytes) {
  zip_error_t error;
  zip_error_init(&error);
  Archive archive;
  if (zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error)) {
    archive.reset(zip_open_from_source(source, ZIP_RDONLY, &error));
    // Owned by the archive once open.
    if (!archive) zip_source_free(source);
  }
  zip_error_fini(&error);
  return archive;
}

enum class MemberState { kMissing, kEmpty, kUnusable, kRead };

// Reads member `name` of `archive` into `text`, at most the cap plus one
// byte, so that a member longer than the cap is told apart without reading
// it whole.
MemberState ReadMember(zip_t* archive, const std::string& name, std::string& text) {
  zip_int64_t index = zip_name_locate(archive, name.c_str(), 0);
  if (index < 0) return MemberState::kMissing;
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(archive, static_cast<zip_uint64_t>(index), 0, &stat) != 0)
    return MemberState::kUnusable;
  if ((stat.valid & ZIP_STAT_SIZE) != 0 && stat.size == 0) return MemberState::kEmpty;
  if ((stat.valid & ZIP_STAT_SIZE) != 0 && stat.size > kMaxClientMemberBytes)
    return MemberState::kUnusable;
  // An encrypted member cannot be opened without a password.
  Member file(zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0));
  if (!file) return MemberState::kUnusable;
  text.assign(kMaxClientMemberBytes + 1, '\0');
  size_t got = 0;
  while (got < text.size()) {
    zip_int64_t n = zip_fread(file.get(), text.data() + got, text.size() - got);
    if (n < 0) return MemberState::kUnusable;  // damaged data or a checksum error
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  if (got > kMaxClientMemberBytes) return MemberState::kUnusable;
  text.resize(got);
  return got == 0 ? MemberState::kEmpty : MemberState::kRead;
}

// The archive line of a client text, or nothing when it does not parse or
// has no client.clientid.
std::optional<ArchiveClient> ArchiveLineOf(const std::string& text, const std::string& path,
                                           std::string_view mode) {
  ConfigDict client;
  try {
    client = ini::LoadConfigString(text);
  } catch (const ini::Error&) {
    return std::nullopt;
  }
  const std::string* id = client.Find("client.clientid");
  if (client.empty() || id == nullptr) return std::nullopt;
  return ArchiveClient{MakeArchiveLine(*id, HIPAA(client, std::string(mode))), *id, path};
}

}  // namespace

std::optional<std::string> ReadArchivedClientText(const std::string& path) {
  // The archive's bytes, read through the file layer like every other
  // file, then opened in memory.
  std::string bytes;
  try {
    bytes = platform::Fs().ReadFile(path);
  } catch (const platform::FileError&) {
    return std::nullopt;
  }
  Archive archive = OpenInMemory(bytes);
  if (!archive) return std::nullopt;
  // The first member that exists and is not empty is the client
  // text; when that one cannot be used, the archive has none.
  std::string base = platform::BaseName(path);
  base = base.substr(0, base.size() >= 4 ? base.size() - 4 : 0);
  for (std::string_view name : kClientMemberNames) {
    std::string text;
    switch (ReadMember(archive.get(), base + "/" + std::string(name), text)) {
      case MemberState::kMissing:
      case MemberState::kEmpty:
        continue;
      case MemberState::kUnusable:
        return std::nullopt;
      case MemberState::kRead:
        return text;
    }
  }
  return std::nullopt;
}

std::vector<ArchiveClient> ArchiveClientLines(const Edict& edict, std::string_view mode) {
  std::optional<std::string> directory = EdictText(edict, "ARCHIVES");
  if (!directory) throw Error("The environment dictionary names no archives directory (ARCHIVES)");
  // Every archive of the directory, in plain order of the paths.
  std::vector<ArchiveClient> lines;
  for (const std::string& path : platform::ListPattern(platform::JoinPath(*directory, "*.zip"))) {
    // Its client text and the line made of it, when both can be had.
    std::optional<std::string> text = ReadArchivedClientText(path);
    if (!text) continue;
    if (std::optional<ArchiveClient> line = ArchiveLineOf(*text, path, mode))
      lines.push_back(std::move(*line));
  }
  std::vector<std::string_view> texts;
  texts.reserve(lines.size());
  for (const ArchiveClient& line : lines) texts.push_back(line.text);
  std::vector<ArchiveClient> sorted;
  sorted.reserve(lines.size());
  for (size_t at : internal::_igsort(texts)) sorted.push_back(std::move(lines[at]));
  return sorted;
}

}  // namespace velmora::clients
