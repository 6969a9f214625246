#include <gtest/gtest.h>

#include <string>

#include "progress/display.h"
#include "progress/lines.h"

namespace ombrelta::progress {
namespace {

TEST(ProgressLines, TheProgressLine) {
  Counts counts{100, 0, 0, 0, 0, 0, 0, 0, false};
  EXPECT_EQ(progress_line(counts, 0.5), "0/100 pictures, 0 copies made");
  counts.done = 37;
  counts.copies = 70;
  EXPECT_EQ(progress_line(counts, 9.0),
            "37/100 pictures, 70 copies made, 4.1 pictures/s, 16 s left");
  counts.done = 1;
  counts.copies = 1;
  EXPECT_EQ(progress_line(counts, 60.0),
            "1/100 pictures, 1 copy made, 0.0 pictures/s, 1 h 39 min left");
  EXPECT_EQ(progress_line(Counts{1, 1, 2, 0, 0, 0, 0, 0, true}, 2.0),
            "1/1 picture, 2 copies to make, 0.5 pictures/s, 0 s left");
  // By bytes: a tenth of them done in 10 s, whatever the pictures' count.
  EXPECT_EQ(progress_line(Counts{100, 50, 100, 0, 0, 0, 1000, 100, false}, 10.0),
            "50/100 pictures, 100 copies made, 5.0 pictures/s, 1 min 30 s left");
}

TEST(ProgressLines, TheSummaryLine) {
  EXPECT_EQ(summary_line(Counts{100, 100, 198, 0, 1, 1, 0, 0, false}, 24.34),
            "100 pictures: 198 copies made, 0 up to date, 1 passed over, 1 failed (24.3 s)");
  EXPECT_EQ(summary_line(Counts{1, 1, 1, 0, 0, 0, 0, 0, false}, 0.04),
            "1 picture: 1 copy made, 0 up to date, 0 passed over, 0 failed (0.0 s)");
  EXPECT_EQ(summary_line(Counts{0, 0, 0, 0, 0, 0, 0, 0, true}, 0),
            "0 pictures: 0 copies to make, 0 up to date, 0 passed over, 0 failed (0.0 s)");
  EXPECT_EQ(summary_line(Counts{3, 3, 1, 2, 0, 0, 0, 0, true}, 1.25),
            "3 pictures: 1 copy to make, 2 up to date, 0 passed over, 0 failed (1.2 s)");
}

TEST(ProgressLines, Durations) {
  EXPECT_EQ(duration_text(0), "0 s");
  EXPECT_EQ(duration_text(0.2), "1 s");
  EXPECT_EQ(duration_text(59), "59 s");
  EXPECT_EQ(duration_text(59.5), "1 min 0 s");
  EXPECT_EQ(duration_text(60), "1 min 0 s");
  EXPECT_EQ(duration_text(725), "12 min 5 s");
  EXPECT_EQ(duration_text(7500), "2 h 5 min");
}

// On a terminal the line is drawn in place, at most ten times a second and
// once more when the run is done; elsewhere nothing.
TEST(ProgressDisplay, RedrawsInPlaceAtMostTenTimesASecond) {
  std::string drawn;
  double now = 1.0;
  Display display(
      true, [&](std::string_view text) { drawn += text; }, [&] { return now; });
  Counts counts{10, 1, 2, 0, 0, 0, 0, 0, false};
  display.show(counts);
  EXPECT_EQ(drawn, "\r1/10 pictures, 2 copies made, 1.0 pictures/s, 9 s left\x1b[K");
  drawn.clear();
  now = 1.05;
  counts.done = 2;
  display.show(counts);
  EXPECT_EQ(drawn, "");
  now = 1.2;
  display.show(counts);
  EXPECT_NE(drawn, "");
  drawn.clear();
  now = 1.21;
  counts.done = 10;
  display.show(counts);
  EXPECT_NE(drawn, "");  // the last one always
  drawn.clear();
  display.clear();
  EXPECT_EQ(drawn, "\r\x1b[K");
  drawn.clear();
  display.clear();
  EXPECT_EQ(drawn, "");
  display.show(counts);  // right after a clear, at once
  EXPECT_NE(drawn, "");

  std::string nothing;
  Display off(
      false, [&](std::string_view text) { nothing += text; }, [] { return 1.0; });
  off.show(counts);
  off.clear();
  EXPECT_EQ(nothing, "");
}

}  // namespace
}  // namespace ombrelta::progress
