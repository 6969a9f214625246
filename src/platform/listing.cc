#include "platform/listing.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace ombrelta {

NameRecords::NameRecords(const NameRecords& other) : used_(other.used_), bytes_(other.bytes_) {
  blocks_.reserve(other.blocks_.size());
  for (std::size_t i = 0; i < other.blocks_.size(); ++i) {
    const std::size_t filled = i + 1 < other.blocks_.size() ? kBlock : other.used_;
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(kBlock));
    std::memcpy(blocks_.back().get(), other.blocks_[i].get(), filled);
  }
}

std::uint32_t NameRecords::append(std::string_view name, bool may_be_plain_folder) {
  // A name longer than any folder holds, or more than 4 GiB of names (past
  // positions of four bytes), is more memory than the run may take: the run
  // ends as when memory runs out anywhere, "not enough memory".
  if (name.size() > kMaxName) throw std::bad_alloc();
  const std::size_t size = kHeader + name.size();
  if (used_ + size > kBlock) {
    if (blocks_.size() == (std::size_t{std::numeric_limits<std::uint32_t>::max()} + 1) / kBlock) {
      throw std::bad_alloc();
    }
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(kBlock));
    used_ = 0;
  }
  const auto position = static_cast<std::uint32_t>(((blocks_.size() - 1) << kBlockBits) | used_);
  char* record = blocks_.back().get() + used_;
  record[0] = static_cast<char>(name.size() & 0xFF);
  record[1] = static_cast<char>(name.size() >> 8);
  record[2] = may_be_plain_folder ? 1 : 0;
  std::copy(name.begin(), name.end(), record + kHeader);
  used_ += size;
  bytes_ += size;
  return position;
}

NameRecords& own_records(std::shared_ptr<NameRecords>& records) {
  if (!records) {
    records = std::make_shared<NameRecords>();
  } else if (records.use_count() > 1) {
    records = std::make_shared<NameRecords>(*records);
  }
  return *records;
}

void Listing::add(std::string_view name, bool may_be_plain_folder) {
  order_.push_back(own_records(records_).append(name, may_be_plain_folder));
}

}  // namespace ombrelta
