// What a neighbour's table shows of a gallery's index page, read as the
// index program reads it.
#include "site/neighbour_pages.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "companion/files.h"
#include "pages/describe.h"
#include "platform/file_error.h"
#include "text/text_input.h"

namespace ombrelta::site {

namespace {

// The page, read where it was opened.
class HeldPage final : public ByteSource {
 public:
  explicit HeldPage(companion::UniqueFd fd) : fd_(std::move(fd)) {}

  std::size_t read_at(std::uint64_t offset, char* buffer, std::size_t n) override {
    for (;;) {
      const ssize_t got = pread(fd_.get(), buffer, n, static_cast<off_t>(offset));
      if (got >= 0) return static_cast<std::size_t>(got);
      if (errno != EINTR) throw FileError{error::kReadFault, "index.html"};
    }
  }

 private:
  companion::UniqueFd fd_;
};

}  // namespace

PageState page_state(int dir) {
  PageState state;
  // Non-blocking, so that a FIFO cannot hold the run. A link or a folder
  // there is a page of no title yet: the index run in that folder puts a
  // page of its own in its place.
  companion::UniqueFd fd(
      openat(dir, "index.html", O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd) {
    state.exists = errno != ENOENT && errno != ENOTDIR;
    return state;
  }
  state.exists = true;
  struct stat st {};
  if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return state;
  // The title as the index program reads it for its table, by its own
  // title search.
  try {
    TextInput input(std::make_unique<HeldPage>(std::move(fd)));
    NameText S, TITLE2;
    title_extraction(input, S, TITLE2);
    state.title = TITLE2.str();
  } catch (const FileError&) {
    state.title.clear();
  }
  return state;
}

}  // namespace ombrelta::site
