#include "pages/page_stream.h"

#include <algorithm>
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

void PageStream::name(std::string_view path) {
  const auto plain = [](char c) { return c != '"' && c != '<' && c != '>'; };
  for (;;) {
    const auto special = std::find_if_not(path.begin(), path.end(), plain);
    write(std::string_view(path.begin(), special));  // the plain bytes in one piece
    if (special == path.end()) return;
    switch (*special) {
      case '"':
        write("&quot;");
        break;
      case '<':
        write("&lt;");
        break;
      default:
        write("&gt;");
        break;
    }
    path.remove_prefix(static_cast<std::size_t>(special - path.begin()) + 1);
  }
}

namespace {

// True when the byte at `i` of a link's path is written as "%XX".
bool percent_escaped(std::string_view path, std::size_t i) {
  const auto b = static_cast<unsigned char>(path[i]);
  if (b == '%' || b == '#' || b == '?' || b == '\\' || b < 32 || b == 127) return true;
  return b == ' ' && (i == 0 || i + 1 == path.size());
}

}  // namespace

void PageStream::link(std::string_view path) {
  if (path.substr(0, path.find('/')).find(':') != std::string_view::npos) write("./");
  constexpr std::string_view kHex = "0123456789ABCDEF";
  std::size_t from = 0;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (!percent_escaped(path, i)) continue;
    name(path.substr(from, i - from));
    const auto b = static_cast<unsigned char>(path[i]);
    const char escape[3] = {'%', kHex[b >> 4], kHex[b & 15]};
    write(std::string_view(escape, 3));
    from = i + 1;
  }
  name(path.substr(from));
}

void PageStream::flush() {
  if (length_ == 0) return;
  sink_->write(std::string_view(buffer_.get(), length_));
  length_ = 0;
}

void PageStream::close() {
  flush();
  auto sink = std::move(sink_);
  sink->close();
}

}  // namespace ombrelta
