// The one writer of the companions' output: places in listing order,
// whatever the threads that post them.
#include "progress/ordered_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace ombrelta::progress {
namespace {

using Stream = OutputLine::Stream;

struct Captured {
  std::mutex mutex;
  std::string out, err;
  Streams streams(bool terminal = false) {
    return Streams{[this](std::string_view t) {
                     const std::lock_guard lock(mutex);
                     out += t;
                   },
                   [this](std::string_view t) {
                     const std::lock_guard lock(mutex);
                     err += t;
                   },
                   terminal, [] { return 1.0; }};
  }
};

OutputLine err(const std::string& text) { return {Stream::kErr, text}; }

// Eight threads post 400 places, each in two parts, in a shuffled order;
// a third of the places have nothing to say. They come out in place order,
// each place's parts by their order.
TEST(OrderedOutput, PlacesPostedFromManyThreadsAreWrittenInListingOrder) {
  constexpr std::size_t kPlaces = 400;
  Captured io;
  std::string expected;
  for (std::size_t p = 0; p < kPlaces; ++p) {
    if (p % 3 == 0) continue;
    expected += "place " + std::to_string(p) + " first\n";
    expected += "place " + std::to_string(p) + " second\n";
  }
  {
    OrderedOutput output(kPlaces, io.streams());
    std::vector<std::size_t> order(kPlaces);
    for (std::size_t p = 0; p < kPlaces; ++p) order[p] = p;
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    std::vector<std::jthread> threads;
    for (std::size_t t = 0; t < 8; ++t) {
      threads.emplace_back([&, t] {
        for (std::size_t i = t; i < kPlaces; i += 8) {
          const std::size_t p = order[i];
          const std::string name = "place " + std::to_string(p);
          if (p % 3 != 0) {
            output.post(p, 2, {err(name + " second")});
            output.post(p, 1, {err(name + " first")});
          }
          output.complete(p);
        }
      });
    }
    threads.clear();
    output.flush();
    EXPECT_EQ(io.err, expected);
  }
  EXPECT_EQ(io.out, "");
}

// A place waits for every place before it; a line said comes at once; the
// progress line makes way for every other line.
TEST(OrderedOutput, WaitingPlacesSaidLinesAndTheProgressLine) {
  Captured io;
  OrderedOutput output(3, io.streams(true), true);
  output.post(1, 0, {{Stream::kOut, "one"}});
  output.complete(1);
  output.progress([](double s) { return "line at " + std::to_string(static_cast<int>(s)); }, true);
  output.say(err("said"));
  output.flush();
  EXPECT_EQ(io.out, "");
  EXPECT_EQ(io.err, "\rline at 1\x1b[K\r\x1b[Ksaid\n");
  output.complete(0);
  output.flush();
  EXPECT_EQ(io.out, "one\n");
  output.post(2, 0, {err("two")});
  output.complete(2);
  output.post(2, 0, {err("too late")});  // the place is written
  output.flush();
  EXPECT_EQ(io.err, "\rline at 1\x1b[K\r\x1b[Ksaid\ntwo\n");
}

// Of the lines said once, only the first written of each key is: that of
// the first place in listing order, whatever order they were posted in.
TEST(OrderedOutput, ALineSaidOnceIsWrittenWithTheFirstPlace) {
  Captured io;
  OrderedOutput output(3, io.streams());
  output.post(2, 0, {{Stream::kErr, "f/thumbs: not a folder", "f/thumbs"}, err("c")});
  output.post(1, 0, {{Stream::kErr, "f/thumbs: not a folder", "f/thumbs"}, err("b")});
  output.post(0, 0, {err("a"), {Stream::kErr, "g/thumbs: not a folder", "g/thumbs"}});
  for (std::size_t place : {2, 1, 0}) output.complete(place);
  output.flush();
  EXPECT_EQ(io.err, "a\ng/thumbs: not a folder\nf/thumbs: not a folder\nb\nc\n");
}

// After the stop no place is written, but what is said still is.
TEST(OrderedOutput, AfterTheStopOnlyWhatIsSaid) {
  Captured io;
  std::stop_source stop;
  OrderedOutput output(2, io.streams(), false, stop.get_token());
  output.post(0, 0, {err("zero")});
  output.complete(0);
  output.flush();
  stop.request_stop();
  output.post(1, 0, {err("one")});
  output.complete(1);
  output.say(err("stopped"));
  output.flush();
  EXPECT_EQ(io.err, "zero\nstopped\n");
}

// An output nobody reads holds up only the writer: the workers go on
// posting, and what they posted comes once the output moves again.
TEST(OrderedOutput, AStalledOutputHoldsUpNoPoster) {
  std::mutex mutex;
  std::condition_variable changed;
  bool blocked = false, released = false;
  std::string err;
  Streams streams{[](std::string_view) {},
                  [&](std::string_view t) {
                    std::unique_lock lock(mutex);
                    err += t;
                    blocked = true;
                    changed.notify_all();
                    changed.wait(lock, [&] { return released; });
                  },
                  false, [] { return 0.0; }};
  OrderedOutput output(100, streams);
  output.say({Stream::kErr, "first"});
  {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return blocked; });
  }
  // The writer is stuck in its first write: posting returns all the same.
  std::jthread worker([&] {
    for (std::size_t p = 0; p < 100; ++p) {
      output.post(p, 0, {{Stream::kErr, std::to_string(p)}});
      output.complete(p);
    }
  });
  worker.join();
  {
    const std::lock_guard lock(mutex);
    released = true;
    changed.notify_all();
  }
  output.flush();
  std::string expected = "first\n";
  for (std::size_t p = 0; p < 100; ++p) expected += std::to_string(p) + "\n";
  EXPECT_EQ(err, expected);
}

}  // namespace
}  // namespace ombrelta::progress
