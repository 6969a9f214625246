#pragma once

#include "budget/claim_bytes.h"
#include "budget/picture_header.h"

namespace ombrelta::copymaker {

// The readers of each format, from the bytes after the signature that
// read_picture_claim() recognised. Each stops at the first read that fails:
// the file ended there (a reader that knows the picture is not whole sets
// `cut`), or the budget was spent (bytes.spent()).

// JPEG: the segments after SOI up to the first frame header (SOF0 to SOF15
// but DHT, JPG and DAC), then the scans up to EOI, through the entropy-coded
// data as a decoder does.
void read_jpeg_claim(ClaimBytes& bytes, PictureClaim& claim);

// GIF: the logical screen, grown to hold every image descriptor, and one
// frame for each of those, up to the trailer.
void read_gif_claim(ClaimBytes& bytes, PictureClaim& claim);

// PNG: IHDR, then the chunks up to the first IDAT, for an APNG's acTL.
void read_png_claim(ClaimBytes& bytes, PictureClaim& claim);

// WebP: the chunks of the RIFF file: a VP8X canvas, the size of a VP8 or
// VP8L image, each ANMF frame (which grows the canvas to hold it).
void read_webp_claim(ClaimBytes& bytes, PictureClaim& claim);

// TIFF and BigTIFF, either byte order: each IFD of the chain from the
// header, a page, taken at its ImageWidth and ImageLength.
void read_tiff_claim(ClaimBytes& bytes, PictureClaim& claim);

// HEIF and AVIF: the primary item (pitm) of the meta box, its ispe through
// ipma, and for a grid, the size of the grid it describes.
void read_heif_claim(ClaimBytes& bytes, PictureClaim& claim);

}  // namespace ombrelta::copymaker
