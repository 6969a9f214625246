#pragma once

#include <string>
#include <vector>

namespace ombrelta::site {

// What a neighbour's table would show of a gallery's index page: whether it
// is there, and the title the index program reads from it.
struct PageState {
  bool exists = false;
  std::string title;
  friend bool operator==(const PageState&, const PageState&) = default;
};

// The index page of the gallery folder `folder` as it is now.
PageState page_state(const std::string& folder);

// The index pages of the folders `folders`, in their order.
std::vector<PageState> page_states(const std::vector<std::string>& folders);

}  // namespace ombrelta::site
