#include "site/neighbour_pages.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "copymaker/files.h"
#include "pages/describe.h"
#include "platform/file_error.h"
#include "platform/text_input.h"

namespace ombrelta::site {

namespace {

// An open file read at any offset.
class FdSource final : public ByteSource {
 public:
  explicit FdSource(copymaker::UniqueFd fd) : fd_(std::move(fd)) {}
  std::size_t read_at(std::uint64_t offset, char* buffer, std::size_t n) override {
    for (;;) {
      const ssize_t got = pread(fd_.get(), buffer, n, static_cast<off_t>(offset));
      if (got >= 0) return static_cast<std::size_t>(got);
      if (errno != EINTR) fail(errno, "index.html");
    }
  }

 private:
  copymaker::UniqueFd fd_;
};

}  // namespace

PageState page_state(const std::string& folder) {
  PageState state;
  const std::string path = folder + "/index.html";
  struct stat st {};
  state.exists = lstat(path.c_str(), &st) == 0;
  if (!state.exists || !S_ISREG(st.st_mode)) return state;
  copymaker::UniqueFd fd(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd) return state;
  // The title as the index program reads it for its table.
  try {
    TextInput input(std::make_unique<FdSource>(std::move(fd)));
    NameText S, TITLE2;
    title_extraction(input, S, TITLE2);
    state.title = TITLE2.str();
  } catch (const FileError&) {
    state.title.clear();
  }
  return state;
}

std::vector<PageState> page_states(const std::vector<std::string>& folders) {
  std::vector<PageState> states;
  for (const std::string& folder : folders) states.push_back(page_state(folder));
  return states;
}

}  // namespace ombrelta::site
