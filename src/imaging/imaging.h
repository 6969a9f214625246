#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "imaging/decode_cost.h"
#include "rules/header_facts.h"

namespace ombrelta::copymaker {

// How copies are encoded.
struct Encoding {
  int quality = 85;            // JPEG quality
  bool keep_metadata = false;  // keep EXIF, XMP and IPTC; else strip all
  // A rendition's source (an animated WebP) becomes an animated GIF of all
  // its frames, and its copies with it, instead of a JPEG picture.
  bool animation = false;
};

// One copy to make: its upright size, and the file it is written to, open
// for writing and empty. The file is the caller's: it names, dates and
// closes it.
struct CopyTarget {
  Dimensions size;
  int fd = -1;
};

// What became of one copy.
struct CopyResult {
  // kNotMade: the decode failed, or the stop came, before it was made.
  enum class State { kNotMade, kWritten, kFailed };
  State state = State::kNotMade;
  std::string why;  // kFailed: "cannot be written: No space left on device"
};

// What became of the copies of one decode.
struct MadeCopies {
  std::string error;               // why the picture cannot be decoded; empty when it was
  std::vector<CopyResult> copies;  // one per target, in the order given
};

// The image library's part: reading headers, decoding and encoding. It
// reads JPEG and GIF only, from descriptors the caller opened, and writes
// only to descriptors the caller opened.
class Imaging {
 public:
  virtual ~Imaging() = default;

  // The format and upright dimensions of the picture open as `fd`, from its
  // header alone.
  virtual HeaderResult read_header(int fd) = 0;

  // The most memory that make_copies() takes for a picture of `shape` and
  // copies of `sizes` (see decode_cost.h).
  virtual std::uint64_t decode_cost(const DecodeShape& shape,
                                    const std::vector<Dimensions>& sizes) const = 0;

  // Decodes the picture open as `fd` once and makes a copy for each target
  // (upright, each smaller than the picture) from that one decode, in the
  // picture's format: rotated upright by its EXIF orientation, in sRGB, its
  // metadata stripped unless kept. Each copy is written to its target's
  // file as soon as it is encoded, in most_pixels_first() order; no copy is
  // begun once `stop` is requested.
  virtual MadeCopies make_copies(int fd, const HeaderFacts& facts,
                                 const std::vector<CopyTarget>& targets, const Encoding& encoding,
                                 std::stop_token stop) = 0;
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
