/*
 * Builds a ZIP archive in memory with libzip and returns its bytes. The constructor opens an
 * archive over an empty buffer, Add queues members, and Finish makes libzip write them into that
 * buffer and copies it out. Once archive_ is null, Add and Finish fail.
 */
#include "clients/zip_writer.h"

#include <zip.h>

namespace velmora::clients {
namespace {

zip_t* ArchiveOf(void* archive) { return static_cast<zip_t*>(archive); }
zip_source_t* SourceOf(void* source) { return static_cast<zip_source_t*>(source); }

// The bytes a buffer source holds, or nothing when it cannot be read.
std::optional<std::string> ReadSource(zip_source_t* source) {
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_source_stat(source, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0)
    return std::nullopt;
  if (zip_source_open(source) != 0) return std::nullopt;
  std::string bytes(stat.size, '\0');
  size_t got = 0;
  // One read may return fewer bytes than asked for; ending at 60 of 100 gives nothing rather than
  // a cut archive.
  while (got < bytes.size()) {
    zip_int64_t n = zip_source_read(source, bytes.data() + got, bytes.size() - got);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  zip_source_close(source);
  if (got != bytes.size()) return std::nullopt;
  return bytes;
}

}  // namespace

ZipWriter::ZipWriter() {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (source != nullptr) {
    zip_t* archive = zip_open_from_source(source, ZIP_TRUNCATE, &error);
    if (archive == nullptr) {
      zip_source_free(source);
    } else {
      // Kept past zip_close, which writes the archive into it.
      zip_source_keep(source);
      archive_ = archive;
      source_ = source;
    }
  }
  zip_error_fini(&error);
}

ZipWriter::~ZipWriter() { Discard(); }

void ZipWriter::Discard() {
  // Archive and writer each hold a reference to the source, so both are released; the nulls make a
  // repeated call harmless.
  if (archive_ != nullptr) zip_discard(ArchiveOf(archive_));
  if (source_ != nullptr) zip_source_free(SourceOf(source_));
  archive_ = nullptr;
  source_ = nullptr;
}

bool ZipWriter::Add(const std::string& name, std::string content, std::string_view password) {
  if (archive_ == nullptr) return false;
  zip_t* archive = ArchiveOf(archive_);
  // libzip reads the bytes when the archive is written; the deque keeps
  // each member's bytes where they are until then.
  const std::string& kept = contents_.emplace_back(std::move(content));
  zip_source_t* source = zip_source_buffer(archive, kept.data(), kept.size(), 0);
  if (source == nullptr) return false;
  zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
  // The archive owns the source only after a successful add, so a failed one frees it here.
  if (index < 0) {
    zip_source_free(source);
    return false;
  }
  if (!password.empty()) {
    // A string_view need not end in a null character, which libzip's password argument needs.
    std::string key(password);
    if (zip_file_set_encryption(archive, static_cast<zip_uint64_t>(index), ZIP_EM_AES_256,
                                key.c_str()) != 0)
      return false;
  }
  return true;
}

std::optional<std::string> ZipWriter::Finish() {
  if (archive_ == nullptr) return std::nullopt;
  if (zip_close(ArchiveOf(archive_)) != 0) {
    Discard();
    return std::nullopt;
  }
  // A successful zip_close has freed the archive, so Discard must not see it; after a failed one
  // it is still open and Discard drops it.
  archive_ = nullptr;
  std::optional<std::string> bytes = ReadSource(SourceOf(source_));
  Discard();
  contents_.clear();
  return bytes;
}

}  // namespace velmora::clients
