#include "pages/page_stream.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace ombrelta {

PageStream::PageStream(std::unique_ptr<PageSink> sink)
    : sink_(std::move(sink)), buffer_(new char[kBuffer]) {}

void PageStream::write_through(std::string_view text) {
  while (!text.empty()) {
    if (length_ == kBuffer) flush();
    const std::size_t n = std::min(text.size(), kBuffer - length_);
    std::memcpy(buffer_.get() + length_, text.data(), n);
    length_ += n;
    text.remove_prefix(n);
  }
}

namespace {

// How a byte of a name is written into a page: as it is, as an entity (the
// three bytes that would end an attribute or open a tag), or, inside an
// address, as "%" and two hex digits.
enum class Written : unsigned char { kAsItIs, kEntity, kEscapedInLinks };

constexpr std::array<Written, 256> make_written() {
  std::array<Written, 256> table{};
  for (int b = 0; b < 32; ++b) table[b] = Written::kEscapedInLinks;
  for (unsigned char b : {'%', '#', '?', '\\', '\x7f'}) table[b] = Written::kEscapedInLinks;
  for (unsigned char b : {'"', '<', '>'}) table[b] = Written::kEntity;
  return table;
}

constexpr std::array<Written, 256> kWritten = make_written();

std::string_view entity(char c) { return c == '"' ? "&quot;" : c == '<' ? "&lt;" : "&gt;"; }

}  // namespace

void PageStream::name(std::string_view path) {
  std::size_t from = 0;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (kWritten[static_cast<unsigned char>(path[i])] != Written::kEntity) continue;
    write(path.substr(from, i - from));  // the plain bytes in one piece
    write(entity(path[i]));
    from = i + 1;
  }
  write(path.substr(from));
}

void PageStream::escape(char c) {
  constexpr std::string_view kHex = "0123456789ABCDEF";
  const auto b = static_cast<unsigned char>(c);
  const char escaped[3] = {'%', kHex[b >> 4], kHex[b & 15]};
  write(std::string_view(escaped, 3));
}

void PageStream::link(std::string_view path) {
  if (path.substr(0, path.find('/')).find(':') != std::string_view::npos) write("./");
  // A browser trims a blank at either end of an address.
  const bool blank_first = path.starts_with(' ');
  const bool blank_last = path.size() > 1 && path.ends_with(' ');
  if (blank_first) escape(' ');
  const std::string_view inner =
      path.substr(blank_first ? 1 : 0, path.size() - (blank_first ? 1 : 0) - (blank_last ? 1 : 0));
  std::size_t from = 0;
  for (std::size_t i = 0; i < inner.size(); ++i) {
    const Written how = kWritten[static_cast<unsigned char>(inner[i])];
    if (how == Written::kAsItIs) continue;
    write(inner.substr(from, i - from));  // the plain bytes in one piece
    if (how == Written::kEntity) {
      write(entity(inner[i]));
    } else {
      escape(inner[i]);
    }
    from = i + 1;
  }
  write(inner.substr(from));
  if (blank_last) escape(' ');
}

void PageStream::flush() {
  if (length_ == 0) return;
  sink_->write(std::string_view(buffer_.get(), length_));
  length_ = 0;
  handed_on_ = true;
}

void PageStream::close() {
  if (handed_on_) {
    flush();
    auto sink = std::move(sink_);
    sink->close();
    return;
  }
  // The whole page is in the buffer: the sink may keep an older file that
  // holds the same bytes.
  auto sink = std::move(sink_);
  sink->close_whole(std::string_view(buffer_.get(), length_));
}

}  // namespace ombrelta
