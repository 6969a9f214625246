#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "rules/dimensions.h"

namespace ombrelta::copymaker {

// How large the copies in one copy folder are: a height (h160), a width
// (w300) or a box they fit inside (1600x1200).
struct CopySize {
  enum class Rule { kHeight, kWidth, kBox };
  std::string folder;  // a plain direct subfolder of the picture folder
  Rule rule = Rule::kHeight;
  int width = 0;   // kWidth and kBox
  int height = 0;  // kHeight and kBox
};

// The copy size of a "--copy FOLDER=SIZE" option, or why it is not one.
struct ParsedCopySize {
  std::optional<CopySize> size;
  std::string error;
};
ParsedCopySize parse_copy_size(std::string_view option);

// "h160", "w300" or "1600x1200".
std::string size_text(const CopySize& size);

// True when the picture is no larger than the size: it gets no copy, and
// the index program shows the picture itself.
bool fits(const CopySize& size, Dimensions picture);

// The dimensions of the copy of a picture that does not fit: the side the
// size binds exactly, the other in proportion, rounded to the nearest pixel.
Dimensions copy_dimensions(const CopySize& size, Dimensions picture);

}  // namespace ombrelta::copymaker
