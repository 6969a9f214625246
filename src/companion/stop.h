#pragma once

#include <atomic>
#include <stop_token>

namespace ombrelta::companion {

// How a run stops: one stop shared by every part of the program, each
// holding its token, waiting with it and stopping what it does when the
// stop is requested (its stop callbacks take no lock that is held while
// output is written). A signal that requests the stop is kept first, for
// the parts that pass it on.
class Stop {
 public:
  std::stop_token token() const { return source_.get_token(); }

  // Requests the stop; `signal` is the signal that asked for it, 0 for
  // none. The first signal is kept.
  void request(int signal = 0) {
    int none = 0;
    signal_.compare_exchange_strong(none, signal);
    source_.request_stop();
  }

  // The signal that requested the stop; 0 before the stop, or when no
  // signal requested it. Set before the stop callbacks run.
  int signal() const { return signal_.load(); }

 private:
  std::stop_source source_;
  std::atomic<int> signal_{0};
};

}  // namespace ombrelta::companion
