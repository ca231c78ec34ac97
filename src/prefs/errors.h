// The typed preferences' errors. Every failure of the store, its converters
// and the font literal is one of these (file system failures pass through as
// platform::FileError).
//
//   ValueError   a value that fails its type: every converter, the font
//                literal parser, and "Could not convert ..." when a stored
//                value cannot be read. The preference editor catches this
//                kind to refuse an entry.
//   LookupError  a name or type the store does not know ("Unknown preference
//                Foo", a type without a read converter, a name not held).
//   ParseError   a preference file line that is not "name = value".
#pragma once

#include <stdexcept>
#include <string>

namespace velmora::prefs {

class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message) : std::runtime_error(message) {}
};

// what() is message(), followed by a line break and detail() when a detail is
// carried (the converter's own message under "Could not convert ...").
class ValueError : public Error {
 public:
  explicit ValueError(const std::string& message, const std::string& detail = "");
  const std::string& message() const { return message_; }
  const std::string& detail() const { return detail_; }

 private:
  std::string message_;
  std::string detail_;
};

class LookupError : public Error {
 public:
  using Error::Error;
};

// "Could not parse line "<line>" in <storage>." with the stripped line (as
// TerminalText shows it, so that invisible characters show) and
// the storage name it came from.
class ParseError : public Error {
 public:
  ParseError(const std::string& line, const std::string& storage_name);
  const std::string& line() const { return line_; }
  const std::string& storage_name() const { return storage_name_; }

 private:
  std::string line_;
  std::string storage_name_;
};

}  // namespace velmora::prefs
