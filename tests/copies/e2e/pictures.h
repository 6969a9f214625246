#pragma once

#include <string>
#include <vector>

namespace ombrelta::copies::e2e {

struct Rgb {
  int r = 0, g = 0, b = 0;
};

// True when every channel is within `tolerance` of the other's.
bool near(Rgb a, Rgb b, int tolerance);
std::string text(Rgb colour);

// What libvips reads of a picture (page 0 of an animation).
struct Picture {
  int width = 0;
  int height = 0;  // of one frame
  int bands = 0;
  int pages = 1;
  int orientation = 1;  // 1 when not given
  bool exif = false, xmp = false, iptc = false, icc = false;
  std::vector<int> delays;  // of an animation, in ms
  std::string loader;
};
Picture read_picture(const std::string& path);

// The mean colour of the 5x5 pixels around (x, y) of frame `page`.
Rgb colour_at(const std::string& path, int x, int y, int page = 0);

// True when libvips decodes every pixel of the file without an error.
bool decodes(const std::string& path);

// A JPEG of `width` x `height` with a smooth pattern (and some detail, so
// that decoding takes a little while).
void make_jpeg(const std::string& path, int width, int height, int quality = 90);

// A progressive JPEG of `width` x `height` pixels of one grey: small on
// disk however large.
void make_flat_progressive_jpeg(const std::string& path, int width, int height);

// An animated GIF of frames of one colour each, shown `delay_ms` each.
void make_animation(const std::string& path, int width, int height, const std::vector<Rgb>& frames,
                    const std::vector<int>& delays_ms);

}  // namespace ombrelta::copies::e2e
