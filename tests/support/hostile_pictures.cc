#include "support/hostile_pictures.h"

#include <stdexcept>

namespace ombrelta::testing {

namespace {

void add_le16(std::string& bytes, int value) {
  bytes += static_cast<char>(value & 0xFF);
  bytes += static_cast<char>((value >> 8) & 0xFF);
}

}  // namespace

std::string gif_claiming(int width, int height, int frames) {
  std::string gif = "GIF89a";
  add_le16(gif, width);
  add_le16(gif, height);
  gif += std::string("\x80\x00\x00", 3);              // two colours, no aspect
  gif += std::string("\x00\x00\x00\xFF\xFF\xFF", 6);  // black and white
  for (int i = 0; i < frames; ++i) {
    gif += std::string("\x2C\x00\x00\x00\x00", 5);  // at 0, 0
    add_le16(gif, width);
    add_le16(gif, height);
    gif += '\x00';
    // Codes of 3 bits: clear, colour 0, end.
    gif += std::string("\x02\x02\x44\x01\x00", 5);
  }
  gif += '\x3B';
  return gif;
}

std::string jpeg_claiming(std::string jpeg, int width, int height) {
  std::size_t at = 2;
  while (at + 9 < jpeg.size() && static_cast<unsigned char>(jpeg[at]) == 0xFF) {
    const auto marker = static_cast<unsigned char>(jpeg[at + 1]);
    if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
      jpeg[at + 5] = static_cast<char>(height >> 8);
      jpeg[at + 6] = static_cast<char>(height & 0xFF);
      jpeg[at + 7] = static_cast<char>(width >> 8);
      jpeg[at + 8] = static_cast<char>(width & 0xFF);
      return jpeg;
    }
    at += 2 + ((static_cast<unsigned char>(jpeg[at + 2]) << 8) |
               static_cast<unsigned char>(jpeg[at + 3]));
  }
  throw std::runtime_error("no frame header in the JPEG");
}

}  // namespace ombrelta::testing
