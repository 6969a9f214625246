// The one writer of a program's output: places written in listing order,
// the progress line, and the lines said at once.
#include "progress/ordered_output.h"

#include <algorithm>
#include <system_error>

namespace ombrelta::progress {

OrderedOutput::OrderedOutput(std::size_t places, Streams streams, bool progress,
                             std::stop_token stop)
    : streams_(std::move(streams)),
      stop_(std::move(stop)),
      display_(progress, streams_.err, streams_.clock),
      progress_(progress),
      places_count_(places) {
  try {
    // The thread is started in the body, after every member it reads is built, so that a failure
    // to start can be caught and leave thread_ empty.
    thread_ = std::jthread([this](std::stop_token end) { writer(std::move(end)); });
  } catch (const std::system_error&) {
    // No thread: the posters write.
  }
}

OrderedOutput::~OrderedOutput() {
  // The writer ends only after writing what is queued. Whatever was queued after that, or
  // everything when there is no thread, is written here under the lock.
  if (thread_.joinable()) {
    thread_.request_stop();
    thread_.join();
  }
  std::unique_lock lock(mutex_);
  write_queued(lock);
}

void OrderedOutput::post(std::size_t place, std::size_t order, std::vector<OutputLine> lines) {
  if (lines.empty()) return;
  const std::lock_guard lock(mutex_);
  // A place already written can no longer come in order, so lines posted to it are dropped.
  if (place < next_) return;  // written already
  places_[place].parts.emplace_back(order, std::move(lines));
}

void OrderedOutput::complete(std::size_t place) {
  std::unique_lock lock(mutex_);
  if (place < next_) return;
  places_[place].complete = true;
  // Completing one place may release it and every complete place right after it.
  queue_ready();
  if (!thread_.joinable()) write_queued(lock);
}

void OrderedOutput::say(OutputLine line) {
  std::unique_lock lock(mutex_);
  queue(Write{{std::move(line)}, {}, false});
  if (!thread_.joinable()) write_queued(lock);
}

void OrderedOutput::progress(std::function<std::string(double)> line, bool complete) {
  if (!progress_) return;
  std::unique_lock lock(mutex_);
  queue(Write{{}, std::move(line), complete});
  if (!thread_.joinable()) write_queued(lock);
}

void OrderedOutput::flush() {
  std::unique_lock lock(mutex_);
  // Only the writes queued so far are waited for; later ones may still be pending on return.
  const std::uint64_t target = queued_;
  if (!thread_.joinable()) write_queued(lock);
  changed_.wait(lock, [&] { return written_ >= target; });
}

void OrderedOutput::queue_ready() {
  if (stop_.stop_requested()) return;
  // The walk stops at a place that is not complete. A place missing from the map has been neither
  // posted to nor completed, so it also halts the walk.
  for (auto it = places_.find(next_); next_ < places_count_; it = places_.find(next_)) {
    if (it == places_.end() || !it->second.complete) return;
    auto& parts = it->second.parts;
    // stable_sort keeps parts of equal order in the order they were posted.
    std::stable_sort(parts.begin(), parts.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    Write write;
    for (auto& part : parts) {
      for (OutputLine& line : part.second) write.lines.push_back(std::move(line));
    }
    // A complete place with no lines still advances next_ but queues nothing.
    if (!write.lines.empty()) queue(std::move(write));
    places_.erase(it);
    ++next_;
  }
}

void OrderedOutput::queue(Write write) {
  queue_.push_back(std::move(write));
  ++queued_;
  changed_.notify_all();
}

void OrderedOutput::write_queued(std::unique_lock<std::mutex>& lock) {
  // Only one thread writes at a time, which keeps writes in queue order. A second caller returns
  // and leaves the rest to the thread already writing.
  if (writing_) return;  // the thread writing takes this too
  writing_ = true;
  while (!queue_.empty()) {
    const Write write = std::move(queue_.front());
    queue_.pop_front();
    // The lock is dropped while writing, so posters never wait on a slow or blocked stream.
    lock.unlock();
    this->write(write);
    lock.lock();
    ++written_;
    changed_.notify_all();
  }
  writing_ = false;
}

void OrderedOutput::writer(std::stop_token end) {
  std::unique_lock lock(mutex_);
  for (;;) {
    // The wait ends when something is queued or a stop is requested.
    changed_.wait(lock, end, [&] { return !queue_.empty(); });
    // Asked to end: what is queued is written first.
    if (queue_.empty()) return;
    write_queued(lock);
  }
}

void OrderedOutput::write(const Write& write) {
  if (write.progress) {
    display_.show(write.progress, write.complete);
    return;
  }
  for (const OutputLine& line : write.lines) {
    // insert returns true in .second only for a key it did not hold, so a repeated once-key skips
    // the line.
    if (!line.once.empty() && !said_once_.insert(line.once).second) continue;
    // The progress line is erased before each line so nothing is printed over it; the next
    // progress write draws it again.
    display_.clear();
    (line.stream == OutputLine::Stream::kOut ? streams_.out : streams_.err)(line.text + "\n");
  }
}

}  // namespace ombrelta::progress
