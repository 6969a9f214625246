/*
 * Gives the default copy sizes and the count of processors this process may run on.
 */
#include "copymaker/settings.h"

#include <sched.h>

namespace ombrelta::copymaker {

std::vector<CopySize> default_sizes() {
  return {
      CopySize{"thumbs", CopySize::Rule::kHeight, 0, 160},
      CopySize{"medium", CopySize::Rule::kBox, 1600, 1200},
  };
}

int processor_count() {
  cpu_set_t set;
  // Counted from this process's affinity mask; one processor when the call fails or counts none.
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  const int count = CPU_COUNT(&set);
  return count > 0 ? count : 1;
}

}  // namespace ombrelta::copymaker
