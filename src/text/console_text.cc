#include "text/console_text.h"

namespace ombrelta {

std::string console_safe(std::string_view name) {
  std::string shown;
  shown.reserve(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto b = static_cast<unsigned char>(name[i]);
    if ((b >= 1 && b <= 31) || b == 127) {
      shown += '?';
      continue;
    }
    // A C1 control in UTF-8 (C2 80 to C2 9F): a terminal in UTF-8 mode acts
    // on it as on an escape sequence (C2 9B is CSI).
    if (b == 0xC2 && i + 1 < name.size()) {
      const auto next = static_cast<unsigned char>(name[i + 1]);
      if (next >= 0x80 && next <= 0x9F) {
        shown += '?';
        ++i;
        continue;
      }
    }
    shown += name[i];
  }
  return shown;
}

}  // namespace ombrelta
