#include "platform/write_all_win32.h"

#include <algorithm>

#include "platform/file_error.h"

namespace ombrelta {

namespace {

// The most one write call is asked to move.
constexpr std::size_t kMaxTransfer = 1 << 30;

}  // namespace

void write_all(HANDLE out, std::string_view bytes, Doing doing, std::string_view subject,
               WriteStep step) {
  while (!bytes.empty()) {
    DWORD done = 0;
    const auto n = static_cast<DWORD>(std::min(bytes.size(), kMaxTransfer));
    if (!step(out, bytes.data(), n, &done, nullptr)) fail(last_error(doing), subject);
    if (done == 0) fail(error::kWriteFault, subject);  // would otherwise loop for ever
    bytes.remove_prefix(std::min<std::size_t>(done, bytes.size()));
  }
}

}  // namespace ombrelta
