// What a picture's first bytes claim: its format from its signature, then
// what the reader of that format finds.
#include "budget/picture_header.h"

#include <cstring>

#include "budget/claim_formats.h"

namespace ombrelta::copymaker {

namespace {

using Format = PictureClaim::Format;

// The brands of an ISO base media file (ftyp: a major brand, a version,
// compatible brands) that name an AVIF or a HEIF still picture.
Format heif_format(const std::uint8_t* ftyp, std::size_t size) {
  Format format = Format::kUnknown;
  for (std::size_t at = 8; at + 4 <= size; at += 4) {
    if (at == 12) continue;  // the minor version
    const char* brand = reinterpret_cast<const char*>(ftyp + at);
    if (std::memcmp(brand, "avif", 4) == 0 || std::memcmp(brand, "avis", 4) == 0) {
      return Format::kAvif;
    }
    for (const char* heif : {"heic", "heix", "heim", "heis", "hevc", "hevx", "mif1", "msf1"}) {
      if (std::memcmp(brand, heif, 4) == 0) format = Format::kHeif;
    }
  }
  return format;
}

// The format a picture's first bytes name.
Format format_of(const std::uint8_t* start, std::size_t size) {
  const auto starts = [&](const char* signature, std::size_t length, std::size_t at = 0) {
    return size >= at + length && std::memcmp(start + at, signature, length) == 0;
  };
  if (starts("\xFF\xD8", 2)) return Format::kJpeg;
  // The GIF decoder takes any version after the signature.
  if (starts("GIF", 3) && size >= 6) return Format::kGif;
  if (starts("\x89PNG\r\n\x1A\n", 8)) return Format::kPng;
  if (starts("RIFF", 4) && starts("WEBP", 4, 8)) return Format::kWebp;
  if (starts("II*\0", 4) || starts("MM\0*", 4) || starts("II+\0", 4) || starts("MM\0+", 4)) {
    return Format::kTiff;
  }
  if (starts("ftyp", 4, 4)) {
    const std::size_t box = std::min<std::size_t>(size, big32(start));
    return heif_format(start, box);
  }
  return Format::kUnknown;
}

}  // namespace

PictureClaim read_picture_claim(const ReadAt& read, std::uint64_t budget) {
  PictureClaim claim;
  ClaimBytes bytes(read, budget);
  // The signature, and the brands of a HEIF's first box.
  std::uint8_t start[64] = {};
  std::size_t size = sizeof start;
  if (!bytes.read(0, start, size)) {
    if (bytes.spent()) {
      claim.stopped_early = true;
      return claim;
    }
    const std::span<const std::uint8_t> file = bytes.from(0);  // all of a short file
    size = file.size();
    if (size != 0) std::memcpy(start, file.data(), size);
  }
  claim.format = format_of(start, size);
  switch (claim.format) {
    case Format::kJpeg:
      claim.frames = 1;
      read_jpeg_claim(bytes, claim);
      break;
    case Format::kGif: read_gif_claim(bytes, claim); break;
    case Format::kPng: read_png_claim(bytes, claim); break;
    case Format::kWebp: read_webp_claim(bytes, claim); break;
    case Format::kTiff: read_tiff_claim(bytes, claim); break;
    case Format::kHeif:
    case Format::kAvif: read_heif_claim(bytes, claim); break;
    case Format::kUnknown: break;
  }
  claim.stopped_early = claim.stopped_early || bytes.spent();
  if (claim.stopped_early) claim.cut = false;
  return claim;
}

}  // namespace ombrelta::copymaker
