#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ombrelta {

// One entry as a listing delivers it: its name, and whether its attribute
// word may be exactly 0x10 (a plain folder). Only what the listing itself
// tells can say "no" (a file, a link, a FIFO); when in doubt it says "yes",
// and a look at the entry decides.
struct ListedName {
  std::string_view name;
  bool may_be_plain_folder = true;
};

// Names kept one after another in blocks of 64 KiB, each name behind a
// header of three bytes (its length in two, what the listing told of its
// kind in one) and found by its position. The blocks are never moved or
// grown, so filling them copies nothing and the memory taken is what the
// names need, not twice that while a buffer is doubled.
class NameRecords {
 public:
  static constexpr std::size_t kHeader = 3;
  static constexpr std::size_t kMaxName = 4096;  // longer than any name of a folder

  NameRecords() = default;
  NameRecords(const NameRecords& other);
  NameRecords& operator=(const NameRecords&) = delete;

  // Appends a name; returns its position.
  std::uint32_t append(std::string_view name, bool may_be_plain_folder);
  ListedName at(std::uint32_t position) const {
    const auto* header = reinterpret_cast<const unsigned char*>(
        blocks_[position >> kBlockBits].get() + (position & (kBlock - 1)));
    const std::size_t length = header[0] | (std::size_t{header[1]} << 8);
    return {std::string_view(reinterpret_cast<const char*>(header) + kHeader, length),
            header[2] != 0};
  }
  // The bytes the names and their headers take.
  std::size_t bytes() const { return bytes_; }

 private:
  static constexpr unsigned kBlockBits = 16;
  static constexpr std::size_t kBlock = std::size_t{1} << kBlockBits;

  std::vector<std::unique_ptr<char[]>> blocks_;
  std::size_t used_ = kBlock;  // in the last block
  std::size_t bytes_ = 0;
};

// The names of one folder listing, in listing order. Their bytes are kept one
// after another (NameRecords), with four bytes of order each, so that a
// listing takes what its names need and no more: a folder of a million names
// is some tens of megabytes, not a slot of 256 bytes per name. Copies share
// the names' bytes, as does a listing made from a folder index; whoever adds
// to shared records first makes its own copy of them.
class Listing {
 public:
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = ListedName;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = ListedName;

    Iterator() = default;
    Iterator(const Listing* listing, std::size_t i) : listing_(listing), i_(i) {}
    ListedName operator*() const { return (*listing_)[i_]; }
    Iterator& operator++() {
      ++i_;
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++i_;
      return before;
    }
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.i_ == b.i_; }

   private:
    const Listing* listing_ = nullptr;
    std::size_t i_ = 0;
  };

  Listing() = default;
  // The names of `records` at the positions `order`, in that order.
  Listing(std::shared_ptr<NameRecords> records, std::vector<std::uint32_t> order)
      : records_(std::move(records)), order_(std::move(order)) {}

  // Adds the next name in listing order.
  void add(std::string_view name, bool may_be_plain_folder = true);

  std::size_t size() const { return order_.size(); }
  bool empty() const { return order_.empty(); }
  ListedName operator[](std::size_t i) const { return records_->at(order_[i]); }
  Iterator begin() const { return {this, 0}; }
  Iterator end() const { return {this, size()}; }

 private:
  std::shared_ptr<NameRecords> records_;
  std::vector<std::uint32_t> order_;
};

// `records` made writable: its own copy when others share it.
NameRecords& own_records(std::shared_ptr<NameRecords>& records);

}  // namespace ombrelta
