// ombrelta-copies, then ombrelta: the gallery a user gets.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vips/vips8>

#include "e2e/copies_e2e.h"
#include "e2e/pictures.h"

namespace ombrelta::copies::e2e {
namespace {

using ombrelta::testing::read_file;
using ombrelta::testing::write_file;
using vips::VImage;

std::string size_of(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return std::to_string(st.st_size);
}

// The gallery line shows the thumbnail, links the medium copy (named with
// its size in the alt text) and gives the picture the dot link; the
// slideshow page shows the medium copy.
TEST(Gallery, CopiesThenPages) {
  TempDir dir;
  const std::string pics = dir / "pics";
  write_file(pics + "/index.txt", "Holiday\r\n");
  make_jpeg(pics + "/beach.jpg", 2400, 1600);
  make_jpeg(pics + "/dunes.jpg", 1200, 900);  // fits 1600x1200: no medium copy
  const RunResult copies = run_copies(pics, {"-q"});
  ASSERT_EQ(copies.status, 0) << copies.err;
  EXPECT_EQ(read_picture(pics + "/thumbs/beach.jpg").width, 240);
  EXPECT_EQ(read_picture(pics + "/medium/beach.jpg").width, 1600);
  const RunResult index = run_program(OMBRELTA_BINARY, pics, {});
  ASSERT_EQ(index.status, 0) << index.out;

  const std::string page = read_file(pics + "/index.html");
  EXPECT_NE(page.find("<a href=\"medium/beach.jpg\" target=\"_top\"><img src=\"thumbs/beach.jpg\" "
                      "alt=\"medium/beach.jpg " +
                      size_of(pics + "/medium/beach.jpg") +
                      " bytes\" border=\"1\" vspace=\"1\"></a><a href=\"beach.jpg\">.</a>\r\n"),
            std::string::npos)
      << page;
  EXPECT_NE(
      page.find(
          "<a href=\"dunes.jpg\" target=\"_top\"><img src=\"thumbs/dunes.jpg\" alt=\"dunes.jpg " +
          size_of(pics + "/dunes.jpg") + " bytes\" border=\"1\" vspace=\"1\"></a>\r\n"),
      std::string::npos)
      << page;
  const std::string slide = read_file(pics + "/zdia0001.html");
  EXPECT_NE(
      slide.find("<a href=\"medium/beach.jpg\" target=\"_top\"><img src=\"medium/beach.jpg\"></a>"),
      std::string::npos)
      << slide;
  EXPECT_NE(read_file(pics + "/zdia0002.html").find("<img src=\"dunes.jpg\">"), std::string::npos);
}

// Pictures a.jpg and m_a.jpg: no copy of m_a.jpg may look like a copy of
// a.jpg still to be renamed, or the index program would stop on it.
TEST(Gallery, APictureNamedLikeAPendingCopy) {
  TempDir dir;
  const std::string pics = dir / "pics";
  write_file(pics + "/index.txt", "");
  make_jpeg(pics + "/a.jpg", 400, 300);
  make_jpeg(pics + "/m_a.jpg", 400, 300);
  const RunResult copies = run_copies(pics, {"--copy", "thumbs=h160"});
  EXPECT_EQ(copies.status, 0);
  EXPECT_EQ(copies.err,
            "m_a.jpg: passed over: its copies would be taken by the index program for copies of "
            "a.jpg still "
            "to be renamed\n");
  const RunResult index = run_program(OMBRELTA_BINARY, pics, {});
  EXPECT_EQ(index.status, 0) << index.out;
  EXPECT_NE(read_file(pics + "/index.html").find("<img src=\"m_a.jpg\""), std::string::npos);
}

// A folder as a phone gives it: HEIC pictures, one the phone kept a JPEG
// of, and a screenshot with transparency. The gallery shows the renditions
// and that JPEG, each with its thumbnail, in name order.
TEST(Gallery, APhoneFolder) {
  TempDir dir;
  const std::string pics = dir / "pics";
  write_file(pics + "/index.txt", "Phone\r\n");
  make_jpeg(pics + "/IMG_0001.JPG", 640, 480);
  make_jpeg(pics + "/IMG_0003.JPG", 640, 480);
  VImage::black(150, 600, VImage::option()->set("bands", 4))
      .linear({1, 1, 1, 1}, {40, 90, 160, 255})
      .cast(VIPS_FORMAT_UCHAR)
      .embed(0, 0, 300, 600,
             VImage::option()
                 ->set("extend", VIPS_EXTEND_BACKGROUND)
                 ->set("background", std::vector<double>{0}))
      .pngsave((pics + "/Screenshot.PNG").c_str());
  for (const char* name : {"IMG_0001", "IMG_0003"}) {
    const std::string command = std::string("cd '") + pics + "' && vips heifsave " + name +
                                ".JPG " + name + ".HEIC --compression hevc";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  std::remove((pics + "/IMG_0001.JPG").c_str());
  const RunResult copies = run_copies(pics, {});
  EXPECT_EQ(copies.status, 0) << copies.err;
  EXPECT_EQ(copies.err, "IMG_0003.HEIC: passed over: no rendition: IMG_0003.JPG stands for it\n");
  const RunResult index = run_program(OMBRELTA_BINARY, pics, {});
  ASSERT_EQ(index.status, 0) << index.out;

  std::string lines;
  for (const char* name : {"IMG_0001.jpg", "IMG_0003.JPG", "Screenshot.jpg"}) {
    lines += std::string("<a href=\"") + name + "\" target=\"_top\"><img src=\"thumbs/" + name +
             "\" alt=\"" + name + " " + size_of(pics + "/" + name) +
             " bytes\" border=\"1\" vspace=\"1\"></a>\r\n";
  }
  const std::string page = read_file(pics + "/index.html");
  EXPECT_NE(page.find(lines), std::string::npos) << page;
  EXPECT_EQ(read_picture(pics + "/thumbs/Screenshot.jpg").width, 80);
  EXPECT_TRUE(near(colour_at(pics + "/Screenshot.jpg", 250, 300), {255, 255, 255}, 6));
}

}  // namespace
}  // namespace ombrelta::copies::e2e
