// A binding that replaces the class's own handling of an event: the C++
// function runs and the script ends in `break`, so bindings later in the
// window's bindtags (the widget class, the top-level, "all") never see it.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tk/interp.h"

namespace velmora::tk::internal {

// Binds `sequence` on the window `path` to `on_event` (receiving the
// %-fields listed in `fields`), then breaks. The command dies with the
// window. Throws Error on a bad sequence.
void BindBreak(const std::string& path, std::string_view sequence,
               std::function<void(const Interp::Args& fields)> on_event,
               std::vector<std::string> fields = {});

}  // namespace velmora::tk::internal
