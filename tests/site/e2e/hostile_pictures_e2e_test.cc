// A gallery of pictures made to end, stall or exhaust a decoder, beside
// photographs and other galleries: with the run's address space held to
// 4 GB and without, no run ends or stalls; each such picture is refused
// with its reason or, within every limit, copied; every gallery gets its
// pages and the summary is printed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e/site_e2e.h"
#include "support/hostile_pictures.h"

namespace ombrelta::site::e2e {
namespace {

using ombrelta::testing::exists;
using ombrelta::testing::read_file;
using ombrelta::testing::write_file;

std::string fixture(const std::string& name) {
  return read_file(std::string(OMBRELTA_FIXTURES) + "/" + name);
}

TEST(HostilePictures, NoPictureEndsOrStallsTheRun) {
  TempDir dir;
  write_file(dir / "site/index.txt", "Site\r\n");
  write_file(dir / "site/a/index.txt", "Hostile\r\n");
  // A 100 x 100 screen, 65 MiB of comment, then a frame of 14000 x 14000.
  write_file(dir / "site/a/padded.gif", ombrelta::testing::gif_padded(65 << 20, 14000, 14000, 1));
  // The same comment, then 600 frames of 2000 x 2000, over the limit for
  // all frames.
  write_file(dir / "site/a/frames.gif", ombrelta::testing::gif_padded(65 << 20, 2000, 2000, 600));
  // Twice the rows its data holds.
  write_file(dir / "site/a/liar.jpg",
             ombrelta::testing::jpeg_claiming(fixture("orient-1.jpg"), 96, 128));
  // Its last scan 10,000 times.
  write_file(dir / "site/a/scans.jpg",
             ombrelta::testing::jpeg_of_scans(fixture("progressive.jpg"), 10000));
  write_file(dir / "site/a/photo.jpg", fixture("progressive.jpg"));
  write_file(dir / "site/a/photo-2.jpg", fixture("progressive.jpg"));
  write_file(dir / "site/b/index.txt", "Other\r\n");
  write_file(dir / "site/b/photo.jpg", fixture("progressive.jpg"));

  for (const char* limit : {"ulimit -v 4000000 && ", ""}) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    if (*limit != '\0') continue;  // a sanitizer needs more address space
#endif
    SCOPED_TRACE(limit);
    std::filesystem::remove_all(dir / "site/a/small");
    std::filesystem::remove_all(dir / "site/b/small");
    const RunResult run = run_program("/bin/sh", dir / "site",
                                      {"-c", std::string(limit) + "exec \"$0\" \"$@\"",
                                       OMBRELTA_SITE_BINARY, "--copy", "small=h60", "-j", "2"},
                                      100);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "a/frames.gif: 600 frames of 2000 x 2000 pixels, over the limit of 2000000000 for "
              "all frames\n"
              "a/liar.jpg: cut short: its data ends at row 72 of 128\n"
              "a/scans.jpg: 10000 scans, over the limit of 100\n");
    EXPECT_EQ(summary(run),
              "3 galleries indexed, 0 renditions made, 0 videos made, 4 copies made, 0 case "
              "warnings, 1 failed");
    for (const char* file : {"index.html", "a/index.html", "b/index.html", "a/small/padded.gif",
                             "a/small/photo.jpg", "a/small/photo-2.jpg", "b/small/photo.jpg"}) {
      EXPECT_TRUE(exists(dir / ("site/" + std::string(file)))) << file;
    }
  }
}

}  // namespace
}  // namespace ombrelta::site::e2e
