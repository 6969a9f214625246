#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "text/text_input.h"

namespace ombrelta::testing {

// The rest of the text from the reading position to its end, read through
// the bulk access.
inline std::string read_rest(TextInput& in) {
  std::string out;
  for (std::string_view block = in.peek_block(); !block.empty(); block = in.peek_block()) {
    out += block;
    in.skip(block.size());
  }
  return out;
}

// Passes over `n` bytes, or up to the end if fewer are left.
inline void pass_over(TextInput& in, std::size_t n) {
  for (std::string_view block = in.peek_block(); n != 0 && !block.empty();
       block = in.peek_block()) {
    const std::size_t step = std::min(n, block.size());
    in.skip(step);
    n -= step;
  }
}

// The line reading rules on a whole string, one byte at a time: a Ctrl-Z
// ends the text; a line is its first 255 bytes up to a carriage return, line
// feed or Ctrl-Z, and the rest of it and its break (CR, LF or CR LF) are
// passed over.
class LineModel {
 public:
  explicit LineModel(std::string_view text) : text_(text.substr(0, text.find('\x1a'))) {}

  void pass_over(std::size_t n) { pos_ = std::min(pos_ + n, text_.size()); }

  // True when a byte other than tab, line feed, carriage return and blank
  // is left.
  bool more_text() const { return text_.find_first_not_of("\t\n\r ", pos_) != std::string::npos; }

  std::string read_line() {
    std::string line;
    for (; pos_ < text_.size() && text_[pos_] != '\r' && text_[pos_] != '\n'; ++pos_) {
      if (line.size() < 255) line += text_[pos_];
    }
    if (pos_ < text_.size() && text_[pos_++] == '\r' && pos_ < text_.size() && text_[pos_] == '\n')
      ++pos_;
    return line;
  }

  std::string rest() const { return text_.substr(pos_); }

 private:
  std::string text_;
  std::size_t pos_ = 0;
};

}  // namespace ombrelta::testing
