// The settings the font and text-style chooser dialogs take with configure();
// those left empty keep the dialog's setting. Plain data, free of the toolkit.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace velmora::prefeditor {

struct FontChooserSettings {
  std::optional<std::string> family{};
  std::optional<int64_t> size{};
  std::optional<bool> bold{};
  std::optional<bool> italic{};
  std::optional<bool> underline{};
  std::optional<bool> overstrike{};
  bool operator==(const FontChooserSettings&) const = default;
};

struct TagAttributeSettings {
  FontChooserSettings font{};
  std::optional<std::string> relief{};
  std::optional<int64_t> borderwidth{};
  std::optional<std::string> background{};
  std::optional<std::string> foreground{};
  bool operator==(const TagAttributeSettings&) const = default;
};

}  // namespace velmora::prefeditor
