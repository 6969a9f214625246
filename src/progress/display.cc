// The progress line on a terminal, redrawn in place.
#include "progress/display.h"

#include "progress/lines.h"

namespace ombrelta::progress {

namespace {

// Back to the start of the line, and the rest of the line erased.
constexpr std::string_view kReturn = "\r";
constexpr std::string_view kErase = "\x1b[K";
constexpr double kInterval = 0.1;

}  // namespace

Display::Display(bool enabled, Write write, Clock clock)
    : enabled_(enabled), write_(std::move(write)), clock_(std::move(clock)) {}

void Display::show(const Counts& counts) {
  show([&](double seconds) { return progress_line(counts, seconds); }, counts.done >= counts.total);
}

void Display::show(const std::function<std::string(double)>& line, bool complete) {
  if (!enabled_) return;
  const double now = clock_();
  if (shown_ && now - last_ < kInterval && !complete) return;
  last_ = now;
  write_(std::string(kReturn) + line(now) + std::string(kErase));
  shown_ = true;
}

void Display::clear() {
  if (!shown_) return;
  write_(std::string(kReturn) + std::string(kErase));
  shown_ = false;
}

}  // namespace ombrelta::progress
