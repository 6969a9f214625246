#pragma once

#include <string_view>

#include "videos/video_facts.h"

namespace ombrelta::videos {

// Reads what ffprobe printed (-print_format json -show_streams -show_format):
// the first picture stream that is not a cover picture, the first sound
// stream, the length, the rotation (display matrix, else the "rotate" tag),
// the colours and any location tag. Every value is checked for its type:
// what a hostile file makes ffprobe print cannot make this fail.
ProbeReading read_probe(std::string_view json);

}  // namespace ombrelta::videos
