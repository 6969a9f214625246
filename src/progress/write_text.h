#pragma once

#include <string_view>

namespace ombrelta::progress {

// Writes all of `text` to the file descriptor `fd`, again after an
// interrupted write; a closed or full output is passed over, as the work
// matters more than the messages.
void write_text(int fd, std::string_view text);

}  // namespace ombrelta::progress
