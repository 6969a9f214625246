/*
 * Builds hostile pictures for tests by editing real ones or writing small GIFs. Each format has
 * one function that edits its size fields in place: png_claiming, webp_claiming, heif_claiming and
 * jpeg_claiming. gif_claiming writes a whole GIF, and gif_padded builds on it to hide large frames
 * behind a comment. jpeg_of_scans repeats a progressive JPEG's last scan. Every function except
 * gif_claiming and gif_padded throws std::runtime_error when the input lacks the structure it
 * edits.
 */
#include "support/hostile_pictures.h"

#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace ombrelta::testing {

namespace {

// Writes the low 16 bits least significant byte first, as GIF stores its sizes.
void add_le16(std::string& bytes, int value) {
  bytes += static_cast<char>(value & 0xFF);
  bytes += static_cast<char>((value >> 8) & 0xFF);
}

// Overwrites four bytes in place, most significant first; the caller must make sure bytes at to
// at+3 exist.
void put_be32(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (24 - 8 * i)) & 0xFF);
}

// Appends the low `size` bytes, least significant first: value 99 with size 3 appends 0x63, 0x00,
// 0x00.
void add_le(std::string& bytes, std::uint32_t value, int size) {
  for (int i = 0; i < size; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Bitwise CRC-32, the checksum a PNG chunk carries over its type and data.
std::uint32_t crc32(std::string_view bytes) {
  std::uint32_t crc = 0xFFFFFFFF;
  for (const char byte : bytes) {
    crc ^= static_cast<std::uint8_t>(byte);
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
  }
  return crc ^ 0xFFFFFFFF;
}

}  // namespace

std::string png_claiming(std::string png, std::uint32_t width, std::uint32_t height) {
  // The signature, then IHDR: its length, type, width and height, the rest, CRC.
  if (png.size() < 33 || png.compare(12, 4, "IHDR") != 0) throw std::runtime_error("not a PNG");
  put_be32(png, 16, width);
  put_be32(png, 20, height);
  put_be32(png, 29, crc32(std::string_view(png).substr(12, 17)));
  return png;
}

std::string webp_claiming(std::string webp, std::uint32_t width, std::uint32_t height) {
  if (webp.size() < 20 || webp.compare(8, 4, "WEBP") != 0) throw std::runtime_error("not a WebP");
  // Everything after "RIFF", the size and "WEBP", that is the picture's own chunks.
  const std::string chunks = webp.substr(12);
  std::string claiming = "RIFF";
  // The RIFF size counts from "WEBP": 4 for that tag, 18 for the VP8X chunk (8 bytes of type and
  // length, 10 of payload), then the old chunks.
  add_le(claiming, static_cast<std::uint32_t>(4 + 18 + chunks.size()), 4);
  claiming += "WEBPVP8X";
  add_le(claiming, 10, 4);
  add_le(claiming, 0, 4);  // no flags
  // VP8X stores the canvas minus one in 24 bits, so width 4000 is written as 3999.
  add_le(claiming, width - 1, 3);
  add_le(claiming, height - 1, 3);
  return claiming + chunks;
}

std::string heif_claiming(std::string heif, std::uint32_t width, std::uint32_t height) {
  // Each ispe box: its size, its type, version and flags, width, height.
  std::size_t found = 0;
  // The four letters are searched for in the raw bytes, so each occurrence is patched; the next
  // search starts past the current match.
  for (std::size_t at = heif.find("ispe"); at != std::string::npos;
       at = heif.find("ispe", at + 4)) {
    // Width goes 8 bytes past the type, after the 4 bytes of version and flags, and height 4 bytes
    // later; a match too near the end to hold both ends the search.
    if (at + 16 > heif.size()) break;
    put_be32(heif, at + 8, width);
    put_be32(heif, at + 12, height);
    ++found;
  }
  if (found == 0) throw std::runtime_error("not a HEIF");
  return heif;
}

// Frames of 0 give only the header, the screen, the colours and the trailer, which gif_padded
// relies on.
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
  // The trailer byte ends the file.
  gif += '\x3B';
  return gif;
}

std::string gif_padded(std::size_t padding, int width, int height, int frames) {
  // A 100 x 100 screen with no frames: 19 bytes of header, screen and colours, then the trailer
  // that pop_back removes.
  std::string gif = gif_claiming(100, 100, 0);
  gif.pop_back();  // the trailer
  gif.reserve(padding + 64 + 30 * static_cast<std::size_t>(frames));
  // A comment extension starts here; its data follows as length-prefixed sub-blocks.
  gif += "\x21\xFE";
  // Each sub-block holds a length byte of 255 and 255 bytes, 256 bytes in all, so padding rounds
  // up to a multiple of 256: padding 1000 gives 4 blocks and 1024 bytes, and padding 0 gives none.
  for (std::size_t i = 0; i < padding; i += 256) gif += '\xFF' + std::string(255, 'c');
  // The zero-length sub-block ends the comment.
  gif += '\0';
  const std::string framed = gif_claiming(width, height, frames);
  // Both GIFs begin with the same 19 bytes of header, screen and colours, so the frames are joined
  // after the 100 x 100 screen.
  return gif + framed.substr(19);  // its frames and trailer, after the screen and colours
}

std::string jpeg_of_scans(const std::string& jpeg, int scans) {
  // Scans start at SOS; the entropy-coded data after one holds no other
  // 0xFF than stuffed ones and restart markers.
  std::vector<std::size_t> starts;
  // Records the position of each start-of-scan marker, in file order.
  for (std::size_t at = jpeg.find("\xFF\xDA"); at != std::string::npos;
       at = jpeg.find("\xFF\xDA", at + 2)) {
    starts.push_back(at);
  }
  const std::size_t end = jpeg.rfind("\xFF\xD9");
  // Asking for fewer scans than the file has throws; asking for exactly as many returns the
  // picture unchanged.
  if (starts.empty() || end == std::string::npos || static_cast<int>(starts.size()) > scans) {
    throw std::runtime_error("not a JPEG of fewer scans");
  }
  // The last scan runs from its marker up to the end-of-image marker, so each copy brings its own
  // scan header.
  const std::string last = jpeg.substr(starts.back(), end - starts.back());
  std::string bombed = jpeg.substr(0, end);
  // With 3 scans and `scans` 10, 7 copies of the last scan are appended.
  for (int i = static_cast<int>(starts.size()); i < scans; ++i) bombed += last;
  return bombed + jpeg.substr(end);
}

std::string jpeg_claiming(std::string jpeg, int width, int height) {
  // Starts after the two-byte start-of-image marker.
  std::size_t at = 2;
  // Walks the marker segments before the picture data; the bound keeps bytes at+5 to at+8 inside
  // the string.
  while (at + 9 < jpeg.size() && static_cast<unsigned char>(jpeg[at]) == 0xFF) {
    const auto marker = static_cast<unsigned char>(jpeg[at + 1]);
    // In these frame headers the two-byte length and the one-byte precision come first, then
    // height and width, each big-endian.
    if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
      jpeg[at + 5] = static_cast<char>(height >> 8);
      jpeg[at + 6] = static_cast<char>(height & 0xFF);
      jpeg[at + 7] = static_cast<char>(width >> 8);
      jpeg[at + 8] = static_cast<char>(width & 0xFF);
      return jpeg;
    }
    // Steps over the marker and its segment, whose big-endian length counts its own two bytes but
    // not the marker. A byte other than 0xFF at the next step ends the walk and leads to the
    // throw.
    at += 2 + ((static_cast<unsigned char>(jpeg[at + 2]) << 8) |
               static_cast<unsigned char>(jpeg[at + 3]));
  }
  throw std::runtime_error("no frame header in the JPEG");
}

}  // namespace ombrelta::testing
