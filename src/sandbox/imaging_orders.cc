// The image library's calls and results, written as a worker's orders and
// replies and read back.
#include "sandbox/imaging_orders.h"

#include "sandbox/wire.h"

namespace ombrelta::sandbox {

namespace {

using copymaker::CopyResult;
using copymaker::Dimensions;
using copymaker::HeaderFacts;
using copymaker::PictureFormat;

// A side of a picture as the library gives it: from 1 to 2^31 - 1.
bool read_side(WireReader& reader, int& side) {
  // Read as 64 bits and range-checked before the narrowing cast, so no wire value can become a
  // zero or negative int side.
  std::uint64_t value = 0;
  if (!reader.number(value) || value == 0 || value > 0x7fffffff) return false;
  side = static_cast<int>(value);
  return true;
}

// The field order here (format, width, height, frames) is the order read_facts expects, so the two
// must change together.
void write_facts(WireWriter& writer, const HeaderFacts& facts) {
  writer.number(static_cast<std::uint64_t>(facts.format))
      .number(static_cast<std::uint64_t>(facts.size.width))
      .number(static_cast<std::uint64_t>(facts.size.height))
      .number(facts.frames);
}

bool read_facts(WireReader& reader, HeaderFacts& facts) {
  std::uint64_t format = 0;
  // Format numbers above kTiff's are refused before the cast below.
  if (!reader.number(format) || format > static_cast<std::uint64_t>(PictureFormat::kTiff)) {
    return false;
  }
  facts.format = static_cast<PictureFormat>(format);
  // A picture has at least one frame, so zero frames is out of the protocol.
  return read_side(reader, facts.size.width) && read_side(reader, facts.size.height) &&
         reader.number(facts.frames) && facts.frames >= 1;
}

}  // namespace

std::string header_order() {
  // A header order is the call number alone, and read_call refuses one with anything after it.
  return WireWriter().number(static_cast<std::uint64_t>(ImagingCall::kHeader)).bytes();
}

std::string copies_order(const CopiesOrder& order) {
  WireWriter writer;
  writer.number(static_cast<std::uint64_t>(ImagingCall::kCopies));
  write_facts(writer, order.facts);
  // After the facts come quality, the two flags as 0 or 1, the count of sizes, then width and
  // height for each size. For two copies of 800x600 and 200x150 at quality 85, that is 85, keep,
  // animation, 2, 800, 600, 200, 150.
  writer.number(static_cast<std::uint64_t>(order.encoding.quality))
      .number(order.encoding.keep_metadata ? 1 : 0)
      .number(order.encoding.animation ? 1 : 0)
      .number(order.sizes.size());
  for (const Dimensions size : order.sizes) {
    writer.number(static_cast<std::uint64_t>(size.width))
        .number(static_cast<std::uint64_t>(size.height));
  }
  return writer.bytes();
}

bool read_call(std::string_view order, ImagingCall& call) {
  WireReader reader(order);
  std::uint64_t value = 0;
  if (!reader.number(value)) return false;
  if (value == static_cast<std::uint64_t>(ImagingCall::kHeader)) {
    call = ImagingCall::kHeader;
    return reader.done();
  }
  // Any other number is a copies order only if it matches kCopies; read_copies_order checks the
  // rest of the body afterwards.
  call = ImagingCall::kCopies;
  return value == static_cast<std::uint64_t>(ImagingCall::kCopies);
}

bool read_copies_order(std::string_view order, CopiesOrder& copies) {
  WireReader reader(order);
  std::uint64_t call = 0, quality = 0, keep = 0, animation = 0, count = 0;
  // Quality must be 1 to 100, each flag 0 or 1, and there may be at most 64 sizes, so a bad count
  // cannot make the assign below allocate a huge vector.
  if (!reader.number(call) || call != static_cast<std::uint64_t>(ImagingCall::kCopies) ||
      !read_facts(reader, copies.facts) || !reader.number(quality) || quality < 1 ||
      quality > 100 || !reader.number(keep) || keep > 1 || !reader.number(animation) ||
      animation > 1 || !reader.number(count) || count > 64) {
    return false;
  }
  copies.encoding = copymaker::Encoding{static_cast<int>(quality), keep == 1, animation == 1};
  copies.sizes.assign(count, Dimensions{});
  for (Dimensions& size : copies.sizes) {
    if (!read_side(reader, size.width) || !read_side(reader, size.height)) return false;
  }
  // Trailing bytes make the order invalid even when every field parsed.
  return reader.done();
}

std::string header_reply(const copymaker::HeaderResult& result) {
  WireWriter writer;
  writer.number(result.facts ? 1 : 0);
  if (result.facts) write_facts(writer, *result.facts);
  writer.text(result.error);
  return writer.bytes();
}

bool read_header_reply(std::string_view reply, copymaker::HeaderResult& result) {
  WireReader reader(reply);
  std::uint64_t has_facts = 0;
  if (!reader.number(has_facts) || has_facts > 1) return false;
  // Cleared first so that a reply without facts leaves none from an earlier call in `result`.
  result.facts.reset();
  if (has_facts == 1) {
    HeaderFacts facts;
    if (!read_facts(reader, facts)) return false;
    result.facts = facts;
  }
  return reader.text(result.error) && reader.done();
}

std::string copies_reply(const copymaker::MadeCopies& made) {
  WireWriter writer;
  writer.text(made.error).number(made.copies.size());
  for (const CopyResult& copy : made.copies) {
    writer.number(static_cast<std::uint64_t>(copy.state)).text(copy.why);
  }
  return writer.bytes();
}

bool read_copies_reply(std::string_view reply, std::size_t copies, copymaker::MadeCopies& made) {
  WireReader reader(reply);
  std::uint64_t count = 0;
  // A reply may carry fewer results than the copies asked for, but never more;
  // SandboxImaging::make_copies pads the rest.
  if (!reader.text(made.error) || !reader.number(count) || count > copies) return false;
  made.copies.assign(count, CopyResult{});
  for (CopyResult& copy : made.copies) {
    std::uint64_t state = 0;
    // State numbers above kFailed's are refused before the cast.
    if (!reader.number(state) || state > static_cast<std::uint64_t>(CopyResult::State::kFailed) ||
        !reader.text(copy.why)) {
      return false;
    }
    copy.state = static_cast<CopyResult::State>(state);
  }
  return reader.done();
}

}  // namespace ombrelta::sandbox
