// The videos of a folder as planned: their web copies, and the web copies whose videos are gone.
#include "copymaker/video_plan.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "companion/files.h"
#include "support/files.h"

namespace ombrelta::copymaker {
namespace {

using ombrelta::testing::TempDir;
using ombrelta::testing::write_file;

// What a run would remember of `name` made from `source` in `tmp`.
WebCopyFact made_from(const TempDir& tmp, const std::string& source, const std::string& name) {
  struct stat st {};
  EXPECT_EQ(stat((tmp / name).c_str(), &st), 0) << name;
  // Gives the mtime in nanoseconds; for example, 5 s plus 250 ns gives 5000000250.
  const std::int64_t mtime = st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
  // Size and mtime are read from the file as it is now, so b.mp4 matches its fact; the values in
  // between are the same for every fact here.
  return WebCopyFact{source, 1, 2, 23, 1920, 1080, false, static_cast<std::uint64_t>(st.st_size),
                     mtime};
}

TEST(VideoPlan, VideosAndTheWebCopiesMadeOfThem) {
  TempDir tmp;
  for (const char* name :
       {"IMG_0001.HEIC", "IMG_0001.MOV", "b.mov", "b.mp4", "c.mov", "c.mp4", "d.mp4", "e.mp4"}) {
    // Each file holds its own name, so its size equals the length of its name, which the stamp
    // size checks below rely on.
    write_file(tmp / name, name);
  }
  std::filesystem::create_directory(tmp / "sub.mov");
  FactStore written(1);
  written.note_web_copy("b.mp4", made_from(tmp, "b.mov", "b.mp4"));
  written.note_web_copy("d.mp4", made_from(tmp, "d.mkv", "d.mp4"));
  written.note_web_copy("e.mp4", made_from(tmp, "e.avi", "e.mp4"));
  // e.mp4 is rewritten after its fact was noted, so its size and mtime no longer match; it is kept
  // with a note instead of being removed.
  write_file(tmp / "e.mp4", "edited since");
  FactStore remembered(1);
  // The facts go through a round trip as text, so the plan sees them the way a later run reads
  // them.
  remembered.read(0, written.text(0));
  const companion::UniqueFd dir = companion::open_folder(tmp.path());
  ASSERT_TRUE(dir);
  const std::vector<std::string> names = {"IMG_0001.HEIC", "IMG_0001.MOV", "b.mov",
                                          "b.mp4",         "c.mov",        "c.mp4",
                                          "d.mp4",         "e.mp4",        "sub.mov"};

  // In the plan, IMG_0001.MOV sits beside IMG_0001.HEIC, b.mov already has its web copy, c.mov is
  // passed over because c.mp4 has no fact, and sub.mov is a folder. d.mp4 and e.mp4 have no video
  // in the listing.
  const FolderVideos folder = plan_videos(dir.get(), names, remembered, default_video_types());
  const struct {
    const char* source;
    bool present;
    bool beside_its_picture;
    const char* passed_over;
  } expected[] = {
      {"IMG_0001.MOV", false, true, ""},
      {"b.mov", true, false, ""},
      {"c.mov", false, false,
       "no web copy: c.mp4 is there, not made by this program: never replaced"},
      {"sub.mov", false, false, "a folder, not a file"},
  };
  ASSERT_EQ(folder.videos.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const VideoTarget& video = folder.videos[i];
    EXPECT_EQ(video.plan.source, expected[i].source);
    EXPECT_EQ(video.plan.present, expected[i].present) << expected[i].source;
    EXPECT_EQ(video.plan.beside_its_picture, expected[i].beside_its_picture) << expected[i].source;
    EXPECT_EQ(video.passed_over, expected[i].passed_over) << expected[i].source;
  }
  // The stamp of IMG_0001.MOV is the source's own, and its size is 12 bytes.
  EXPECT_EQ(folder.videos[0].stamp.size, std::string("IMG_0001.MOV").size());
  EXPECT_EQ(folder.videos[1].remembered, made_from(tmp, "b.mov", "b.mp4"));
  // The entry stamp belongs to the web copy b.mp4 (5 bytes), not to its source.
  EXPECT_EQ(folder.videos[1].entry.stamp.size, std::string("b.mp4").size());
  EXPECT_EQ(
      folder.notes,
      (std::vector<Problem>{{"e.mp4", "kept: changed since it was made from e.avi, now gone"}}));

  // With videos turned off, the web copies made are still remembered, and
  // those whose videos are gone still go.
  const FolderVideos off = plan_videos(dir.get(), names, remembered, {});
  EXPECT_TRUE(off.videos.empty());
  for (const FolderVideos* plan : {&folder, &off}) {
    EXPECT_EQ(plan->kept.size(), 1u);
    EXPECT_TRUE(plan->kept.contains("b.mp4"));
    EXPECT_EQ(plan->gone.size(), 1u);
    // d.mp4 still matches its fact and d.mkv is not listed, so it goes; e.mp4 has changed, so it
    // is in neither set.
    EXPECT_TRUE(plan->gone.contains("d.mp4"));
  }
}

}  // namespace
}  // namespace ombrelta::copymaker
