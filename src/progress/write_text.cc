// Writing a message whatever becomes of the output.
#include "progress/write_text.h"

#include "platform/write_all_posix.h"

namespace ombrelta::progress {

void write_text(int fd, std::string_view text) {
  // A failed write is passed over: the work matters more than the messages.
  write_all_or_error(fd, text);
}

}  // namespace ombrelta::progress
