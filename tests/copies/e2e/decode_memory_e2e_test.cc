// Pictures within the pixel budget whose decodes would together take more
// memory than the run may have wait their turn, one after another, and the
// other pictures are copied: the run is never ended by the image library
// running out of memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/copies_e2e.h"
#include "e2e/pictures.h"
#include "support/hostile_pictures.h"

namespace ombrelta::copies::e2e {
namespace {

using ombrelta::testing::write_file;
using Strings = std::vector<std::string>;

// ombrelta-copies with `args` in `folder`, its address space held to
// `kib` KiB (not under AddressSanitizer or ThreadSanitizer, which reserve far more).
RunResult run_held(const std::string& folder, const std::vector<std::string>& args,
                   const std::string& kib = "4000000") {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  const std::string limit = "";
  (void)kib;
#else
  const std::string limit = "ulimit -v " + kib + " && ";
#endif
  std::vector<std::string> words{"-c", limit + "exec \"$0\" \"$@\"", OMBRELTA_COPIES_BINARY};
  words.insert(words.end(), args.begin(), args.end());
  return run_program("/bin/sh", folder, words, 100);
}

// Six GIFs of 14000 x 14000 pixels (196 million, within the pixel budget,
// 784 MB each decoded) on six workers would take more than 4 GB at once.
TEST(DecodeMemory, LargePicturesWithinThePixelBudgetAreDecodedInTurn) {
  TempDir dir;
  const std::string pics = dir / "pics";
  Strings copies{".ombrelta-copies"};
  std::string notes;
  for (const char* name : {"a.gif", "b.gif", "c.gif", "d.gif", "e.gif", "f.gif"}) {
    write_file(pics + "/" + name, ombrelta::testing::gif_claiming(14000, 14000, 1));
    copies.push_back(name);
    // The pictures are 35 bytes.
    notes += std::string("thumbs/") + name +
             ": no smaller in bytes than its picture: the index program takes the picture for "
             "the smaller\n";
  }
  copy_fixture("orient-6.jpg", pics + "/photo.jpg");
  copies.push_back("photo.jpg");
  const RunResult run = run_held(pics, {"--copy", "thumbs=h16", "-j", "6"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, notes);
  EXPECT_EQ(summary(run),
            "7 pictures: 0 renditions made, 0 videos made, 7 copies made, 0 up to date, 0 passed "
            "over, 0 failed");
  EXPECT_EQ(names_in(pics + "/thumbs"), copies);
  EXPECT_TRUE(decodes(pics + "/thumbs/photo.jpg"));
  EXPECT_TRUE(decodes(pics + "/thumbs/f.gif"));
}

// The same six GIFs, each padded with a 65 MiB comment before its frame:
// the header reader stops at its window, so each decode is sized from the
// canvas its worker's library reads, and they still take their turns.
TEST(DecodeMemory, SixGifsPaddedPastTheReadersWindowAreDecodedInTurn) {
  TempDir dir;
  const std::string pics = dir / "pics";
  const std::string padded = ombrelta::testing::gif_padded(65 << 20, 14000, 14000, 1);
  Strings copies{".ombrelta-copies"};
  for (const char* name : {"a.gif", "b.gif", "c.gif", "d.gif", "e.gif", "f.gif"}) {
    write_file(pics + "/" + name, padded);
    copies.push_back(name);
  }
  make_jpeg(pics + "/photo.jpg", 640, 480);
  make_jpeg(pics + "/wide.jpg", 900, 300);
  copies.push_back("photo.jpg");
  copies.push_back("wide.jpg");
  const RunResult run = run_held(pics, {"--copy", "thumbs=h16", "-j", "6"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(summary(run),
            "8 pictures: 0 renditions made, 0 videos made, 8 copies made, 0 up to date, 0 passed "
            "over, 0 failed");
  EXPECT_EQ(names_in(pics + "/thumbs"), copies);
  EXPECT_TRUE(decodes(pics + "/thumbs/photo.jpg"));
  EXPECT_EQ(read_picture(pics + "/thumbs/f.gif").height, 16);
}

// With 1.2 GB to address, what a 14000 x 14000 GIF needs to decode is more
// than the run may use beside the program itself: it is refused, not tried.
TEST(DecodeMemory, APictureThatAloneNeedsMoreThanTheRunMayUseIsRefused) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the address space is not held under a sanitizer";
#endif
  TempDir dir;
  const std::string pics = dir / "pics";
  write_file(pics + "/a.gif", ombrelta::testing::gif_claiming(14000, 14000, 1));
  copy_fixture("orient-6.jpg", pics + "/photo.jpg");
  const RunResult run = run_held(pics, {"--copy", "thumbs=h16", "-j", "2"}, "1200000");
  EXPECT_EQ(run.status, 1);
  // 1.2 GB less 256 MiB for the program and 72 MiB for each of two workers.
  EXPECT_EQ(run.err,
            "a.gif: 14000 x 14000 pixels need 1.0 GB to decode, more than the 809 MB this run "
            "may use\n");
  EXPECT_EQ(summary(run),
            "2 pictures: 0 renditions made, 0 videos made, 1 copy made, 0 up to date, 0 passed "
            "over, 1 failed");
  EXPECT_EQ(names_in(pics + "/thumbs"), (Strings{".ombrelta-copies", "photo.jpg"}));
}

}  // namespace
}  // namespace ombrelta::copies::e2e
