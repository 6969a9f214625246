#include "site/neighbour_pages.h"

#include <sys/stat.h>

#include <memory>

#include "pages/describe.h"
#include "platform/file_error.h"
#include "platform/posix_platform_posix.h"
#include "text/text_input.h"

namespace ombrelta::site {

PageState page_state(const std::string& folder) {
  PageState state;
  const std::string path = folder + "/index.html";
  struct stat st {};
  state.exists = lstat(path.c_str(), &st) == 0;
  // A link or a folder there is a page of no title yet: the index run in
  // that folder puts a page of its own in its place.
  if (!state.exists || !S_ISREG(st.st_mode)) return state;
  // The title as the index program reads it for its table: opened by its
  // own rules for texts, read by its own title search.
  try {
    PosixPlatform os;
    std::unique_ptr<ByteSource> source = os.open_text(path);
    if (!source) return state;
    TextInput input(std::move(source));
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
