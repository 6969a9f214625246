// Renditions by the real program: phone pictures made into JPEG pictures
// beside them, with their copies, and what later runs do with them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>
#include <vips/vips8>

#include "e2e/copies_e2e.h"
#include "e2e/pictures.h"

namespace ombrelta::copies::e2e {
namespace {

using ombrelta::testing::exists;
using ombrelta::testing::read_file;
using Strings = std::vector<std::string>;
using vips::VImage;

// A picture of `width` x `height` in red, its right half transparent when
// `alpha`.
VImage red_picture(int width, int height, bool alpha) {
  VImage picture = VImage::black(width, height, VImage::option()->set("bands", 3)) +
                   std::vector<double>{200, 30, 30};
  if (alpha) {
    const VImage left = (VImage::xyz(width, height)[0] < width / 2).ifthenelse(255, 0);
    picture = picture.bandjoin(left);
  }
  return picture.cast(VIPS_FORMAT_UCHAR);
}

// A HEIC picture carrying a GPS position in its EXIF. The HEVC encoder
// runs in the vips program: it keeps memory to the end of the process,
// which LeakSanitizer would take for a leak of the test's.
void make_heic_with_gps(const std::string& path, int width, int height) {
  const std::string png = path + ".png";
  red_picture(width, height, false).pngsave(png.c_str());
  const std::string command = "vips heifsave '" + png + "' '" + path +
                              "' --compression hevc && rm '" + png +
                              "' && exiftool -q -overwrite_original -GPSLatitude=48.85 "
                              "-GPSLatitudeRef=N -GPSLongitude=2.35 -GPSLongitudeRef=E '" +
                              path + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// Runs `command` in the shell: the sources the vips program and exiftool
// make.
void shell(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

// A picture of one colour in sRGB.
VImage plain(int width, int height, Rgb colour) {
  return (VImage::black(width, height, VImage::option()->set("bands", 3)) +
          std::vector<double>{double(colour.r), double(colour.g), double(colour.b)})
      .cast(VIPS_FORMAT_UCHAR);
}

// The same, saved as PNG beside `path` for the vips program.
std::string plain_png(const std::string& path, int width, int height, Rgb colour) {
  const std::string png = path + ".png";
  plain(width, height, colour).pngsave(png.c_str());
  return png;
}

// A HEIF picture by the vips program's encoder of `compression` (hevc,
// av1) from the PNG picture `png`, which is then removed.
void heifsave(const std::string& png, const std::string& path, const std::string& compression) {
  shell("vips heifsave '" + png + "' '" + path + "' --compression " + compression + " && rm '" +
        png + "'");
}

bool has_gps(const std::string& path) {
  const std::string command = "exiftool -q -q -s3 -GPSLatitude '" + path + "' | grep -q .";
  return std::system(command.c_str()) == 0;
}

struct Stamp {
  ino_t inode = 0;
  timespec mtime{};
  bool operator==(const Stamp& o) const {
    return inode == o.inode && mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec;
  }
};
Stamp stamp(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return Stamp{st.st_ino, st.st_mtim};
}

class Renditions : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(pics()); }
  std::string pics(const std::string& relative = "") const {
    return relative.empty() ? dir_ / "pics" : dir_ / ("pics/" + relative);
  }
  TempDir dir_;
};

// A phone's folder: a HEIC with a GPS position, a screenshot with
// transparency, and a HEIC the phone kept a JPEG of. Then a second run,
// and the sources deleted: the rendition still as written is removed, the
// edited one kept.
TEST_F(Renditions, PhonePicturesBecomeJpegPictures) {
  make_heic_with_gps(pics("IMG_0001.HEIC"), 320, 240);
  red_picture(300, 200, true).pngsave(pics("shot.png").c_str());
  make_heic_with_gps(pics("IMG_0003.HEIC"), 64, 48);
  make_jpeg(pics("IMG_0003.JPG"), 64, 48);
  const std::string phone_jpeg = read_file(pics("IMG_0003.JPG"));

  const RunResult first = run_copies(pics(), {"--copy", "thumbs=h32"});
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.err, "IMG_0003.HEIC: passed over: no rendition: IMG_0003.JPG stands for it\n");
  EXPECT_EQ(summary(first),
            "4 pictures: 2 renditions made, 0 videos made, 3 copies made, 0 up to date, 1 passed "
            "over, 0 failed");
  EXPECT_EQ(names_in(pics()), (Strings{"IMG_0001.HEIC", "IMG_0001.jpg", "IMG_0003.HEIC",
                                       "IMG_0003.JPG", "shot.jpg", "shot.png", "thumbs"}));
  EXPECT_EQ(names_in(pics("thumbs")),
            (Strings{".ombrelta-copies", "IMG_0001.jpg", "IMG_0003.JPG", "shot.jpg"}));
  EXPECT_EQ(read_file(pics("IMG_0003.JPG")), phone_jpeg);

  const Picture heic = read_picture(pics("IMG_0001.jpg"));
  EXPECT_EQ(heic.loader, "jpegload");
  EXPECT_EQ(heic.width, 320);
  EXPECT_EQ(heic.height, 240);
  EXPECT_FALSE(heic.exif);
  EXPECT_FALSE(has_gps(pics("IMG_0001.jpg")));
  EXPECT_TRUE(has_gps(pics("IMG_0001.HEIC")));
  EXPECT_TRUE(near(colour_at(pics("IMG_0001.jpg"), 160, 120), {200, 30, 30}, 12));
  const Picture thumb = read_picture(pics("thumbs/IMG_0001.jpg"));
  EXPECT_EQ(thumb.width, 43);
  EXPECT_EQ(thumb.height, 32);

  // The screenshot: white where it was transparent.
  const Picture shot = read_picture(pics("shot.jpg"));
  EXPECT_EQ(shot.width, 300);
  EXPECT_EQ(shot.bands, 3);
  EXPECT_TRUE(near(colour_at(pics("shot.jpg"), 50, 100), {200, 30, 30}, 12))
      << text(colour_at(pics("shot.jpg"), 50, 100));
  EXPECT_TRUE(near(colour_at(pics("shot.jpg"), 250, 100), {255, 255, 255}, 6))
      << text(colour_at(pics("shot.jpg"), 250, 100));

  // A second run changes nothing.
  const Strings made = {"IMG_0001.jpg", "shot.jpg", "thumbs/IMG_0001.jpg", "thumbs/shot.jpg",
                        "thumbs/.ombrelta-copies"};
  std::vector<Stamp> before;
  for (const std::string& file : made) before.push_back(stamp(pics(file)));
  const RunResult second = run_copies(pics(), {"--copy", "thumbs=h32"});
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(summary(second),
            "4 pictures: 0 renditions made, 0 videos made, 0 copies made, 3 up to date, 1 passed "
            "over, 0 failed");
  for (std::size_t i = 0; i < made.size(); ++i) {
    EXPECT_TRUE(stamp(pics(made[i])) == before[i]) << made[i];
  }

  // The sources deleted: the rendition as written goes, the edited one stays.
  make_jpeg(pics("shot.jpg"), 300, 200);
  ASSERT_EQ(std::remove(pics("IMG_0001.HEIC").c_str()), 0);
  ASSERT_EQ(std::remove(pics("shot.png").c_str()), 0);
  const std::string edited = read_file(pics("shot.jpg"));
  const RunResult gone = run_copies(pics(), {"--copy", "thumbs=h32"});
  EXPECT_EQ(gone.status, 0) << gone.err;
  EXPECT_EQ(gone.err,
            "IMG_0001.jpg: removed: its source IMG_0001.HEIC is gone\n"
            "IMG_0003.HEIC: passed over: no rendition: IMG_0003.JPG stands for it\n"
            "shot.jpg: kept: changed since it was made from shot.png, now gone\n");
  EXPECT_FALSE(exists(pics("IMG_0001.jpg")));
  EXPECT_EQ(read_file(pics("shot.jpg")), edited);
}

// A rendition that fits every copy size gets no copies, and is still
// remembered as this program's: the next run finds it up to date.
TEST_F(Renditions, ARenditionWithoutCopiesIsRemembered) {
  red_picture(120, 80, true).pngsave(pics("small.png").c_str());
  const RunResult first = run_copies(pics());
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(summary(first),
            "1 picture: 1 rendition made, 0 videos made, 0 copies made, 0 up to date, 0 passed "
            "over, 0 failed");
  EXPECT_EQ(names_in(pics("thumbs")), (Strings{".ombrelta-copies"}));
  const Stamp made = stamp(pics("small.jpg"));
  const RunResult second = run_copies(pics());
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(summary(second),
            "1 picture: 0 renditions made, 0 videos made, 0 copies made, 1 up to date, 0 passed "
            "over, 0 failed");
  EXPECT_TRUE(stamp(pics("small.jpg")) == made);
}

// A source cut short is named with the reason, the others are made, and
// the run ends with status 1.
TEST_F(Renditions, ACutSourceIsNamedAndTheRestMade) {
  make_heic_with_gps(pics("whole.heic"), 320, 240);
  const std::string whole = read_file(pics("whole.heic"));
  ombrelta::testing::write_file(pics("cut.heic"), whole.substr(0, whole.size() * 2 / 3));
  red_picture(120, 80, false).pngsave(pics("shot.png").c_str());
  // An animated PNG cut short, which ffmpeg renders.
  shell("ffmpeg -hide_banner -v error -y -f lavfi -i testsrc=s=160x120:r=5:d=0.6 -f apng '" +
        pics("screen.apng") + "'");
  const std::string screen = read_file(pics("screen.apng"));
  ombrelta::testing::write_file(pics("broken.png"), screen.substr(0, screen.size() * 2 / 3));
  std::filesystem::remove(pics("screen.apng"));
  const RunResult run = run_copies(pics(), {"--copy", "thumbs=h32"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "broken.png: corrupt input packet in stream 0\n"
            "cut.heic: cut short: the file ends before the picture does\n");
  EXPECT_EQ(summary(run),
            "4 pictures: 2 renditions made, 0 videos made, 2 copies made, 0 up to date, 0 passed "
            "over, 2 failed");
  EXPECT_EQ(names_in(pics()), (Strings{"broken.png", "cut.heic", "shot.jpg", "shot.png", "thumbs",
                                       "whole.heic", "whole.jpg"}));
}

// The dry run lists the renditions it would make; --renditions chooses the
// types, and none makes no rendition.
TEST_F(Renditions, TheDryRunAndTheTypes) {
  red_picture(300, 200, false).pngsave(pics("a.png").c_str());
  red_picture(300, 200, false).webpsave(pics("a.webp").c_str());
  red_picture(300, 200, false).tiffsave(pics("b.tif").c_str());
  const RunResult dry = run_copies(pics(), {"--copy", "thumbs=h32", "--dry-run"});
  EXPECT_EQ(dry.status, 0) << dry.err;
  EXPECT_EQ(dry.err, "a.png: passed over: no rendition: a.webp makes a.jpg\n");
  EXPECT_EQ(summary(dry),
            "a.jpg: to make, 300x200 (missing)\n"
            "thumbs/a.jpg: to make, 48x32 (missing)\n"
            "b.jpg: to make, 300x200 (missing)\n"
            "thumbs/b.jpg: to make, 48x32 (missing)\n"
            "3 pictures: 2 renditions to make, 0 videos to make, 2 copies to make, 0 up to date, 1 "
            "passed over, 0 "
            "failed");
  EXPECT_EQ(names_in(pics()), (Strings{"a.png", "a.webp", "b.tif"}));

  const RunResult png_first = run_copies(pics(), {"--copy", "thumbs=h32", "--renditions", "png"});
  EXPECT_EQ(png_first.status, 0) << png_first.err;
  EXPECT_EQ(summary(png_first),
            "1 picture: 1 rendition made, 0 videos made, 1 copy made, 0 up to date, 0 passed over, "
            "0 failed");
  EXPECT_TRUE(decodes(pics("a.jpg")));
  EXPECT_FALSE(exists(pics("b.jpg")));

  const RunResult none = run_copies(pics(), {"--renditions", "none", "--copy", "thumbs=h32"});
  EXPECT_EQ(none.status, 0) << none.err;
  EXPECT_EQ(summary(none),
            "1 picture: 0 renditions made, 0 videos made, 0 copies made, 1 up to date, 0 passed "
            "over, 0 failed");
  // Still remembered as this program's once renditions are made again.
  const RunResult again = run_copies(pics(), {"--renditions", "png", "--copy", "thumbs=h32"});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(summary(again),
            "1 picture: 0 renditions made, 0 videos made, 0 copies made, 1 up to date, 0 passed "
            "over, 0 failed");
  const RunResult wrong = run_copies(pics(), {"--renditions", "bmp"});
  EXPECT_EQ(wrong.status, 2);
}

// One source of each kind, made as phones and programs write them: each
// becomes its rendition, a JPEG picture of its pixels in sRGB (a GIF of
// its frames for an animation), with its copy.
TEST_F(Renditions, EachKindOfSource) {
  const Rgb red{230, 20, 20}, green{20, 200, 20}, blue{20, 20, 220};
  const struct {
    const char* source;
    std::function<void(const std::string& path)> make;
    const char* rendition;
    const char* loader;
    std::vector<Rgb> frames;  // the colour of each frame
  } cases[] = {
      {"avif.avif",
       [&](const std::string& path) { heifsave(plain_png(path, 64, 48, red), path, "av1"); },
       "avif.jpg",
       "jpegload",
       {red}},
      {"lossless.webp",
       [&](const std::string& path) {
         plain(64, 48, green).webpsave(path.c_str(), VImage::option()->set("lossless", true));
       },
       "lossless.jpg",
       "jpegload",
       {green}},
      {"moving.webp",
       [&](const std::string& path) {
         make_animation(path + ".gif", 64, 48, {red, green, blue}, {100, 200, 300});
         VImage::new_from_file((path + ".gif").c_str(), VImage::option()->set("n", -1))
             .webpsave(path.c_str(), VImage::option()->set("lossless", true));
         std::filesystem::remove(path + ".gif");
       },
       "moving.gif",
       "gifload",
       {red, green, blue}},
      // By ffmpeg's APNG encoder, as screen recorders write: 3 frames of
      // 200 ms, the left quarter of each transparent.
      {"screen.png",
       [&](const std::string& path) {
         shell(
             "ffmpeg -hide_banner -v error -y -f lavfi -i \"color=c=black:s=64x48:r=5:d=0.6,"
             "format=rgba,geq=r='if(eq(N,0),230,20)':g='if(eq(N,1),200,20)':"
             "b='if(eq(N,2),220,20)':a='if(lt(X,16),0,255)'\" -f apng -plays 0 '" +
             path + "'");
       },
       "screen.gif",
       "gifload",
       {red, green, blue}},
      // 16 bits a band, as scanners write.
      {"deep.tif",
       [&](const std::string& path) {
         const VImage deep =
             (plain(64, 48, blue).cast(VIPS_FORMAT_USHORT) * 257)
                 .cast(VIPS_FORMAT_USHORT)
                 .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_RGB16));
         deep.tiffsave(path.c_str());
       },
       "deep.jpg",
       "jpegload",
       {blue}},
      // Display P3, as iPhones write: other numbers for the same red.
      {"p3.heic",
       [&](const std::string& path) {
         const std::string png = plain_png(path, 64, 48, red);
         VImage::new_from_file(png.c_str())
             .icc_transform("p3", VImage::option()->set("input_profile", "srgb"))
             .pngsave((path + ".p3.png").c_str());
         std::filesystem::remove(png);
         heifsave(path + ".p3.png", path, "hevc");
       },
       "p3.jpg",
       "jpegload",
       {red}},
      // Several images, the primary first.
      {"burst.heic",
       [&](const std::string& path) {
         make_animation(path + ".gif", 64, 48, {green, blue}, {100, 100});
         VImage::new_from_file((path + ".gif").c_str(), VImage::option()->set("n", -1))
             .tiffsave((path + ".tif").c_str());
         std::filesystem::remove(path + ".gif");
         shell("vips heifsave '" + path + ".tif[n=-1]' '" + path + "' --compression hevc && rm '" +
               path + ".tif'");
       },
       "burst.jpg",
       "jpegload",
       {green}},
  };
  for (const auto& c : cases) c.make(pics(c.source));
  // The sources are what they are meant to be.
  EXPECT_TRUE(read_picture(pics("p3.heic")).icc);
  EXPECT_FALSE(near(colour_at(pics("p3.heic"), 32, 24), red, 12))
      << text(colour_at(pics("p3.heic"), 32, 24));
  EXPECT_EQ(read_picture(pics("burst.heic")).pages, 2);
  EXPECT_EQ(read_picture(pics("moving.webp")).pages, 3);
  EXPECT_TRUE(read_file(pics("screen.png")).find("acTL") != std::string::npos);
  EXPECT_EQ(VImage::new_from_file(pics("deep.tif").c_str()).format(), VIPS_FORMAT_USHORT);

  const RunResult run = run_copies(pics(), {"--copy", "thumbs=h24"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(summary(run),
            "7 pictures: 7 renditions made, 0 videos made, 7 copies made, 0 up to date, 0 passed "
            "over, 0 failed");
  for (const auto& c : cases) {
    for (const std::string& made : {pics(c.rendition), pics("thumbs/") + c.rendition}) {
      const Picture picture = read_picture(made);
      const bool thumb = made.find("thumbs/") != std::string::npos;
      EXPECT_EQ(picture.loader, c.loader) << made;
      EXPECT_EQ(picture.width, thumb ? 32 : 64) << made;
      EXPECT_EQ(picture.height, thumb ? 24 : 48) << made;
      EXPECT_EQ(picture.pages, static_cast<int>(c.frames.size())) << made;
      EXPECT_FALSE(picture.icc || picture.exif || picture.xmp) << made;
      for (std::size_t page = 0; page < c.frames.size(); ++page) {
        const Rgb colour =
            colour_at(made, picture.width / 2, picture.height / 2, static_cast<int>(page));
        EXPECT_TRUE(near(colour, c.frames[page], 14))
            << made << " frame " << page << ": " << text(colour);
      }
    }
  }
  EXPECT_EQ(read_picture(pics("moving.gif")).delays, (std::vector<int>{100, 200, 300}));
  EXPECT_EQ(read_picture(pics("thumbs/moving.gif")).delays, (std::vector<int>{100, 200, 300}));
  // The animated PNG's frames keep their times, and are white where they
  // were transparent.
  for (const std::string& made : {pics("screen.gif"), pics("thumbs/screen.gif")}) {
    const Picture picture = read_picture(made);
    EXPECT_EQ(picture.delays, (std::vector<int>{200, 200, 200})) << made;
    for (int page = 0; page < 3; ++page) {
      const Rgb colour = colour_at(made, 3, picture.height / 2, page);
      EXPECT_TRUE(near(colour, {255, 255, 255}, 6))
          << made << " frame " << page << ": " << text(colour);
    }
  }

  // Nothing to do the second time; the animation's rendition is its own.
  const Stamp screen = stamp(pics("screen.gif")), screen_thumb = stamp(pics("thumbs/screen.gif"));
  const RunResult second = run_copies(pics(), {"--copy", "thumbs=h24"});
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(summary(second),
            "7 pictures: 0 renditions made, 0 videos made, 0 copies made, 7 up to date, 0 passed "
            "over, 0 failed");
  EXPECT_TRUE(stamp(pics("screen.gif")) == screen);
  EXPECT_TRUE(stamp(pics("thumbs/screen.gif")) == screen_thumb);

  // A copy of the animated PNG's GIF deleted: made again of that GIF.
  ASSERT_EQ(std::remove(pics("thumbs/screen.gif").c_str()), 0);
  const RunResult third = run_copies(pics(), {"--copy", "thumbs=h24"});
  EXPECT_EQ(third.status, 0) << third.err;
  EXPECT_EQ(summary(third),
            "7 pictures: 0 renditions made, 0 videos made, 1 copy made, 6 up to date, 0 passed "
            "over, 0 failed");
  EXPECT_TRUE(stamp(pics("screen.gif")) == screen);
  EXPECT_EQ(read_picture(pics("thumbs/screen.gif")).delays, (std::vector<int>{200, 200, 200}));
}

}  // namespace
}  // namespace ombrelta::copies::e2e
