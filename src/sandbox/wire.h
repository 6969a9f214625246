#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ombrelta::sandbox {

// Writes the fields of an order or a reply: numbers as 8 bytes, little
// end first, texts as their length and their bytes.
class WireWriter {
 public:
  WireWriter& number(std::uint64_t value);
  WireWriter& text(std::string_view value);
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// Reads what a WireWriter wrote; a read past the end, or a text longer
// than what is left, fails and every read after it too.
class WireReader {
 public:
  explicit WireReader(std::string_view bytes) : bytes_(bytes) {}
  bool number(std::uint64_t& value);
  bool text(std::string& value);
  // True when every byte was read and no read failed.
  bool done() const { return ok_ && at_ == bytes_.size(); }
  bool ok() const { return ok_; }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
  bool ok_ = true;
};

}  // namespace ombrelta::sandbox
