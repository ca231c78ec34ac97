// Compressed client GUIDs.
//
// A client's GUID is kept in its client file (client.xguid) not in its
// 38-character registry form but as 26 symbols of a 32-symbol alphabet: the
// 128-bit value (its hexadecimal digits in text order) followed by two zero
// bits, in 5-bit groups, most significant first.
//
//   xconvert("{A7C3E915-2B64-4D08-9F1E-53B0C6D84A27}")  -> "LX1WJ59BCH6GH7QWAEQCDN2A4U"
//   convertx("LX1WJ59BCH6GH7QWAEQCDN2A4U")  -> "{A7C3E915-2B64-4D08-9F1E-53B0C6D84A27}"
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmora::clients {

// The alphabet: a symbol's value is its position (I, O, Y and Z are unused;
// lower-case letters are not symbols).
inline constexpr std::string_view conversion = "0123456789ABCDEFGHJKLMNPQRSTUVWX";

// A new GUID in registry form, upper case ("{0F8FAD5B-D9CB-469F-A165-70867728950E}").
std::string getGUID();

// The compressed form (26 symbols) of a GUID text. Case is ignored and every
// character that is not a hexadecimal digit is dropped, so "{a7c3...}" and
// "A7C3..." without dashes give the same result. Nothing when the text holds
// 22 hexadecimal digits or fewer. Texts of 23 to 31 digits still give 26
// symbols, from the shorter groups; with the eight padding zeros appended,
// digits after the 40th are not used.
std::optional<std::string> xconvert(std::string_view guid);

// The registry form of a compressed GUID. The two padding bits of the last
// symbol are dropped, whatever they hold ("...4V" expands as "...4U" does).
// Throws clients::Error, naming the input, unless it is exactly 26 symbols of
// `conversion`.
std::string convertx(std::string_view compr);

}  // namespace velmora::clients
