#pragma once

namespace ombrelta::companion {

// The number of processors this process may run on.
int processor_count();

}  // namespace ombrelta::companion
