#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "companion/files.h"
#include "sandbox/ending.h"
#include "sandbox/limits.h"
#include "sandbox/messages.h"
#include "sandbox/spawn.h"

namespace ombrelta::sandbox {

// The command that starts a worker program: the program and its arguments.
using WorkerCommand = std::vector<std::string>;

// One order for a worker: its body, the descriptors it works on (passed to
// the worker; the caller keeps its own) and what it may take.
struct Order {
  std::string body;
  std::vector<int> fds;
  WorkLimits limits;
};

// How long a busy worker may go without using processor time before it is
// taken as stalled (a deadlock, a wait that never ends) and killed: long
// enough that only a worker that waits, never one starved on a loaded
// machine, goes so long.
constexpr std::chrono::seconds kStallTime{30};

// How an order went: done with the worker's reply, failed with a reason,
// or stopped.
struct OrderResult {
  enum class Status { kDone, kFailed, kStopped };
  Status status = Status::kFailed;
  std::string reply;      // kDone
  std::string reason;     // kFailed
  bool delivered = true;  // false when the worker was gone before it got the order
};

// The parent's side of one worker process. Its calls come from one thread
// at a time; a stop kills the worker while it is busy.
class Worker {
 public:
  // Starts a worker and waits until it is ready, within `limits`; null and
  // why when it cannot start, `said` true when the worker itself said why
  // (its library cannot start: no other worker would do better). While
  // busy, it is killed when it goes `stall` without using processor time.
  static std::unique_ptr<Worker> start(const WorkerCommand& command, const WorkLimits& limits,
                                       std::chrono::seconds stall, std::stop_token stop,
                                       std::string& why, bool& said);
  // Ends the worker (SIGKILL: it is idle or given up) and reaps it.
  ~Worker();
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  // Hands the worker an order and waits for its reply. A worker that ends
  // meanwhile, breaks a limit (killed at once), stalls (killed) or says
  // something out of turn fails the order and is gone; so is one the stop
  // kills.
  OrderResult run(const Order& order, std::stop_token stop);

  // What an open of `path` gives in the worker ("Operation not permitted").
  OrderResult probe_open(const std::string& path, std::stop_token stop);

  // False once the worker has ended: it takes no more orders.
  bool alive() const { return alive_; }
  // Looks whether the idle worker has ended (killed from outside), or said
  // something unasked; either way it is alive() no more.
  void check_idle();
  pid_t pid() const { return pid_; }

 private:
  // What the parent did to the worker while waiting for it.
  struct Waited {
    bool stopped = false;    // killed by the stop
    bool over_time = false;  // killed at the end of its processor time
    bool stalled = false;    // killed after `stall_` without progress
  };

  Worker(SpawnedChild child, std::chrono::seconds stall);
  OrderResult exchange(Kind kind, const std::string& body, const std::vector<int>& fds,
                       const WorkLimits& limits, std::stop_token stop);
  Received await(Message& message, const SetLimits& limits, std::stop_token stop, Waited& waited);
  void read_errors();
  // Reaps the ended worker; how it ended.
  Ending reap(const WorkLimits& limits, const SetLimits& set, const Waited& waited);
  void kill_now();

  pid_t pid_;
  std::chrono::seconds stall_;
  companion::UniqueFd socket_;
  companion::UniqueFd errors_;
  std::string said_;  // the end of what it wrote on standard error lately
  bool alive_ = true;
};

}  // namespace ombrelta::sandbox
