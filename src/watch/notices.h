#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "watch/plan.h"

namespace ombrelta::watch {

// "60 s", "0.5 s".
std::string seconds_text(Duration duration);

// Said once, when the first folder gets no watch: `shown` is that folder;
// `limit` the system's limit when it was reached (none: another error,
// `error`), `interval` how often such folders are looked at.
std::string unwatched_notice(const std::string& shown, bool limit_reached,
                             std::optional<long> limit, int error, Duration interval);

// Said once, when the first folder is on a file system whose other
// machines' writes no watch sees.
std::string remote_notice(const std::string& shown, std::string_view file_system,
                          Duration interval);

}  // namespace ombrelta::watch
