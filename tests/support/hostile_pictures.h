#pragma once

#include <string>

namespace ombrelta::testing {

// A GIF of `frames` frames, its logical screen and each frame claiming
// `width` x `height` pixels, each frame a few bytes of one colour: 35 bytes
// for one frame.
std::string gif_claiming(int width, int height, int frames);

// The JPEG `jpeg` with its frame header changed to claim `width` x `height`
// pixels; its data stays that of the real picture.
std::string jpeg_claiming(std::string jpeg, int width, int height);

}  // namespace ombrelta::testing
