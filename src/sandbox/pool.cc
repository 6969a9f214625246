// A pool of worker processes, started when first needed, replaced when ended.
#include "sandbox/pool.h"

namespace ombrelta::sandbox {

WorkerPool::WorkerPool(WorkerCommand command, std::size_t size, WorkLimits start_limits,
                       std::stop_token stop, std::chrono::seconds stall)
    : command_(std::move(command)),
      size_(std::max<std::size_t>(1, size)),
      start_limits_(start_limits),
      stall_(stall),
      stop_(std::move(stop)) {}

WorkerPool::~WorkerPool() = default;

std::size_t WorkerPool::started() const {
  const std::lock_guard lock(mutex_);
  return started_;
}

std::unique_ptr<Worker> WorkerPool::take(OrderResult& failure) {
  {
    std::unique_lock lock(mutex_);
    // The wait ends when a worker is idle, a place is free or a start has failed; a stop request
    // also ends it.
    changed_.wait(lock, stop_,
                  [&] { return !idle_.empty() || running_ < size_ || !start_problem_.empty(); });
    if (stop_.stop_requested()) {
      failure.status = OrderResult::Status::kStopped;
      return nullptr;
    }
    // A start failure the worker explained sticks, so every later order fails at once with that
    // reason instead of starting worker after worker.
    if (!start_problem_.empty()) {
      failure.reason = start_problem_;
      return nullptr;
    }
    while (!idle_.empty()) {
      std::unique_ptr<Worker> worker = std::move(idle_.back());
      idle_.pop_back();
      // An idle worker may have ended while waiting, so it is checked before being handed out; a
      // dead one frees its place.
      worker->check_idle();
      if (worker->alive()) return worker;
      --running_;
      lock.unlock();
      worker.reset();  // reaped outside the lock
      lock.lock();
    }
    if (running_ >= size_) {
      // Another thread took the place meanwhile.
      lock.unlock();
      return take(failure);
    }
    // The place is counted before the start, which happens outside the lock, so concurrent takes
    // never start more than size_ workers.
    ++running_;
    ++started_;
  }
  std::string why;
  bool said = false;
  std::unique_ptr<Worker> worker = Worker::start(command_, start_limits_, stall_, stop_, why, said);
  if (!worker) {
    const std::lock_guard lock(mutex_);
    --running_;
    if (said) start_problem_ = why;
    changed_.notify_all();
    // A start that failed because of the stop reports kStopped rather than kFailed.
    failure.status =
        stop_.stop_requested() ? OrderResult::Status::kStopped : OrderResult::Status::kFailed;
    failure.reason = why;
  }
  return worker;
}

void WorkerPool::give_back(std::unique_ptr<Worker> worker) {
  const bool alive = worker->alive();
  if (!alive) worker.reset();  // reaped outside the lock
  const std::lock_guard lock(mutex_);
  if (alive) {
    idle_.push_back(std::move(worker));
  } else {
    --running_;
  }
  changed_.notify_all();
}

template <class Call>
OrderResult WorkerPool::with_worker(const Call& call) {
  // A worker found ended when given the order (it died idle) fails no
  // order: the order goes to another, once.
  for (int attempt = 0;; ++attempt) {
    OrderResult failure;
    std::unique_ptr<Worker> worker = take(failure);
    if (!worker) return failure;
    OrderResult result = call(*worker);
    give_back(std::move(worker));
    // Only an order that never reached its worker is retried, and only once; the second attempt's
    // result is returned whatever it is.
    if (result.delivered || attempt == 1) return result;
  }
}

OrderResult WorkerPool::run(const Order& order) {
  return with_worker([&](Worker& worker) { return worker.run(order, stop_); });
}

OrderResult WorkerPool::probe_open(const std::string& path) {
  return with_worker([&](Worker& worker) { return worker.probe_open(path, stop_); });
}

}  // namespace ombrelta::sandbox
