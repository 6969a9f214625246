// The fields of orders and replies, written and read back.
#include "sandbox/wire.h"

namespace ombrelta::sandbox {

WireWriter& WireWriter::number(std::uint64_t value) {
  // For example, 258 is written as the bytes 02 01 00 00 00 00 00 00.
  for (int i = 0; i < 8; ++i) bytes_.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
  return *this;
}

WireWriter& WireWriter::text(std::string_view value) {
  number(value.size());
  bytes_.append(value);
  return *this;
}

bool WireReader::number(std::uint64_t& value) {
  // `return ok_ = false` makes the failure stick, so every later read fails too.
  if (!ok_ || bytes_.size() - at_ < 8) return ok_ = false;
  value = 0;
  for (int i = 0; i < 8; ++i) {
    value |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes_[at_ + i])) << (8 * i);
  }
  at_ += 8;
  return true;
}

bool WireReader::text(std::string& value) {
  std::uint64_t length = 0;
  if (!number(length)) return false;
  // The length is compared with what is left, rather than adding it to at_, so a huge length
  // cannot wrap around.
  if (length > bytes_.size() - at_) return ok_ = false;
  value.assign(bytes_.substr(at_, length));
  at_ += length;
  return true;
}

}  // namespace ombrelta::sandbox
