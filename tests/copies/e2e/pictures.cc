/*
 * Helpers that make source pictures with libvips and read back what a copy holds. The makers write
 * JPEGs, a flat progressive JPEG and animated GIFs. The readers report a file's size, pages,
 * orientation, metadata blocks and loader (`read_picture`), a small averaged colour (`colour_at`),
 * and whether every pixel decodes without a warning (`decodes`). The readers open the file afresh
 * on each call and keep no state between calls.
 */
#include "e2e/pictures.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vips/vips8>

namespace ombrelta::copies::e2e {

using vips::VImage;

// Each channel is compared on its own, so {40,180,60} is near {45,175,60} at tolerance 6, but not
// at tolerance 4.
bool near(Rgb a, Rgb b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}

std::string text(Rgb colour) {
  return std::to_string(colour.r) + "," + std::to_string(colour.g) + "," + std::to_string(colour.b);
}

Picture read_picture(const std::string& path) {
  const VImage image = VImage::new_from_file(path.c_str());
  Picture picture;
  picture.width = image.width();
  // The height is `page-height` when the loader sets it, so an animation gives the height of one
  // frame.
  picture.height = image.get_typeof("page-height") ? image.get_int("page-height") : image.height();
  picture.bands = image.bands();
  picture.pages = image.get_typeof("n-pages") ? image.get_int("n-pages") : 1;
  picture.orientation = image.get_typeof("orientation") ? image.get_int("orientation") : 1;
  // `get_typeof` returns 0 for a field the file lacks, so each flag records only whether the block
  // is present.
  picture.exif = image.get_typeof("exif-data") != 0;
  picture.xmp = image.get_typeof("xmp-data") != 0;
  picture.iptc = image.get_typeof("iptc-data") != 0;
  picture.icc = image.get_typeof("icc-profile-data") != 0;
  // `delays` stays empty for pictures without a `delay` field.
  if (image.get_typeof("delay")) picture.delays = image.get_array_int("delay");
  picture.loader = image.get_string("vips-loader");
  return picture;
}

Rgb colour_at(const std::string& path, int x, int y, int page) {
  // Only animations have pages to choose from.
  const VImage image =
      page == 0 ? VImage::new_from_file(path.c_str())
                : VImage::new_from_file(path.c_str(), VImage::option()->set("page", page));
  // The 5x5 area starts two pixels up and left of (x, y), so (x, y) must lie at least two pixels
  // inside every edge, or `extract_area` throws.
  const VImage area = image.extract_area(x - 2, y - 2, 5, 5);
  int channel[3];
  for (int band = 0; band < 3; ++band) {
    // A one-band picture repeats band 0 for all three channels, and a fourth (alpha) band is
    // ignored. Adding 0.5 before truncating rounds the mean to the nearest integer.
    channel[band] =
        static_cast<int>(area.extract_band(std::min(band, area.bands() - 1)).avg() + 0.5);
  }
  return Rgb{channel[0], channel[1], channel[2]};
}

bool decodes(const std::string& path) {
  try {
    // Failing on warnings turns a truncated or damaged file into a `VError`. Without that option,
    // libjpeg only warns and fills the missing rows.
    const VImage image =
        VImage::new_from_file(path.c_str(), VImage::option()
                                                ->set("fail_on", VIPS_FAIL_ON_WARNING)
                                                ->set("access", VIPS_ACCESS_SEQUENTIAL));
    // `avg` reads every pixel, which forces the whole decode. Opening the file alone would read
    // only its header.
    image.avg();
    return true;
  } catch (const vips::VError&) {
    return false;
  }
}

namespace {

void make_folder_of(const std::string& path) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
}

}  // namespace

void make_jpeg(const std::string& path, int width, int height, int quality) {
  make_folder_of(path);
  const VImage x = VImage::xyz(width, height);
  const VImage r = (x.extract_band(0) * (255.0 / width)).cast(VIPS_FORMAT_UCHAR);
  const VImage g = (x.extract_band(1) * (255.0 / height)).cast(VIPS_FORMAT_UCHAR);
  // Blue is a sawtooth of (x + y) mod 64, times 4, so it ranges over 0..252 and repeats every 64
  // pixels along each axis.
  const VImage b = ((x.extract_band(0) + x.extract_band(1)) % 64 * 4).cast(VIPS_FORMAT_UCHAR);
  // The Gaussian noise adds detail, so the JPEG is not trivially smooth to compress and decode.
  const VImage noise = VImage::gaussnoise(width, height, VImage::option()->set("sigma", 12.0));
  const VImage picture = VImage::bandjoin({r, g, b}) + noise;
  picture.cast(VIPS_FORMAT_UCHAR)
      .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB))
      .jpegsave(path.c_str(), VImage::option()->set("Q", quality)->set("strip", true));
}

// This function makes no folder, so the folder in `path` must already exist.
void make_flat_progressive_jpeg(const std::string& path, int width, int height) {
  (VImage::black(width, height) + 128)
      .cast(VIPS_FORMAT_UCHAR)
      .jpegsave(path.c_str(), VImage::option()->set("interlace", true)->set("strip", true));
}

void make_animation(const std::string& path, int width, int height, const std::vector<Rgb>& frames,
                    const std::vector<int>& delays_ms) {
  make_folder_of(path);
  std::vector<VImage> images;
  for (const Rgb colour : frames) {
    const VImage black = VImage::black(width, height, VImage::option()->set("bands", 3));
    images.push_back(
        (black + std::vector<double>{double(colour.r), double(colour.g), double(colour.b)})
            .cast(VIPS_FORMAT_UCHAR));
  }
  // The frames are stacked top to bottom in one strip. For example, 3 frames of 60x40 make a
  // 60x120 strip. `copy` gives an image whose metadata can be set without touching the joined one.
  VImage strip = VImage::arrayjoin(images, VImage::option()->set("across", 1)).copy();
  // `page-height` tells `gifsave` where each frame ends. `delays_ms` should hold one delay per
  // frame. A loop value of 0 makes the GIF loop forever.
  strip.set("page-height", height);
  strip.set("delay", delays_ms);
  strip.set("loop", 0);
  strip.gifsave(path.c_str());
}

}  // namespace ombrelta::copies::e2e
