#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/listing.h"

namespace ombrelta {

// Listing order: "." and ".." first, then by the ASCII upper-cased bytes, ties
// broken by the exact bytes (the order an NTFS folder lists in).
bool listing_order(std::string_view a, std::string_view b);

// The names of one folder from one listing, so that neither a lookup ignoring
// case nor a later listing of the folder has to list it again. Kept right
// across the renames and page creations of the run.
//
// The names are kept compactly: their bytes one after another (NameRecords,
// shared with the listings made from the index), and one position of four
// bytes per name in listing order, apart from "." and "..", which sort among
// the others here. Names equal ignoring case are then side by side, in
// listing order, and a binary search finds them.
class FolderIndex {
 public:
  // The names equal to a given name ignoring case: positions first to last - 1.
  struct Matches {
    std::size_t first = 0, last = 0;
  };

  // An index of a folder that could not be listed: it knows no name.
  FolderIndex() = default;

  // Filling from a listing: the names in any order, each with what the
  // listing told of its kind (ListedName), then seal().
  void append(std::string_view name, bool may_be_plain_folder);
  void seal();
  // False for a folder that could not be listed.
  bool listed() const { return listed_; }

  Matches find(std::string_view name) const;
  std::string_view at(std::size_t i) const { return records_->at(names_[i]).name; }
  // A name the run has made (a page, a rename's new name); its kind unknown.
  void add(std::string_view name);
  void remove(std::string_view name);

  // Every name in listing order, "." and ".." first.
  Listing listing() const;

 private:
  // The position in names_ of exactly `name`, or names_.size().
  std::size_t position_of(std::string_view name) const;
  // Drops the bytes of removed names once they are as many as the rest.
  void compact();

  std::shared_ptr<NameRecords> records_;  // none before the first name
  std::size_t unused_bytes_ = 0;
  std::vector<std::uint32_t> names_;
  bool listed_ = false;
};

}  // namespace ombrelta
