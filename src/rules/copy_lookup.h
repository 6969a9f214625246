#pragma once

#include <string>
#include <string_view>

#include "platform/folder_index.h"

namespace ombrelta::copymaker {

// What a copy folder holds of one picture, found as the index program finds
// it: the name equal to the picture's ignoring ASCII letter case, the exact
// bytes first, else the first in listing order. An "m_" copy (any case)
// waits for the index program to give it the picture's name: it counts as
// the copy.
struct CopyFound {
  enum class State { kMissing, kPending, kPresent };
  State state = State::kMissing;
  std::string name;        // the copy's name as stored
  bool plain_too = false;  // kPending, and a copy under the picture's name is there too
};

CopyFound find_copy(const FolderIndex& names, std::string_view picture);

}  // namespace ombrelta::copymaker
