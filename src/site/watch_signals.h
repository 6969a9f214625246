#pragma once

#include <functional>
#include <mutex>
#include <thread>

#include "companion/files.h"
#include "companion/stop.h"

namespace ombrelta::site {

// The signals of a watch, on a thread of their own: SIGINT and SIGTERM
// request the stop (the watch then ends with its status), SIGHUP calls the
// hangup function. Make it before any other thread: the signals are
// blocked in the threads started after it.
class WatchSignals {
 public:
  explicit WatchSignals(companion::Stop& stop);
  ~WatchSignals();
  WatchSignals(const WatchSignals&) = delete;
  WatchSignals& operator=(const WatchSignals&) = delete;

  // From now on a hangup calls `hangup` (on the signals' thread).
  void on_hangup(std::function<void()> hangup);

 private:
  void wait();

  companion::Stop& stop_;
  companion::UniqueFd signals_;  // signalfd
  companion::UniqueFd wake_;     // eventfd that ends the thread
  std::mutex mutex_;             // taken alone
  std::function<void()> hangup_;
  std::thread thread_;
};

}  // namespace ombrelta::site
