// Dimensions as text.
#include "rules/dimensions.h"

namespace ombrelta::copymaker {

std::string dimensions_text(Dimensions size) {
  return std::to_string(size.width) + "x" + std::to_string(size.height);
}

}  // namespace ombrelta::copymaker
