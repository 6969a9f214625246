#include "companion/memory.h"

#include <malloc.h>

namespace ombrelta::companion {

void give_back_large_buffers() {
  // Blocks of 1 MiB and more are mapped on their own and unmapped when freed;
  // setting the threshold also stops glibc from raising it.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
}

}  // namespace ombrelta::companion
