// ZIP archives made in memory: members added one by one (deflated, names
// in UTF-8, optionally encrypted), then the archive's bytes, which the
// caller puts in place through the file layer like any other file.
//
//   ZipWriter zip;
//   if (!zip.Add("jdoe/CLIENT.", text)) ... the member cannot be added ...
//   std::optional<std::string> bytes = zip.Finish();
//   if (bytes) platform::ReplaceFile(path, *bytes);
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::clients {

class ZipWriter {
 public:
  // An empty archive; ok() tells whether libzip could make it.
  ZipWriter();
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;
  ~ZipWriter();

  // Whether the archive exists (false only when libzip had no memory).
  bool ok() const { return archive_ != nullptr; }
  // Adds the member `name` holding `content`, deflated; encrypted with
  // AES-256 under `password` when one is given. Returns false when it
  // cannot be added (the name is there already, no archive).
  bool Add(const std::string& name, std::string content, std::string_view password = {});
  // The whole archive as bytes; nothing when libzip cannot write it, or
  // there is no member (libzip writes no archive then). Ends the writer:
  // Add and Finish fail afterwards.
  std::optional<std::string> Finish();

 private:
  void Discard();
  void* archive_ = nullptr;  // zip_t
  void* source_ = nullptr;   // zip_source_t, the buffer the archive is written to
  std::deque<std::string> contents_;  // the members' bytes, read when the archive is written
};

}  // namespace velmora::clients
