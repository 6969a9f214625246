#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <vector>

#include "sandbox/worker.h"

namespace ombrelta::sandbox {

// A pool of long-lived worker processes, at most `size`, each started when
// an order finds no idle one (a run that orders nothing starts none). A
// worker that ends, breaks a limit or is killed fails its order, and the
// next order gets a new worker. Orders come from any thread; the stop kills
// the workers busy on orders, and orders after it are stopped at once.
class WorkerPool {
 public:
  // `start_limits` bound a worker's start (loading its libraries); a busy
  // worker that goes `stall` without using processor time is killed.
  WorkerPool(WorkerCommand command, std::size_t size, WorkLimits start_limits, std::stop_token stop,
             std::chrono::seconds stall = kStallTime);
  // Ends the idle workers; call it when no order runs.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Runs `order` on a worker, waiting for one when all `size` are busy.
  OrderResult run(const Order& order);

  // What an open of `path` gives in a worker.
  OrderResult probe_open(const std::string& path);

  // Workers started so far, the failed starts included.
  std::size_t started() const;

 private:
  template <class Call>
  OrderResult with_worker(const Call& call);
  // An idle worker, or a new one; null with the failure when none can be had.
  std::unique_ptr<Worker> take(OrderResult& failure);
  void give_back(std::unique_ptr<Worker> worker);

  const WorkerCommand command_;
  const std::size_t size_;
  const WorkLimits start_limits_;
  const std::chrono::seconds stall_;
  const std::stop_token stop_;

  // Lock order: mutex_ is taken alone; no worker is started or ended under it.
  mutable std::mutex mutex_;
  std::condition_variable_any changed_;
  std::vector<std::unique_ptr<Worker>> idle_;
  std::size_t running_ = 0;  // idle, busy and starting
  std::size_t started_ = 0;
  std::string start_problem_;  // what a worker said when it could not start
};

}  // namespace ombrelta::sandbox
