#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string_view>

#include "platform/platform.h"

namespace ombrelta {

// A page being written: a buffer in front of the platform's page sink. Every
// block handed on is checked by the sink; a failure is a fatal file error.
// The page replaces the older file of its name when it is closed; dropping
// an open stream drops the page, and that file stays as it was.
class PageStream {
 public:
  PageStream() = default;
  explicit PageStream(std::unique_ptr<PageSink> sink);

  void put(char c) {
    if (length_ == kBuffer) flush();
    buffer_[length_++] = c;
  }
  // Inline for the common case of a text that fits the buffer: page writers
  // hand over many short texts.
  void write(std::string_view text) {
    if (text.size() <= kBuffer - length_) {
      std::copy_n(text.data(), text.size(), buffer_.get() + length_);
      length_ += text.size();
    } else {
      write_through(text);
    }
  }
  // A page line break: carriage return, line feed.
  void crlf() { write("\r\n"); }
  // A file name or relative path: byte for byte, but for the three bytes that
  // cannot stand in a Windows name and would end an attribute or open a tag.
  void name(std::string_view path);
  // A file name or relative path as the value of an href or src, so that a
  // browser asks for the file it names: the bytes it would take for the end
  // of the path ("#", "?"), an escape ("%") or a separator ("\"), the control
  // bytes, which it drops, and a blank at either end, which it trims, are
  // written as "%" and two hex digits; a first segment holding ":" would be
  // taken for a scheme ("javascript:"), so such a link starts with "./". The
  // rest as name() writes it.
  void link(std::string_view path);

  // Hands on what is buffered and closes the page: it is in place now. A
  // page that never filled the buffer is handed on whole, so that an older
  // file holding the same bytes can stay.
  void close();

 private:
  static constexpr std::size_t kBuffer = 64 * 1024;
  void flush();
  // A text longer than the room left in the buffer.
  void write_through(std::string_view text);
  // One byte of an address as "%" and two upper-case hex digits.
  void escape(char c);

  std::unique_ptr<PageSink> sink_;
  std::unique_ptr<char[]> buffer_;
  std::size_t length_ = 0;
  // True once a block has gone to the sink.
  bool handed_on_ = false;
};

}  // namespace ombrelta
