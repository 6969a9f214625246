// The parent's side of a worker process: orders out, replies or endings back.
#include "sandbox/worker.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>

#include "sandbox/protocol.h"

namespace ombrelta::sandbox {

namespace {

// What is kept of a worker's standard error: its last lines.
constexpr std::size_t kErrorsKept = 4096;

// Builds an Ending that has no exit status or last words, for ends the parent decides itself.
Ending ending_of(Ending::Cause cause, std::uint64_t allowance = 0) {
  Ending ending;
  ending.cause = cause;
  ending.allowance = allowance;
  return ending;
}

}  // namespace

Worker::Worker(SpawnedChild child, std::chrono::seconds stall)
    : pid_(child.pid),
      stall_(stall),
      socket_(std::move(child.socket)),
      errors_(std::move(child.errors)) {}

Worker::~Worker() {
  if (pid_ < 0) return;
  // A pid_ below zero means the worker was already reaped. Otherwise a live worker is killed, and
  // the wait retries on EINTR so that no zombie is left.
  if (alive_) kill_now();
  int status;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
}

void Worker::kill_now() { kill(pid_, SIGKILL); }

std::unique_ptr<Worker> Worker::start(const WorkerCommand& command, const WorkLimits& limits,
                                      std::chrono::seconds stall, std::stop_token stop,
                                      std::string& why, bool& said) {
  said = false;
  SpawnedChild child;
  if (!spawn_child(command, kWorkerSocket, child, why)) return nullptr;
  std::unique_ptr<Worker> worker(new Worker(std::move(child), stall));
  SetLimits set;
  // On a failed set_limits the returned null drops `worker`, whose destructor kills and reaps the
  // child.
  if (why = set_limits(worker->pid_, limits, set); !why.empty()) return nullptr;
  Message message;
  Waited waited;
  const Received received = worker->await(message, set, stop, waited);
  if (received == Received::kMessage && message.kind == Kind::kReady) return worker;
  // Every failing path kills the worker first. Only the kEnd path reaps it here; the others leave
  // the reaping to the destructor.
  worker->kill_now();
  if (waited.stopped) {
    // A stop is no failure to report, so `why` is left empty.
    why.clear();
  } else if (received == Received::kMessage && message.kind == Kind::kStartFailed) {
    why = last_line(message.body, 1000);
    said = true;
  } else if (received == Received::kEnd) {
    // The socket's end means the worker is ending. reap waits for it and reads how it ended, and
    // pid_ -1 keeps the destructor from waiting again.
    worker->alive_ = false;
    why = "cannot start the decoder: " + ending_reason(worker->reap(limits, set, waited));
    worker->pid_ = -1;
  } else {
    why = "cannot start the decoder: " + ending_reason(ending_of(Ending::Cause::kNonsense));
  }
  return nullptr;
}

void Worker::check_idle() {
  pollfd watched{socket_.get(), POLLIN, 0};
  // A zero timeout only looks. Anything readable, whether a message or the hangup of an ended
  // worker, makes the worker dead to further use.
  if (poll(&watched, 1, 0) == 0) return;
  kill_now();
  alive_ = false;
}

OrderResult Worker::run(const Order& order, std::stop_token stop) {
  return exchange(Kind::kOrder, order.body, order.fds, order.limits, std::move(stop));
}

OrderResult Worker::probe_open(const std::string& path, std::stop_token stop) {
  // A probe passes no descriptors and default limits.
  return exchange(Kind::kProbeOpen, path, {}, {}, std::move(stop));
}

OrderResult Worker::exchange(Kind kind, const std::string& body, const std::vector<int>& fds,
                             const WorkLimits& limits, std::stop_token stop) {
  OrderResult result;
  // Nothing is sent on an early stop, so the worker stays alive for later orders.
  if (stop.stop_requested()) {
    result.status = OrderResult::Status::kStopped;
    return result;
  }
  // Clearing said_ makes the ending's last words come only from this order.
  said_.clear();
  SetLimits set;
  if (std::string why = set_limits(pid_, limits, set); !why.empty()) {
    // Only a worker that has ended has no limits to set.
    kill_now();
    alive_ = false;
    result.reason = why;
    result.delivered = false;
    return result;
  }
  if (!send_message(socket_.get(), kind, body, fds)) {
    kill_now();
    alive_ = false;
    result.reason = "cannot give the decoder its order: " + companion::error_text(errno);
    result.delivered = false;
    return result;
  }
  Message message;
  Waited waited;
  const Received received = await(message, set, stop, waited);
  if (received == Received::kMessage && message.kind == Kind::kReply) {
    result.status = OrderResult::Status::kDone;
    result.reply = std::move(message.body);
    return result;
  }
  // The worker caught bad_alloc and is still alive; the result stays kFailed, with the
  // address-space allowance as the limit it hit.
  if (received == Received::kMessage && message.kind == Kind::kOutOfMemory) {
    result.reason =
        ending_reason(ending_of(Ending::Cause::kMemory, limits.address_space.value_or(0)));
    return result;
  }
  // On kBroken or a reply of the wrong kind the worker is killed, but it is not reaped here; the
  // destructor reaps it.
  if (received != Received::kEnd) kill_now();
  alive_ = false;
  const Ending ending =
      received == Received::kEnd ? reap(limits, set, waited) : ending_of(Ending::Cause::kNonsense);
  // A stop wins over any reason, because the stop's own kill caused the ending.
  if (waited.stopped) {
    result.status = OrderResult::Status::kStopped;
  } else {
    result.reason = ending_reason(ending);
  }
  return result;
}

Received Worker::await(Message& message, const SetLimits& limits, std::stop_token stop,
                       Waited& waited) {
  using Clock = std::chrono::steady_clock;
  // The callback may run on the stopping thread, hence the atomic flag. If a stop was already
  // requested, it runs at once in this thread.
  std::atomic<bool> killed{false};
  const std::stop_callback on_stop(stop, [&] {
    killed = true;
    kill_now();
  });
  // The worker makes progress while it uses processor time: a hundredth of
  // the stall time in each stretch of it (a sanitizer's own thread or a
  // timer may use a little while the worker itself waits).
  const double progress = std::chrono::duration<double>(stall_).count() / 100;
  Clock::time_point stretch = Clock::now();
  double used_before = processor_time_used(pid_);
  for (;;) {
    // Once a limit has killed the worker, the loop stops timing and only waits for the socket's
    // end.
    const bool watched_time = limits.processor_seconds != 0 && !waited.over_time;
    const bool watched_stall = stall_.count() > 0 && !waited.over_time && !waited.stalled;
    int timeout = -1;
    if (watched_time) {
      // Woken when the worker could have used up its time, in case it
      // outlives the signal that the limit sends.
      const double left = static_cast<double>(limits.processor_seconds) - processor_time_used(pid_);
      // For example, 2.5 s left gives a 2550 ms timeout; 50 ms is the least, even when the time is
      // already used up.
      timeout = static_cast<int>(std::clamp(left * 1000 + 50, 50.0, double{INT_MAX}));
    }
    if (watched_stall) {
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(stretch + stall_ - Clock::now()).count();
      const int wait = static_cast<int>(std::clamp<std::int64_t>(left, 0, INT_MAX));
      timeout = timeout < 0 ? wait : std::min(timeout, wait);
    }
    pollfd watched[2] = {{socket_.get(), POLLIN, 0}, {errors_.get(), POLLIN, 0}};
    // After standard error's end, errors_ is empty and only the socket is watched.
    const int ready = poll(watched, errors_ ? 2 : 1, timeout);
    if (ready < 0 && errno != EINTR) return Received::kBroken;
    // Standard error is drained before the message is read, so said_ holds what the worker wrote
    // before it ended.
    if (ready > 0 && watched[1].revents != 0) read_errors();
    if (ready > 0 && watched[0].revents != 0) {
      const Received received = receive_message(socket_.get(), message);
      waited.stopped = killed;
      return received;
    }
    const double used = processor_time_used(pid_);
    // ready == 0 only on a timeout. The stall test below is skipped while `used` is negative.
    if (watched_time && ready == 0 && used >= static_cast<double>(limits.processor_seconds)) {
      waited.over_time = true;
      kill_now();
    } else if (watched_stall && used >= 0 && Clock::now() >= stretch + stall_) {
      // For example, with a 30 s stall, 0.1 s used in the stretch is under 0.3 s, so the worker is
      // stalled.
      if (used - used_before < progress) {
        waited.stalled = true;
        kill_now();
      }
      // A new stretch begins whether or not the last one was a stall.
      stretch = Clock::now();
      used_before = used;
    }
  }
}

void Worker::read_errors() {
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(errors_.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    // At end of file errors_ is closed, so poll stops watching it. A read with nothing waiting
    // returns below zero and ends the drain.
    if (got == 0) errors_ = companion::UniqueFd();
    if (got <= 0) return;
    said_.append(buffer, static_cast<std::size_t>(got));
    // Keeps between kErrorsKept and twice that, trimming only past twice. For example, 8193 bytes
    // lose their first 4097 and keep the last 4096.
    if (said_.size() > 2 * kErrorsKept) said_.erase(0, said_.size() - kErrorsKept);
  }
}

Ending Worker::reap(const WorkLimits& limits, const SetLimits& set, const Waited& waited) {
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  if (errors_) read_errors();
  Ending ending;
  ending.last_words = last_line(said_);
  // Causes are checked in order: processor time, stall, memory (judged from the last words, and
  // only when an address-space limit was set), signal, and finally exit status.
  if (waited.over_time || (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU)) {
    ending.cause = Ending::Cause::kProcessorTime;
    ending.allowance = limits.processor_seconds.value_or(0);
  } else if (waited.stalled) {
    ending.cause = Ending::Cause::kStalled;
    ending.allowance = static_cast<std::uint64_t>(stall_.count());
  } else if (set.address_space != 0 && says_out_of_memory(ending.last_words)) {
    ending.cause = Ending::Cause::kMemory;
    ending.allowance = limits.address_space.value_or(0);
  } else if (WIFSIGNALED(status)) {
    ending.cause = Ending::Cause::kSignal;
    ending.number = WTERMSIG(status);
  } else {
    ending.cause = Ending::Cause::kExited;
    ending.number = WEXITSTATUS(status);
  }
  return ending;
}

}  // namespace ombrelta::sandbox
