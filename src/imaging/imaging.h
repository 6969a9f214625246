#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/header_facts.h"

namespace ombrelta::copymaker {

// How copies are encoded.
struct Encoding {
  int quality = 85;            // JPEG quality
  bool keep_metadata = false;  // keep EXIF, XMP and IPTC; else strip all
};

// Hands over the encoded copy `index` of a make_copies() call; returns
// false to stop making the others.
using DeliverCopy = std::function<bool(std::size_t index, std::string_view bytes)>;

// The image library's part: reading headers, decoding and encoding. It
// reads JPEG and GIF only.
class Imaging {
 public:
  virtual ~Imaging() = default;

  // The format and upright dimensions of the picture open as `fd`, from its
  // header alone.
  virtual HeaderResult read_header(int fd) = 0;

  // Decodes the picture open as `fd` once and makes a copy of each size in
  // `sizes` (upright, each smaller than the picture) from that one decode, in
  // the picture's format: rotated upright by its EXIF orientation, in sRGB,
  // its metadata stripped unless kept. Each copy goes to `deliver` as soon
  // as it is encoded. Returns why the picture cannot be decoded, or an empty
  // text.
  virtual std::string make_copies(int fd, const HeaderFacts& facts,
                                  const std::vector<Dimensions>& sizes, const Encoding& encoding,
                                  const DeliverCopy& deliver) = 0;
};

// Gives the Imaging of a run, made when it is first needed: a run with
// nothing to decode never loads the image library.
class ImagingSource {
 public:
  virtual ~ImagingSource() = default;
  // Null, with the reason in `error`, when the image library cannot be had.
  virtual Imaging* get(std::string& error) = 0;
};

// The names of the functions the imaging module exports: the first returns
// the module's Imaging, made once, or null with why the image library
// cannot start in `*error`; the second ends the image library (its threads
// and caches) once no Imaging call is running or will be made.
inline constexpr const char* kImagingEntry = "ombrelta_copymaker_imaging";
inline constexpr const char* kImagingEnd = "ombrelta_copymaker_imaging_end";
using ImagingEntry = Imaging* (*)(const char** error);
using ImagingEnd = void (*)();

}  // namespace ombrelta::copymaker
