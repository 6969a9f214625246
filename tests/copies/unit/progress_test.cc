// The progress and summary lines of both companions.
#include <gtest/gtest.h>

#include <string>

#include "progress/display.h"
#include "progress/gallery_lines.h"
#include "progress/lines.h"

namespace ombrelta::progress {
namespace {

TEST(ProgressLines, TheProgressLine) {
  // The Counts fields are filled in order: total, done, copies, up to date, passed over, failed,
  // total bytes, done bytes, dry run, then renditions and videos.
  Counts counts{100, 0, 0, 0, 0, 0, 0, 0, false};
  // Half a second in, with nothing done, the line shows no rate and no time left.
  EXPECT_EQ(progress_line(counts, 0.5), "0/100 pictures, 0 copies made");
  counts.done = 37;
  counts.copies = 70;
  // 37 done in 9 s is 4.1 pictures/s. The 63 left take 63 × 9 / 37 = 15.3 s, which is rounded up
  // to 16 s.
  EXPECT_EQ(progress_line(counts, 9.0),
            "37/100 pictures, 70 copies made, 4.1 pictures/s, 16 s left");
  counts.done = 1;
  counts.copies = 1;
  // The 99 left, at one a minute, take 5940 s. Past an hour the seconds are dropped, so this shows
  // as 1 h 39 min.
  EXPECT_EQ(progress_line(counts, 60.0),
            "1/100 pictures, 1 copy made, 0.0 pictures/s, 1 h 39 min left");
  // A dry run says copies "to make" instead of "made", and a count of one takes the singular.
  EXPECT_EQ(progress_line(Counts{1, 1, 2, 0, 0, 0, 0, 0, true}, 2.0),
            "1/1 picture, 2 copies to make, 0.5 pictures/s, 0 s left");
  // By bytes: a tenth of them done in 10 s, whatever the pictures' count.
  EXPECT_EQ(progress_line(Counts{100, 50, 100, 0, 0, 0, 1000, 100, false}, 10.0),
            "50/100 pictures, 100 copies made, 5.0 pictures/s, 1 min 30 s left");
}

// The video whose web copy ffmpeg makes ends the lines: how far, of how long.
TEST(ProgressLines, TheVideoBeingMade) {
  // The elapsed time is cut down (12.7 to 12) and the length is rounded up (29.2 to 30). A length
  // of 0 leaves only the elapsed part, with 3.5 shown as 3.
  EXPECT_EQ(video_progress_text("IMG_0004.MOV", 12.7, 29.2), "IMG_0004.MOV 12/30 s");
  EXPECT_EQ(video_progress_text("a.avi", 3.5, 0), "a.avi 3 s");
  Counts counts{2, 2, 4, 0, 0, 0, 0, 0, false};
  counts.video = "IMG_0004.MOV 12/30 s";
  // The video text goes last, after the time left.
  EXPECT_EQ(progress_line(counts, 2.0),
            "2/2 pictures, 4 copies made, 1.0 pictures/s, 0 s left, IMG_0004.MOV 12/30 s");
  GalleryCounts galleries;
  galleries.total = 3;
  galleries.pictures.video = "trip/a.avi 3 s";
  // With no gallery done there is no time left, yet the video still shows.
  EXPECT_EQ(gallery_progress_line(galleries, 1.0), "0/3 galleries, 0 copies made, trip/a.avi 3 s");
}

TEST(ProgressLines, TheSummaryLine) {
  const struct {
    Counts counts;
    double seconds;
    const char* line;
  } cases[] = {
      {Counts{100, 100, 198, 0, 1, 1, 0, 0, false}, 24.34,
       "100 pictures: 0 renditions made, 0 videos made, 198 copies made, 0 up to date, "
       "1 passed over, 1 failed (24.3 s)"},
      {Counts{1, 1, 1, 0, 0, 0, 0, 0, false}, 0.04,
       "1 picture: 0 renditions made, 0 videos made, 1 copy made, 0 up to date, "
       "0 passed over, 0 failed (0.0 s)"},
      {Counts{0, 0, 0, 0, 0, 0, 0, 0, true}, 0,
       "0 pictures: 0 renditions to make, 0 videos to make, 0 copies to make, 0 up to date, "
       "0 passed over, 0 failed (0.0 s)"},
      {Counts{3, 3, 1, 2, 0, 0, 0, 0, true}, 1.25,
       "3 pictures: 0 renditions to make, 0 videos to make, 1 copy to make, 2 up to date, "
       "0 passed over, 0 failed (1.2 s)"},
      {Counts{3, 3, 4, 0, 1, 0, 0, 0, false, 2}, 1.0,
       "3 pictures: 2 renditions made, 0 videos made, 4 copies made, 0 up to date, "
       "1 passed over, 0 failed (1.0 s)"},
      {Counts{1, 1, 2, 0, 0, 0, 0, 0, true, 1}, 1.0,
       "1 picture: 1 rendition to make, 0 videos to make, 2 copies to make, 0 up to date, "
       "0 passed over, 0 failed (1.0 s)"},
      {Counts{3, 3, 4, 0, 1, 0, 0, 0, false, 2, 1}, 1.0,
       "3 pictures: 2 renditions made, 1 video made, 4 copies made, 0 up to date, "
       "1 passed over, 0 failed (1.0 s)"},
      {Counts{0, 0, 0, 0, 0, 0, 0, 0, true, 0, 3}, 1.0,
       "0 pictures: 0 renditions to make, 3 videos to make, 0 copies to make, 0 up to date, "
       "0 passed over, 0 failed (1.0 s)"},
  };
  // The seconds take one decimal, so 24.34 shows as 24.3 and 1.25 as 1.2. A dry run turns every
  // "made" into "to make".
  for (const auto& c : cases) EXPECT_EQ(summary_line(c.counts, c.seconds), c.line);
}

// A run over galleries: the time left is the longer of what the galleries
// left and the picture bytes left take at their pace so far.
TEST(ProgressLines, TheGalleryLines) {
  GalleryCounts counts;
  counts.total = 40;
  EXPECT_EQ(gallery_progress_line(counts, 0.5), "0/40 galleries, 0 copies made");
  counts.done = 10;
  counts.pictures.copies = 1;
  // 30 galleries left, at 10 per 5 s, take 15 s.
  EXPECT_EQ(gallery_progress_line(counts, 5.0), "10/40 galleries, 1 copy made, 15 s left");
  counts.pictures.total_bytes = 1000;
  counts.pictures.done_bytes = 100;
  // 900 bytes left, at 100 per 5 s, take 45 s, which is longer than the galleries' 15 s.
  EXPECT_EQ(gallery_progress_line(counts, 5.0), "10/40 galleries, 1 copy made, 45 s left");
  counts.pictures.done_bytes = 1000;
  EXPECT_EQ(gallery_progress_line(counts, 5.0), "10/40 galleries, 1 copy made, 15 s left");

  // The GalleryCounts fields are filled in order: total, done, indexed, case warnings, failed,
  // then the pictures' Counts, whose copies, videos and dry run the summary uses.
  counts = GalleryCounts{40, 40, 39, 3, 1, Counts{}};
  counts.pictures.copies = 37;
  counts.pictures.videos = 2;
  EXPECT_EQ(gallery_summary_line(counts, 12.46),
            "39 galleries indexed, 0 renditions made, 2 videos made, 37 copies made, "
            "3 case warnings, 1 failed (12.5 s)");
  counts = GalleryCounts{1, 1, 1, 1, 0, Counts{}};
  counts.pictures.dry_run = true;
  counts.pictures.copies = 1;
  EXPECT_EQ(gallery_summary_line(counts, 0),
            "1 gallery to index, 0 renditions to make, 0 videos to make, 1 copy to make, 1 case "
            "warning, 0 failed (0.0 s)");
}

TEST(ProgressLines, Durations) {
  // Under a minute the seconds round up, so 0.2 shows as 1 s. 59.5 rounds to 60 and so becomes 1
  // min 0 s.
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
  // The flag says whether output is a terminal. The two lambdas take the written text and give the
  // clock's time.
  Display display(
      true, [&](std::string_view text) { drawn += text; }, [&] { return now; });
  Counts counts{10, 1, 2, 0, 0, 0, 0, 0, false};
  display.show(counts);
  // A line starts with a carriage return and ends with an erase to the line's end, so a shorter
  // line leaves nothing of the longer one behind.
  EXPECT_EQ(drawn, "\r1/10 pictures, 2 copies made, 1.0 pictures/s, 9 s left\x1b[K");
  drawn.clear();
  now = 1.05;
  counts.done = 2;
  display.show(counts);
  // Only 0.05 s has passed since the last draw, under a tenth of a second, so nothing is drawn.
  EXPECT_EQ(drawn, "");
  now = 1.2;
  display.show(counts);
  EXPECT_NE(drawn, "");
  drawn.clear();
  now = 1.21;
  // When done reaches the total, the line is drawn even 0.01 s after the last draw.
  counts.done = 10;
  display.show(counts);
  EXPECT_NE(drawn, "");  // the last one always
  drawn.clear();
  display.clear();
  EXPECT_EQ(drawn, "\r\x1b[K");
  drawn.clear();
  // A second clear writes nothing, since the line is already cleared.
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
