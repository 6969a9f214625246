/*
 * Stands in for an image library whose pictures are a single text line, "fake FORMAT WxH [extra]",
 * written by fake_picture and read back by parse. read_header and make_copies each reread the
 * whole file, and their copies are fake pictures of the target size, so a later run can read them
 * in turn. Tests set write_failure, before_delivery, missing_library, cost and cost_per_pixel to
 * steer the outcome, and count calls through headers_read, decodes and loads.
 */
#include "support/fake_imaging.h"

#include <unistd.h>

#include <cstdio>

#include "platform/full_io_posix.h"

namespace ombrelta::copies::testing {

using copymaker::Dimensions;
using copymaker::HeaderFacts;
using copymaker::HeaderResult;
using copymaker::PictureFormat;

namespace {

std::string read_all(int fd) {
  std::string text;
  char buffer[256];
  ssize_t n;
  // pread from offset text.size() reads from the start without moving the descriptor's offset; the
  // loop stops at end of file or on an error.
  while ((n = pread(fd, buffer, sizeof buffer, static_cast<off_t>(text.size()))) > 0) {
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

struct Parsed {
  HeaderFacts facts;
  bool broken = false;
};

std::optional<Parsed> parse(const std::string& text) {
  char format[8] = {};
  char extra[16] = {};
  int width = 0, height = 0;
  // The widths 7 and 15 leave room for the terminator. "fake jpeg 240x160 broken" gives n = 4, a
  // 240x160 JPEG marked broken; "fake png 10x10" is refused below.
  const int n = std::sscanf(text.c_str(), "fake %7s %dx%d %15s", format, &width, &height, extra);
  if (n < 3 || width < 1 || height < 1) return std::nullopt;
  const std::string kind = format;
  if (kind != "jpeg" && kind != "gif") return std::nullopt;
  Parsed parsed;
  parsed.facts =
      HeaderFacts{kind == "gif" ? PictureFormat::kGif : PictureFormat::kJpeg, {width, height}};
  parsed.broken = std::string(extra) == "broken";
  return parsed;
}

}  // namespace

std::string fake_picture(const std::string& format, int width, int height,
                         const std::string& extra) {
  std::string text = "fake " + format + " " + std::to_string(width) + "x" + std::to_string(height);
  return extra.empty() ? text + "\n" : text + " " + extra + "\n";
}

HeaderResult FakeImaging::read_header(int fd) {
  ++headers_read;
  const auto parsed = parse(read_all(fd));
  if (!parsed) return {std::nullopt, "not a JPEG or GIF picture"};
  return {parsed->facts, ""};
}

std::uint64_t FakeImaging::decode_cost(const copymaker::DecodeShape& shape,
                                       const std::vector<Dimensions>&) const {
  // With cost 100, cost_per_pixel 2 and a 10x20 shape this gives 100 + 2 * 200 = 500.
  return cost + cost_per_pixel * shape.width * shape.height;
}

copymaker::MadeCopies FakeImaging::make_copies(int fd, const HeaderFacts& facts,
                                               const std::vector<copymaker::CopyTarget>& targets,
                                               const copymaker::Encoding&, std::stop_token stop) {
  using State = copymaker::CopyResult::State;
  ++decodes;
  copymaker::MadeCopies made;
  // One slot per target, so on an early return or a stop the untouched slots keep their default
  // result.
  made.copies.resize(targets.size());
  const auto parsed = parse(read_all(fd));
  if (!parsed || parsed->broken) {
    made.error = "broken picture";
    return made;
  }
  std::vector<Dimensions> sizes;
  for (const copymaker::CopyTarget& target : targets) sizes.push_back(target.size);
  // Copies are written largest in pixels first; i indexes back into targets, and a stop leaves the
  // rest unwritten.
  for (const std::size_t i : copymaker::most_pixels_first(sizes)) {
    if (stop.stop_requested()) break;
    if (before_delivery) before_delivery();
    // A set write_failure fails each remaining copy with that text, without writing.
    if (!write_failure.empty()) {
      made.copies[i] = {State::kFailed, write_failure};
      continue;
    }
    const std::string format = facts.format == PictureFormat::kGif ? "gif" : "jpeg";
    const bool written = write_all_or_error(targets[i].fd, fake_picture(format, sizes[i].width,
                                                                        sizes[i].height)) == 0;
    made.copies[i] = {written ? State::kWritten : State::kFailed, written ? "" : "write failed"};
  }
  return made;
}

copymaker::Imaging* FakeImaging::get(std::string& error) {
  ++loads;
  // An empty missing_library means success and returns this fake.
  error = missing_library;
  return missing_library.empty() ? this : nullptr;
}

}  // namespace ombrelta::copies::testing
