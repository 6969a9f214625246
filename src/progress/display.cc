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
  if (!enabled_) return;
  const double now = clock_();
  if (shown_ && now - last_ < kInterval && counts.done < counts.total) return;
  last_ = now;
  write_(std::string(kReturn) + progress_line(counts, now) + std::string(kErase));
  shown_ = true;
}

void Display::clear() {
  if (!shown_) return;
  write_(std::string(kReturn) + std::string(kErase));
  shown_ = false;
}

}  // namespace ombrelta::progress
