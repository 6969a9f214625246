#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "progress/display.h"
#include "progress/output_line.h"
#include "progress/streams.h"

namespace ombrelta::progress {

// What a program says while many workers do its work, written by one
// writer: workers post lines for their place in the listing (a picture, a
// gallery) in whatever order the work is done, and a place's lines are
// written once the place is complete and every place before it is written,
// so the output comes in listing order, and of the lines said once, that of
// the first place. The progress line is drawn by the same writer and taken
// away before any other line.
//
// The writer is a thread of its own: a worker never waits for the output
// (standard error may be a pipe nobody reads) and no worker's lock is held
// while the output is written. When that thread cannot be started, each
// poster writes what it posted, under this object's own writing lock.
// Calls may come from any thread.
class OrderedOutput {
 public:
  // `places`: how many places there are. `progress`: whether the progress
  // line is drawn (see Display). After a stop of `stop`, no place is
  // written any more.
  OrderedOutput(std::size_t places, Streams streams, bool progress = false,
                std::stop_token stop = {});
  // Writes all that is posted, then ends the writer.
  ~OrderedOutput();
  OrderedOutput(const OrderedOutput&) = delete;
  OrderedOutput& operator=(const OrderedOutput&) = delete;

  // Adds `lines` to `place`, after its lines of a lower or equal `order`
  // and before those of a higher one.
  void post(std::size_t place, std::size_t order, std::vector<OutputLine> lines);
  // Nothing more comes for `place`.
  void complete(std::size_t place);
  // Writes `line` now, before the lines of the places not yet written.
  void say(OutputLine line);
  // Draws the progress line: `line` makes it of the seconds since the
  // start (it is called on the writer's thread: it must own what it
  // reads); `complete` draws it even right after the last one.
  void progress(std::function<std::string(double)> line, bool complete);
  // Returns once all that was posted before is written.
  void flush();

 private:
  // One thing for the writer to do, in the order they were posted.
  struct Write {
    std::vector<OutputLine> lines;
    std::function<std::string(double)> progress;  // when set, a progress line
    bool complete = false;
  };
  struct Place {
    std::vector<std::pair<std::size_t, std::vector<OutputLine>>> parts;  // by order, as posted
    bool complete = false;
  };
  // Queues the places now ready, in order. Under mutex_.
  void queue_ready();
  void queue(Write write);
  // Writes what is queued, until the queue is empty; false when another
  // thread is writing it.
  void write_queued(std::unique_lock<std::mutex>& lock);
  void writer(std::stop_token end);
  void write(const Write& write);

  Streams streams_;
  std::stop_token stop_;
  Display display_;                  // used by the one thread writing
  std::set<std::string> said_once_;  // the keys of the lines said once written; the same
  bool progress_;

  // Lock order: mutex_ is taken under the posters' locks and alone by the
  // writer, never while it writes.
  std::mutex mutex_;
  std::condition_variable_any changed_;
  std::map<std::size_t, Place> places_;  // the places not yet written that have lines
  std::size_t places_count_;
  std::size_t next_ = 0;  // the first place not yet written
  std::deque<Write> queue_;
  bool writing_ = false;  // a thread is writing what it took from the queue
  std::uint64_t queued_ = 0;
  std::uint64_t written_ = 0;
  std::jthread thread_;  // none when it could not be started
};

}  // namespace ombrelta::progress
