// The imaging module: libvips behind the copy maker's Imaging interface.
// Built as a shared library of its own and loaded only when a run has a
// header to read or a picture to decode.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vips/vips8>

#include "imaging/decode_cost.h"
#include "imaging/imaging.h"
#include "platform/full_io_posix.h"

namespace ombrelta::copymaker {

namespace {

using vips::VError;
using vips::VImage;
using vips::VSource;

// A text of the library on one line.
std::string one_line(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  std::replace(text.begin(), text.end(), '\n', ';');
  return text;
}

// GLib would print its own and the library's warnings on standard error;
// what matters reaches the user as the reason a picture failed. Only a
// message that ends the process is said, on one line.
void say_if_fatal(GLogLevelFlags level, std::string_view message) {
  if ((level & (G_LOG_FLAG_FATAL | G_LOG_LEVEL_ERROR)) == 0) return;
  const std::string line = "image library: " + one_line(std::string(message)) + "\n";
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, line.data(), line.size());
}

void handle_message(const gchar*, GLogLevelFlags level, const gchar* message, gpointer) {
  say_if_fatal(level, message ? message : "");
}

GLogWriterOutput handle_structured(GLogLevelFlags level, const GLogField* fields, gsize n,
                                   gpointer) {
  for (gsize i = 0; i < n; ++i) {
    if (std::string_view(fields[i].key) != "MESSAGE" || fields[i].value == nullptr) continue;
    const auto* text = static_cast<const char*>(fields[i].value);
    say_if_fatal(level, fields[i].length < 0
                            ? std::string_view(text)
                            : std::string_view(text, static_cast<std::size_t>(fields[i].length)));
  }
  return G_LOG_WRITER_HANDLED;
}

// The library keeps its error texts in one buffer for the whole process,
// appended to until cleared, and a failure's text is all of it: the buffer
// is cleared once a picture's reason is taken, so that no reason carries an
// earlier picture's. (Cleared after every call instead, a picture done on
// one thread could clear another's text before it is taken.)
std::string reason(const VError& error) {
  std::string text = one_line(error.what());
  vips_error_clear();
  return text.empty() ? "cannot be decoded" : text;
}

// The picture open as `fd`, read from its start. The library reads a
// duplicate of `fd`, and reads on regardless when it cannot make one: then
// the reason is that no descriptor is left (dup fails only so).
VSource source_of(int fd) {
  lseek(fd, 0, SEEK_SET);
  VSource source = VSource::new_from_descriptor(fd);
  if (VIPS_CONNECTION(source.get_source())->descriptor < 0) {
    throw VError(std::string("cannot be read: ") + std::strerror(EMFILE));
  }
  return source;
}

// Only these loaders ever see a picture, whatever else the library reads:
// JPEG and GIF for copies, the others for renditions, each by its content.
std::optional<PictureFormat> format_of(const VSource& source) {
  const struct {
    const char* loader;
    PictureFormat format;
  } loaders[] = {
      {"jpegload_source", PictureFormat::kJpeg}, {"gifload_source", PictureFormat::kGif},
      {"heifload_source", PictureFormat::kHeif}, {"webpload_source", PictureFormat::kWebp},
      {"pngload_source", PictureFormat::kPng},   {"tiffload_source", PictureFormat::kTiff},
  };
  for (const auto& [loader, format] : loaders) {
    if (vips_foreign_is_a_source(loader, source.get_source())) return format;
  }
  return std::nullopt;
}

vips::VOption* load_options(VipsFailOn fail_on = VIPS_FAIL_ON_TRUNCATED) {
  return VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL)->set("fail_on", fail_on);
}

// A source of a rendition by its own loader: a HEIF's primary image, the
// first page or frame of the others.
VImage load_source(const VSource& source, PictureFormat format) {
  switch (format) {
    case PictureFormat::kHeif: return VImage::heifload_source(source, load_options());
    case PictureFormat::kWebp: return VImage::webpload_source(source, load_options());
    case PictureFormat::kPng: return VImage::pngload_source(source, load_options());
    case PictureFormat::kTiff: return VImage::tiffload_source(source, load_options());
    case PictureFormat::kJpeg:
    case PictureFormat::kGif: break;
  }
  throw VError("not a picture to render");
}

int orientation_of(const VImage& image) {
  return image.get_typeof(VIPS_META_ORIENTATION) ? image.get_int(VIPS_META_ORIENTATION) : 1;
}

// Orientations 5 to 8 turn the picture by a quarter: stored width is shown height.
bool turned(int orientation) { return orientation >= 5 && orientation <= 8; }

Dimensions stored(Dimensions upright, int orientation) {
  return turned(orientation) ? Dimensions{upright.height, upright.width} : upright;
}

// The largest JPEG shrink-on-load whose decoded picture is still at least
// as large as every copy, each turned as the picture is stored.
int shrink_for(const VImage& header, const std::vector<Dimensions>& sizes) {
  const Dimensions need = needed_as_stored(sizes, turned(orientation_of(header)));
  const auto side = [](int n) { return static_cast<std::uint64_t>(std::max(0, n)); };
  return jpeg_shrink(side(header.width()), side(header.height()), side(need.width),
                     side(need.height));
}

VImage jpeg_in_memory(int fd, int shrink, VipsFailOn fail_on) {
  return VImage::jpegload_source(source_of(fd), load_options(fail_on)->set("shrink", shrink))
      .copy_memory();
}

// libjpeg says that a picture's data ended before its rows did only in a
// warning ("Corrupt JPEG data: premature end of data segment" when it meets
// a marker, "Premature end of JPEG file"; the library's own "Premature end
// of input file"), and fills the rows left with blank blocks.
bool ended_early(const std::string& reason) {
  return reason.find("remature end of") != std::string::npos;
}

// The rows of `image` (one byte a band) before the blank ones that end it,
// all of the colour of its last pixel: the rows libjpeg had data for.
int rows_with_data(const VImage& image) {
  const auto* pixels = static_cast<const std::uint8_t*>(image.data());
  const std::size_t pixel = static_cast<std::size_t>(image.bands());
  const std::size_t row = pixel * static_cast<std::size_t>(image.width());
  const std::uint8_t* blank = pixels + row * static_cast<std::size_t>(image.height()) - pixel;
  for (int y = image.height() - 1; y >= 0; --y) {
    const std::uint8_t* at = pixels + row * static_cast<std::size_t>(y);
    for (std::size_t x = 0; x < row; x += pixel) {
      if (std::memcmp(at + x, blank, pixel) != 0) return y + 1;
    }
  }
  return 0;
}

// Why a JPEG whose data ended early is not copied: "cut short: its data
// ends at row 608 of 1200", found on a decode shrunk by 8 that lets the
// warning through, to the nearest 8 rows; the library's reason when the
// rows cannot be told.
std::string cut_short(int fd, int height, const std::string& reason) {
  try {
    const VImage decoded = jpeg_in_memory(fd, 8, VIPS_FAIL_ON_NONE);
    const int rows = std::min(height, rows_with_data(decoded) * 8);
    if (decoded.format() == VIPS_FORMAT_UCHAR && rows < height) {
      return "cut short: its data ends at row " + std::to_string(rows) + " of " +
             std::to_string(height);
    }
  } catch (const VError&) {
    vips_error_clear();
  }
  return "cut short: " + reason;
}

// The warnings of a decode that did not fail on them, taken from the
// library's error texts. The library fails a decode on a warning only when
// it goes on to its next strip of rows, so a warning met in the last strip
// is left there: a picture whose data ends within its last 8 rows, or
// within its last 64 when shrunk by 8 for a small copy. A worker decodes
// one picture at a time, so the texts are this picture's alone.
std::string warnings_left() {
  std::string text = one_line(vips_error_buffer());
  vips_error_clear();
  return text;
}

// The one decode of a JPEG: shrunk on load, into memory, then upright. It
// fails on any warning of libjpeg, which costs a normal picture nothing;
// a picture whose data ends before its rows fails (else the copies would
// end in grey without a word), and one whose warning is of no harm to its
// pixels (a few stray bytes) is decoded again as before.
VImage decode_jpeg(int fd, const std::vector<Dimensions>& sizes) {
  const VImage header = VImage::jpegload_source(source_of(fd), load_options());
  const int shrink = shrink_for(header, sizes);
  std::string why;
  vips_error_clear();
  try {
    const VImage decoded = jpeg_in_memory(fd, shrink, VIPS_FAIL_ON_WARNING);
    why = warnings_left();
    if (!ended_early(why)) return decoded.autorot();
  } catch (const VError& error) {
    why = reason(error);
  }
  if (ended_early(why)) throw VError(cut_short(fd, header.height(), why));
  const VImage decoded = jpeg_in_memory(fd, shrink, VIPS_FAIL_ON_TRUNCATED);
  why = warnings_left();
  if (ended_early(why)) throw VError(cut_short(fd, header.height(), why));
  return decoded.autorot();
}

// `image` with its own copy of its ICC profile, taken before anything is
// decoded: the HEIF loader's profile is the decoder's memory, freed once
// the decode is done, so that the profile read afterwards is whatever took
// its place (the transform then fails on a "corrupt profile" and leaves the
// colours as they were: Display P3 pixels taken for sRGB).
VImage with_own_profile(const VImage& image) {
  if (image.get_typeof(VIPS_META_ICC_NAME) == 0) return image;
  std::size_t length = 0;
  const void* data = image.get_blob(VIPS_META_ICC_NAME, &length);
  const std::string profile(static_cast<const char*>(data), length);
  VImage own = image.copy();
  vips_image_set_blob_copy(own.get_image(), VIPS_META_ICC_NAME, profile.data(), profile.size());
  return own;
}

// `image` in memory, in 8-bit sRGB from its embedded profile, its
// transparency flattened onto white; `image` itself, not copied again, when
// it is in memory and so already.
VImage srgb_on_white(VImage image) {
  if (image.get_typeof(VIPS_META_ICC_NAME) != 0) {
    image = image.icc_transform("srgb", VImage::option()
                                            ->set("embedded", true)
                                            ->set("intent", VIPS_INTENT_RELATIVE)
                                            ->set("depth", 8));
  }
  if (image.interpretation() != VIPS_INTERPRETATION_sRGB) {
    image = image.colourspace(VIPS_INTERPRETATION_sRGB);
  }
  if (image.has_alpha()) image = image.flatten(VImage::option()->set("background", 255.0));
  if (image.format() != VIPS_FORMAT_UCHAR) image = image.cast(VIPS_FORMAT_UCHAR);
  return image.copy_memory();
}

// The one decode of a rendition's source: whole, upright (a HEIF is by
// its decoder, the others by their EXIF orientation), in 8-bit sRGB from
// its embedded profile, transparency flattened onto white. An upright
// source is converted row by row as it is decoded, into memory once; one
// to be turned is decoded into memory first, as turning takes it whole.
VImage decode_source(int fd, PictureFormat format) {
  const VImage loaded = with_own_profile(load_source(source_of(fd), format));
  if (orientation_of(loaded) == 1) return srgb_on_white(loaded);
  return srgb_on_white(loaded.copy_memory().autorot());
}

// The one decode of an animated WebP rendered as a GIF: all its frames, one
// under the other, each in 8-bit sRGB on white as a still source is; its
// frames' times and loops kept for the GIF encoder.
VImage decode_animation_source(int fd) {
  return srgb_on_white(
      with_own_profile(VImage::webpload_source(source_of(fd), load_options()->set("n", -1))));
}

VImage load_animation(int fd) {
  return VImage::gifload_source(source_of(fd), load_options()->set("n", -1));
}

// True when the animation is decoded once into memory for all its copies.
bool held_decoded(const VImage& header) {
  const int pages = header.get_typeof("n-pages") ? header.get_int("n-pages") : 1;
  const auto count = [](int n) { return static_cast<std::uint64_t>(std::max(0, n)); };
  return holds_animation(count(header.width()), count(header.height()), count(pages));
}

// One copy of exactly `size`, each frame of an animation alike. Made from
// the picture, it is converted to sRGB from any embedded ICC profile (a CMYK
// picture always, with the library's CMYK profile when it embeds none);
// made from a larger copy, it is in sRGB already.
VImage resized(const VImage& source, Dimensions size, bool from_picture) {
  vips::VOption* options = VImage::option()
                               ->set("height", size.height)
                               ->set("size", VIPS_SIZE_FORCE)
                               ->set("intent", VIPS_INTENT_RELATIVE);
  const bool has_profile = source.get_typeof(VIPS_META_ICC_NAME) != 0;
  if (from_picture && has_profile && source.interpretation() != VIPS_INTERPRETATION_CMYK) {
    options->set("export_profile", "srgb");
  }
  return source.thumbnail_image(size.width, options);
}

struct BlobDeleter {
  void operator()(VipsBlob* blob) const { vips_area_unref(VIPS_AREA(blob)); }
};

std::unique_ptr<VipsBlob, BlobDeleter> encode(const VImage& copy, PictureFormat format,
                                              const Encoding& encoding) {
  vips::VOption* options = VImage::option()->set("strip", !encoding.keep_metadata);
  if (format == PictureFormat::kGif) {
    // A GIF picture's copy is in the picture's own palette: its colours
    // stay, and the copy packs as well as the picture does (a new palette,
    // dithered, can make a copy larger than its picture, and the index
    // program would then link them the wrong way round). A rendition has
    // no palette to keep: the encoder makes one.
    if (!encoding.animation) options->set("reuse", true);
    return std::unique_ptr<VipsBlob, BlobDeleter>(copy.gifsave_buffer(options));
  }
  options->set("Q", encoding.quality);
  return std::unique_ptr<VipsBlob, BlobDeleter>(copy.jpegsave_buffer(options));
}

// Writes an encoded copy to its target's file.
CopyResult write_copy(int fd, const VipsBlob* blob) {
  std::size_t length = 0;
  const void* bytes = vips_blob_get(const_cast<VipsBlob*>(blob), &length);
  int error = write_all_or_error(fd, std::string_view(static_cast<const char*>(bytes), length));
  if (error == 0) return {CopyResult::State::kWritten, ""};
  if (error == kWroteNothing) error = EIO;
  // strerror() may share its buffer between threads; the GNU strerror_r()
  // returns a text of its own or one written into `text`.
  char text[256];
  return {CopyResult::State::kFailed,
          std::string("cannot be written: ") + strerror_r(error, text, sizeof text)};
}

std::vector<Dimensions> sizes_of(const std::vector<CopyTarget>& targets) {
  std::vector<Dimensions> sizes;
  for (const CopyTarget& target : targets) sizes.push_back(target.size);
  return sizes;
}

class VipsImaging final : public Imaging {
 public:
  VipsImaging() {
    // Every message of GLib and of the library, from the library's start on.
    g_log_set_default_handler(handle_message, nullptr);
    g_log_set_writer_func(handle_structured, nullptr, nullptr);
    if (VIPS_INIT("ombrelta-copies") != 0) {
      const std::string why = one_line(vips_error_buffer());
      vips_error_clear();
      throw std::runtime_error(why.empty() ? "libvips did not start" : why);
    }
    // Many pictures at once, one thread each: no threads within a picture,
    // and no cache of operations that no later picture can reuse.
    vips_concurrency_set(1);
    vips_cache_set_max(0);
    // Only the loaders the copy maker reads pictures and the sources of
    // renditions with may run, each from a source.
    vips_block_untrusted_set(TRUE);
    vips_operation_block_set("VipsForeignLoad", TRUE);
    for (const char* loader :
         {"VipsForeignLoadJpegSource", "VipsForeignLoadNsgifSource", "VipsForeignLoadHeifSource",
          "VipsForeignLoadWebpSource", "VipsForeignLoadPngSource", "VipsForeignLoadTiffSource"}) {
      vips_operation_block_set(loader, FALSE);
    }
  }

  HeaderResult read_header(int fd) override {
    try {
      const VSource source = source_of(fd);
      const auto format = format_of(source);
      if (!format) return {std::nullopt, "not a JPEG or GIF picture"};
      if (*format == PictureFormat::kGif) {
        const VImage header = VImage::gifload_source(source, load_options());
        const std::uint64_t frames = header.get_typeof("n-pages") ? header.get_int("n-pages") : 1;
        return {HeaderFacts{*format, {header.width(), header.height()}, frames}, ""};
      }
      const VImage header = *format == PictureFormat::kJpeg
                                ? VImage::jpegload_source(source, load_options())
                                : load_source(source, *format);
      const Dimensions raw{header.width(), header.height()};
      // A WebP's frames, for an animation; a HEIF's other images are not
      // its primary image's frames.
      std::uint64_t frames = 1;
      if (*format == PictureFormat::kWebp && header.get_typeof("n-pages") != 0) {
        frames = static_cast<std::uint64_t>(std::max(1, header.get_int("n-pages")));
      }
      return {HeaderFacts{*format, stored(raw, orientation_of(header)), frames}, ""};
    } catch (const VError& error) {
      return {std::nullopt, reason(error)};
    }
  }

  std::uint64_t decode_cost(const DecodeShape& shape,
                            const std::vector<Dimensions>& sizes) const override {
    return copymaker::decode_cost(shape, sizes);
  }

  MadeCopies make_copies(int fd, const HeaderFacts& facts, const std::vector<CopyTarget>& targets,
                         const Encoding& encoding, std::stop_token stop) override {
    MadeCopies made;
    made.copies.resize(targets.size());
    const std::vector<Dimensions> sizes = sizes_of(targets);
    try {
      VImage decoded;
      bool once = true;
      const bool rendition = rendered(facts.format);
      if (facts.format == PictureFormat::kJpeg) {
        decoded = decode_jpeg(fd, sizes);
      } else if (rendition && encoding.animation) {
        decoded = decode_animation_source(fd);
      } else if (rendition) {
        decoded = decode_source(fd, facts.format);
      } else {
        once = held_decoded(VImage::gifload_source(source_of(fd), load_options()));
        if (once) decoded = load_animation(fd).copy_memory();
      }
      const std::vector<std::size_t> order = most_pixels_first(sizes);
      VImage source = decoded;
      bool from_picture = !rendition;  // a rendition's source is in sRGB once decoded
      const PictureFormat output = !rendition           ? facts.format
                                   : encoding.animation ? PictureFormat::kGif
                                                        : PictureFormat::kJpeg;
      for (std::size_t k = 0; k < order.size() && !stop.stop_requested(); ++k) {
        const Dimensions size = sizes[order[k]];
        const bool last = k + 1 == order.size();
        VImage copy;
        if (rendition && !encoding.animation && size.width == source.width() &&
            size.height == source.height()) {
          copy = source;  // the rendition itself: the decode as it is, in memory
        } else {
          copy = resized(once ? source : load_animation(fd), size, from_picture || !once);
          if (once && !last) copy = copy.copy_memory();
        }
        made.copies[order[k]] =
            write_copy(targets[order[k]].fd, encode(copy, output, encoding).get());
        if (once && !last && sizes[order[k + 1]].width <= size.width &&
            sizes[order[k + 1]].height <= size.height) {
          source = copy;
          from_picture = false;
        }
      }
    } catch (const VError& error) {
      made.error = reason(error);
    }
    return made;
  }
};

}  // namespace

}  // namespace ombrelta::copymaker

extern "C" __attribute__((visibility("default"))) ombrelta::copymaker::Imaging*
ombrelta_copymaker_imaging(const char** error) {
  static std::string why;
  try {
    static ombrelta::copymaker::VipsImaging imaging;
    return &imaging;
  } catch (const std::exception& e) {
    why = e.what();
  } catch (...) {
    why = "unknown error";
  }
  *error = why.c_str();
  return nullptr;
}

extern "C" __attribute__((visibility("default"))) void ombrelta_copymaker_imaging_end() {
  vips_shutdown();
}
