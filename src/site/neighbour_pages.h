#pragma once

#include <string>

namespace ombrelta::site {

// What a neighbour's table would show of a gallery's index page: whether it
// is there, and the title the index program reads from it.
struct PageState {
  bool exists = false;
  std::string title;
  friend bool operator==(const PageState&, const PageState&) = default;
};

// The index page of the gallery folder open as `dir`, as it is now.
PageState page_state(int dir);

}  // namespace ombrelta::site
