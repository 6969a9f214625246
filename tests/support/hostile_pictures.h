#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ombrelta::testing {

// A GIF of `frames` frames, its logical screen and each frame claiming
// `width` x `height` pixels, each frame a few bytes of one colour: 35 bytes
// for one frame.
std::string gif_claiming(int width, int height, int frames);

// A GIF whose logical screen claims 100 x 100 pixels, then a comment of
// about `padding` bytes, then `frames` frames of `width` x `height` as
// gif_claiming() makes them: a reader that stops before the frames takes
// it for small.
std::string gif_padded(std::size_t padding, int width, int height, int frames);

// The progressive JPEG `jpeg` with its last scan repeated until it has
// `scans` scans in all: each is drawn again over the whole picture.
std::string jpeg_of_scans(const std::string& jpeg, int scans);

// The JPEG `jpeg` with its frame header changed to claim `width` x `height`
// pixels; its data stays that of the real picture.
std::string jpeg_claiming(std::string jpeg, int width, int height);

// The real picture `png`, `webp` or `heif` with its header changed to claim
// `width` x `height` pixels, its data left as it is: a PNG's IHDR (its CRC
// made again), a WebP's canvas in a VP8X chunk put first, each `ispe`
// property of a HEIF or AVIF.
std::string png_claiming(std::string png, std::uint32_t width, std::uint32_t height);
std::string webp_claiming(std::string webp, std::uint32_t width, std::uint32_t height);
std::string heif_claiming(std::string heif, std::uint32_t width, std::uint32_t height);

}  // namespace ombrelta::testing
