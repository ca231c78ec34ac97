/*
 * Numbers each callback as it is built, then joins bound and call arguments at call time.
 */
#include "common/command.h"

#include <atomic>

namespace velmora {

namespace {
// Atomic, so binders built on different threads still get distinct numbers.
std::atomic<int> next_number{100};
}

Command::Command(const std::string& function_name, Function function, Args bound_args,
                 Keywords bound_keywords)
    : name_(function_name + "_" + std::to_string(next_number++)),
      function_(std::move(function)),
      bound_args_(std::move(bound_args)),
      bound_keywords_(std::move(bound_keywords)) {}

void Command::operator()(const Args& args, const Keywords& keywords) const {
  // Extends a copy, leaving the bound arguments unchanged for the next call.
  Args all = bound_args_;
  all.insert(all.end(), args.begin(), args.end());
  Keywords merged = keywords;
  for (const auto& [key, value] : bound_keywords_) merged.insert_or_assign(key, value);
  function_(all, merged);
}

}  // namespace velmora
