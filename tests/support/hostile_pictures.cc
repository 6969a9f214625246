#include "support/hostile_pictures.h"

#include <stdexcept>
#include <vector>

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

std::string gif_padded(std::size_t padding, int width, int height, int frames) {
  std::string gif = gif_claiming(100, 100, 0);
  gif.pop_back();  // the trailer
  gif.reserve(padding + 64 + 30 * static_cast<std::size_t>(frames));
  gif += "\x21\xFE";
  for (std::size_t i = 0; i < padding; i += 256) gif += '\xFF' + std::string(255, 'c');
  gif += '\0';
  const std::string framed = gif_claiming(width, height, frames);
  return gif + framed.substr(19);  // its frames and trailer, after the screen and colours
}

std::string jpeg_of_scans(const std::string& jpeg, int scans) {
  // Scans start at SOS; the entropy-coded data after one holds no other
  // 0xFF than stuffed ones and restart markers.
  std::vector<std::size_t> starts;
  for (std::size_t at = jpeg.find("\xFF\xDA"); at != std::string::npos;
       at = jpeg.find("\xFF\xDA", at + 2)) {
    starts.push_back(at);
  }
  const std::size_t end = jpeg.rfind("\xFF\xD9");
  if (starts.empty() || end == std::string::npos || static_cast<int>(starts.size()) > scans) {
    throw std::runtime_error("not a JPEG of fewer scans");
  }
  const std::string last = jpeg.substr(starts.back(), end - starts.back());
  std::string bombed = jpeg.substr(0, end);
  for (int i = static_cast<int>(starts.size()); i < scans; ++i) bombed += last;
  return bombed + jpeg.substr(end);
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
