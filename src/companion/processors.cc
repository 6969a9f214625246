/*
 * Counts the processors in this process's affinity mask; one when unreadable or empty.
 */
#include "companion/processors.h"

#include <sched.h>

namespace ombrelta::companion {

int processor_count() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  const int count = CPU_COUNT(&set);
  return count > 0 ? count : 1;
}

}  // namespace ombrelta::companion
