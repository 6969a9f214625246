// What a watched folder's name is to the pages, and what a change of a
// folder does to its state.
#include "watch/folder_state.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "companion/files.h"
#include "support/files.h"
#include "watch/names.h"

namespace ombrelta::watch {
namespace {

using ombrelta::testing::make_dir;
using ombrelta::testing::TempDir;
using ombrelta::testing::write_file;
namespace fs = std::filesystem;

// Picture and page names are told by their extension in any case, and ".jp" anywhere makes a
// picture; index.txt, HEIC and video names are others. Own names need the leading dot, "ombrelta-"
// and no further dot, so a look-alike with an extension takes that extension's kind.
TEST(WatchNames, KindsAsTheIndexProgramReadsThem) {
  struct Case {
    const char* name;
    NameKind kind;
  };
  const Case cases[] = {
      {"a.jpg", NameKind::kPicture},
      {"A.JPEG", NameKind::kPicture},
      {"x.jpg.txt", NameKind::kPicture},  // ".jp" anywhere
      {"anim.GIF", NameKind::kPicture},
      {"index.html", NameKind::kPage},
      {"zdia0001.html", NameKind::kPage},
      {"old.HTM", NameKind::kPage},
      {"index.txt", NameKind::kOther},
      {"IMG_0001.HEIC", NameKind::kOther},
      {"clip.mov", NameKind::kOther},
      {"clip.mp4", NameKind::kOther},
      // The programs' own: a dot, "ombrelta-", no other dot.
      {".ombrelta-page-0123abcd-4567ef01", NameKind::kOwn},
      {".ombrelta-copy-0123456789abcdef", NameKind::kOwn},
      {".ombrelta-copies", NameKind::kOwn},
      // Names like them that a page could list are not.
      {".ombrelta-copy-x.jpg", NameKind::kPicture},
      {".ombrelta-notes.txt", NameKind::kOther},
      {"ombrelta-copies", NameKind::kOther},
  };
  for (const Case& c : cases) EXPECT_EQ(name_kind(c.name), c.kind) << c.name;
}

// Only these exact lower-case names count: index.html, or zdia followed by digits only (four or
// five here) and ".html".
TEST(WatchNames, TheIndexProgramsPages) {
  for (const char* name : {"index.html", "zdia0001.html", "zdia12345.html"}) {
    EXPECT_TRUE(is_index_page_name(name)) << name;
  }
  for (const char* name : {"Index.html", "zdia.html", "zdia00a1.html", "zdia0001.htm", "x.html"}) {
    EXPECT_FALSE(is_index_page_name(name)) << name;
  }
}

// Opens the folder and reads its state; a failed read is reported with the path, and the default
// state is then returned.
FolderState state_of(const std::string& path) {
  const companion::UniqueFd dir = companion::open_folder(path);
  FolderState state;
  EXPECT_TRUE(read_folder_state(dir.get(), state)) << path;
  return state;
}

TEST(WatchFolderState, EachChangeShowsInItsPart) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> change;
    Parts parts;
  };
  // Sets both access and modification time to one fixed second; on failure the ASSERT leaves only
  // this lambda.
  const auto set_time = [](const std::string& path) {
    const struct timespec times[2] = {{1000000, 0}, {1000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  };
  // Parts is a set of bits, 0 meaning no change. Own names and anything inside a subfolder leave
  // the state as it was.
  const Case cases[] = {
      {"nothing", [](const std::string&) {}, 0},
      {"a picture added", [](const std::string& g) { write_file(g + "/new.jpg", "x"); }, kPictures},
      {"a picture removed", [](const std::string& g) { fs::remove(g + "/a.jpg"); }, kPictures},
      {"a picture renamed", [](const std::string& g) { fs::rename(g + "/a.jpg", g + "/b.jpg"); },
       kPictures},
      // Same size, its time put back: the change time still tells.
      {"a picture rewritten in place",
       [&](const std::string& g) {
         write_file(g + "/a.jpg", "B");
         set_time(g + "/a.jpg");
       },
       kPictures},
      {"a page's mode", [](const std::string& g) { chmod((g + "/index.html").c_str(), 0600); },
       kPages},
      {"index.txt edited", [](const std::string& g) { write_file(g + "/index.txt", "Title 2\n"); },
       kOthers},
      {"a subfolder added", [](const std::string& g) { make_dir(g + "/sub2"); }, kFolders},
      {"a subfolder made read-only",
       [](const std::string& g) { chmod((g + "/sub").c_str(), 0555); }, kFolders},
      // What is in a subfolder is that folder's own state.
      {"a file in a subfolder", [](const std::string& g) { write_file(g + "/sub/x.jpg", "x"); }, 0},
      {"an unfinished copy",
       [](const std::string& g) { write_file(g + "/.ombrelta-copy-0123456789abcdef", "x"); }, 0},
      {"the fact file", [](const std::string& g) { write_file(g + "/.ombrelta-copies", "x"); }, 0},
  };
  for (const Case& c : cases) {
    // A fresh tree for each case, so no change carries into the next.
    TempDir dir;
    const std::string g = dir / "g";
    write_file(g + "/index.txt", "Title\n");
    write_file(g + "/a.jpg", "A");
    // The fixed time is set before the first read, so a rewrite that restores it keeps the same
    // size and modification time.
    set_time(g + "/a.jpg");
    write_file(g + "/index.html", "<title>Title</title>");
    make_dir(g + "/sub");
    const FolderState before = state_of(g);
    c.change(g);
    // differences compares the two reads part by part and must name exactly the part the case
    // changed.
    EXPECT_EQ(differences(before, state_of(g)), c.parts) << c.what;
  }
}

// Only a regular file named exactly index.txt makes a gallery. Another letter case, a folder of
// that name, or a link to a file does not.
TEST(WatchFolderState, AGalleryHoldsARegularFileNamedIndexText) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> make;
    bool gallery;
  };
  const Case cases[] = {
      {"a file", [](const std::string& g) { write_file(g + "/index.txt", "T\n"); }, true},
      {"none", [](const std::string&) {}, false},
      {"another case", [](const std::string& g) { write_file(g + "/INDEX.TXT", "T\n"); }, false},
      {"a folder", [](const std::string& g) { make_dir(g + "/index.txt"); }, false},
      {"a link to a file",
       [](const std::string& g) {
         // The link's target, t.txt, lies beside g rather than inside it.
         write_file(g + "/../t.txt", "T\n");
         fs::create_symlink("../t.txt", g + "/index.txt");
       },
       false},
  };
  for (const Case& c : cases) {
    TempDir dir;
    make_dir(dir / "g");
    c.make(dir / "g");
    EXPECT_EQ(state_of(dir / "g").gallery, c.gallery) << c.what;
  }
}

}  // namespace
}  // namespace ombrelta::watch
