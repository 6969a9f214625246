#pragma once

#include <atomic>
#include <stop_token>

namespace ombrelta::companion {

// How a run stops: one stop shared by every part of the program, each
// holding its token, waiting with it and stopping what it does when the
// stop is requested (its stop callbacks take no lock that is held while
// output is written). A signal that requests the stop is kept first, for
// the parts that pass it on.
struct Stop {
  std::stop_source source;
  std::atomic<int> signal{0};  // 0 when no signal came
};

}  // namespace ombrelta::companion
