// The copy sizes of a run given no --copy.
#include "rules/settings.h"

namespace ombrelta::copymaker {

std::vector<CopySize> default_sizes() {
  return {
      CopySize{"thumbs", CopySize::Rule::kHeight, 0, 160},
      CopySize{"medium", CopySize::Rule::kBox, 1600, 1200},
  };
}

}  // namespace ombrelta::copymaker
