#include "platform/folder_index.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "text/name_text.h"

namespace ombrelta {

namespace {

constexpr std::array<unsigned char, 256> make_upper() {
  std::array<unsigned char, 256> table{};
  for (std::size_t b = 0; b < table.size(); ++b) {
    table[b] = static_cast<unsigned char>(b >= 'a' && b <= 'z' ? b - 'a' + 'A' : b);
  }
  return table;
}

constexpr std::array<unsigned char, 256> kUpper = make_upper();

unsigned char upper(char c) { return kUpper[static_cast<unsigned char>(c)]; }

int dot_rank(std::string_view name) { return name == "." ? 0 : name == ".." ? 1 : 2; }

bool is_dot_name(std::string_view name) { return name == "." || name == ".."; }

// Compares `name` upper-cased with `key`, which is upper-cased already, a
// shorter prefix first; 0 when they are equal ignoring case.
int compare_folded(std::string_view name, std::string_view key) {
  const std::size_t n = std::min(name.size(), key.size());
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char a = upper(name[i]), b = static_cast<unsigned char>(key[i]);
    if (a != b) return a < b ? -1 : 1;
  }
  return name.size() < key.size() ? -1 : name.size() > key.size() ? 1 : 0;
}

// The first eight upper-cased bytes, the first one highest, zeros after a
// shorter name (a name holds no zero byte): numbers that order as the bytes
// do, and equal only for names whose first eight bytes are equal.
std::uint64_t prefix_of(std::string_view name) {
  std::uint64_t prefix = 0;
  for (std::size_t i = 0; i < 8; ++i)
    prefix = (prefix << 8) | (i < name.size() ? upper(name[i]) : 0u);
  return prefix;
}

// The same for the next four bytes.
std::uint32_t next_bytes_of(std::string_view name) {
  std::uint32_t next = 0;
  for (std::size_t i = 8; i < 12; ++i) next = (next << 8) | (i < name.size() ? upper(name[i]) : 0u);
  return next;
}

// Listing order without the rank of "." and "..".
bool folded_order(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (upper(a[i]) != upper(b[i])) return upper(a[i]) < upper(b[i]);
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return std::memcmp(a.data(), b.data(), n) < 0;
}

// A name while a listing is sorted: its first twelve upper-cased bytes as two
// numbers, which decide most comparisons without a look at the names
// themselves (a look at two names far apart in memory costs more than the
// rest of a comparison), and its position.
struct Key {
  std::uint64_t first;
  std::uint32_t next, position;
};

// Sorts the keys of a listing. A file system may list in runs of the order
// wanted or of its reverse (tmpfs lists the newest first, so a folder filled
// in name order lists backwards), which costs the quicksort several times its
// usual work: runs backwards are turned round, and a few runs are merged.
template <class Before>
void sort_keys(std::vector<Key>& keys, Before before) {
  std::vector<std::size_t> runs{0};
  for (std::size_t start = 0; start < keys.size();) {
    std::size_t end = start + 1;
    if (end < keys.size() && before(keys[end], keys[start])) {
      while (end < keys.size() && before(keys[end], keys[end - 1])) ++end;
      std::reverse(keys.begin() + static_cast<std::ptrdiff_t>(start),
                   keys.begin() + static_cast<std::ptrdiff_t>(end));
    } else {
      while (end < keys.size() && !before(keys[end], keys[end - 1])) ++end;
    }
    runs.push_back(end);
    start = end;
    if (runs.size() > 64) break;
  }
  if (runs.size() > 64) {
    std::sort(keys.begin(), keys.end(), before);
    return;
  }
  const auto at = [&](std::size_t i) { return keys.begin() + static_cast<std::ptrdiff_t>(i); };
  while (runs.size() > 2) {  // merge neighbouring runs, pair by pair
    std::vector<std::size_t> merged{0};
    for (std::size_t r = 2; r < runs.size(); r += 2) {
      std::inplace_merge(at(runs[r - 2]), at(runs[r - 1]), at(runs[r]), before);
      merged.push_back(runs[r]);
    }
    if (runs.size() % 2 == 0) merged.push_back(runs.back());
    runs = std::move(merged);
  }
}

}  // namespace

bool listing_order(std::string_view a, std::string_view b) {
  const int ra = dot_rank(a), rb = dot_rank(b);
  if (ra != rb) return ra < rb;
  return folded_order(a, b);
}

void FolderIndex::append(std::string_view name, bool may_be_plain_folder) {
  // No folder holds a longer name.
  if (name.size() > NameText::kMax) return;
  names_.push_back(own_records(records_).append(name, may_be_plain_folder));
}

void FolderIndex::seal() {
  std::vector<Key> keys;
  keys.reserve(names_.size());
  for (std::uint32_t position : names_) {
    const std::string_view name = records_->at(position).name;
    keys.push_back({prefix_of(name), next_bytes_of(name), position});
  }
  const auto before = [this](const Key& a, const Key& b) {
    if (a.first != b.first) return a.first < b.first;
    if (a.next != b.next) return a.next < b.next;
    return folded_order(records_->at(a.position).name, records_->at(b.position).name);
  };
  sort_keys(keys, before);
  for (std::size_t i = 0; i < keys.size(); ++i) names_[i] = keys[i].position;
  listed_ = true;
}

FolderIndex::Matches FolderIndex::find(std::string_view name) const {
  if (name.size() > NameText::kMax) return {};
  char upper_name[NameText::kMax];
  for (std::size_t i = 0; i < name.size(); ++i) upper_name[i] = static_cast<char>(upper(name[i]));
  const std::string_view key(upper_name, name.size());
  std::size_t low = 0, high = names_.size();
  while (low < high) {  // the first name not before `name` ignoring case
    const std::size_t mid = low + (high - low) / 2;
    if (compare_folded(at(mid), key) < 0) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  std::size_t last = low;
  while (last < names_.size() && compare_folded(at(last), key) == 0) ++last;
  return {low, last};
}

std::size_t FolderIndex::position_of(std::string_view name) const {
  const Matches m = find(name);
  for (std::size_t i = m.first; i < m.last; ++i) {
    if (at(i) == name) return i;
  }
  return names_.size();
}

void FolderIndex::add(std::string_view name) {
  if (name.size() > NameText::kMax || position_of(name) != names_.size()) return;
  const Matches m = find(name);
  std::size_t i = m.first;
  while (i < m.last && folded_order(at(i), name)) ++i;
  const std::uint32_t position = own_records(records_).append(name, true);
  names_.insert(names_.begin() + static_cast<std::ptrdiff_t>(i), position);
}

void FolderIndex::remove(std::string_view name) {
  const std::size_t i = position_of(name);
  if (i == names_.size()) return;
  unused_bytes_ += NameRecords::kHeader + name.size();
  names_.erase(names_.begin() + static_cast<std::ptrdiff_t>(i));
  compact();
}

void FolderIndex::compact() {
  if (unused_bytes_ * 2 < records_->bytes()) return;
  auto kept = std::make_shared<NameRecords>();
  for (std::uint32_t& position : names_) {
    const ListedName listed = records_->at(position);
    position = kept->append(listed.name, listed.may_be_plain_folder);
  }
  records_ = std::move(kept);
  unused_bytes_ = 0;
}

Listing FolderIndex::listing() const {
  std::vector<std::uint32_t> order;
  order.reserve(names_.size());
  for (std::string_view dot : {".", ".."}) {
    const std::size_t i = position_of(dot);
    if (i != names_.size()) order.push_back(names_[i]);
  }
  for (std::uint32_t position : names_) {
    if (!is_dot_name(records_->at(position).name)) order.push_back(position);
  }
  return Listing(records_, std::move(order));
}

}  // namespace ombrelta
