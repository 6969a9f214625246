// The rules of made files: when one is made again, what is never replaced.
#include "rules/made_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace ombrelta::copymaker {
namespace {

// Builds a regular file whose only set stamp field is its modification time in nanoseconds, so
// each case below differs from the picture by that value alone.
EntryInfo present(std::int64_t mtime_ns) {
  EntryInfo made;
  made.kind = EntryInfo::Kind::kFile;
  made.stamp.mtime_ns = mtime_ns;
  return made;
}

TEST(MadeFiles, WhatTellsWithoutAHeader) {
  const FileStamp picture{1, 1, 1000, 1000};
  const EntryInfo made_at_999 = present(999), made_at_1000 = present(1000),
                  made_at_2000 = present(2000);
  // No made file gives "missing" whether or not force is set. Force turns even a newer copy into
  // "forced". A copy with the same time as the picture, 1000 ns, counts as up to date, so only a
  // strictly older one is remade.
  EXPECT_EQ(remake_without_header(nullptr, picture, false), "missing");
  EXPECT_EQ(remake_without_header(nullptr, picture, true), "missing");
  EXPECT_EQ(remake_without_header(&made_at_999, picture, false), "older than the picture");
  EXPECT_EQ(remake_without_header(&made_at_2000, picture, true), "forced");
  EXPECT_FALSE(remake_without_header(&made_at_1000, picture, false));  // as old: up to date
  EXPECT_FALSE(remake_without_header(&made_at_2000, picture, false));
}

TEST(MadeFiles, WhatTheHeaderTells) {
  const HeaderFacts wanted{PictureFormat::kJpeg, {240, 160}};
  // A size that differs by even one pixel gives the new size as WxH; a different format names the
  // wanted one; an unread header gives "unreadable".
  EXPECT_FALSE(remake_for_header(wanted, wanted));
  EXPECT_EQ(remake_for_header(std::nullopt, wanted), "unreadable");
  EXPECT_EQ(remake_for_header(HeaderFacts{PictureFormat::kJpeg, {96, 64}}, wanted), "96x64 now");
  EXPECT_EQ(remake_for_header(HeaderFacts{PictureFormat::kJpeg, {240, 161}}, wanted),
            "240x161 now");
  EXPECT_EQ(remake_for_header(HeaderFacts{PictureFormat::kGif, {240, 160}}, wanted), "not a JPEG");
  const HeaderFacts gif{PictureFormat::kGif, {240, 160}};
  EXPECT_EQ(remake_for_header(wanted, gif), "not a GIF");
}

TEST(MadeFiles, WhatIsNotReplaced) {
  EntryInfo file{EntryInfo::Kind::kFile, false, false, S_IFREG | 0644, {}};
  EXPECT_FALSE(cannot_replace(file));
  file.mode = S_IFREG | 0444;
  EXPECT_EQ(cannot_replace(file), "read-only: not replaced");
  file.link = true;  // the link is replaced, its read-only target untouched
  EXPECT_FALSE(cannot_replace(file));
  // A folder is refused whatever its mode, while another kind such as a FIFO is not refused.
  const EntryInfo folder{EntryInfo::Kind::kFolder, false, false, S_IFDIR | 0755, {}};
  EXPECT_EQ(cannot_replace(folder), "a folder: not replaced");
  const EntryInfo fifo{EntryInfo::Kind::kOther, false, false, S_IFIFO | 0644, {}};
  EXPECT_FALSE(cannot_replace(fifo));
}

}  // namespace
}  // namespace ombrelta::copymaker
