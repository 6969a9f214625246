// What the watch says once of the folders it cannot watch fully.
#include "watch/notices.h"

#include <algorithm>
#include <cstdio>

#include "companion/files.h"

namespace ombrelta::watch {

std::string seconds_text(Duration duration) {
  // %g drops trailing zeros and a needless point, so 500 ms gives "0.5 s" and 60 s gives "60 s".
  const double seconds = std::chrono::duration<double>(duration).count();
  char text[32];
  std::snprintf(text, sizeof text, "%g s", seconds);
  return text;
}

std::string unwatched_notice(const std::string& shown, bool limit_reached,
                             std::optional<long> limit, int error, Duration interval) {
  const std::string every = "looked at every " + seconds_text(interval) + " instead";
  if (!limit_reached) {
    return shown + ": no watch (" + companion::error_text(error) + "): " + every + "\n";
  }
  // With an unknown limit the sentence reads "the system's limit of its watched folders".
  const std::string now = limit ? std::to_string(*limit) : std::string("its");
  // The suggestion doubles the known limit but never falls below 524288: a limit of 8192 gives
  // 524288, a limit of 400000 gives 800000, and an unknown limit gives 524288.
  const std::string more = std::to_string(std::max(limit.value_or(0) * 2, 524288L));
  return shown + ": no watch: the system's limit of " + now +
         " watched folders per user (fs.inotify.max_user_watches) is reached; the folders past "
         "it are " +
         every +
         ".\n"
         "  To raise it: sysctl fs.inotify.max_user_watches=" +
         more + ", and to keep it, the line fs.inotify.max_user_watches=" + more +
         " in a file of /etc/sysctl.d/\n";
}

// `file_system` is the type's name as the caller found it, set into the sentence unchanged.
std::string remote_notice(const std::string& shown, std::string_view file_system,
                          Duration interval) {
  return shown + ": on a " + std::string(file_system) +
         " file system, whose changes made on other machines no watch sees: its folders are "
         "also looked at every " +
         seconds_text(interval) + "\n";
}

}  // namespace ombrelta::watch
