#pragma once

#include <cstdint>

namespace ombrelta::copymaker {

// What tells a file's contents from an earlier state of them: a file whose
// stamp is unchanged still has the header it had.
struct FileStamp {
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t mtime_ns = 0;
  std::int64_t ctime_ns = 0;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// A name of a folder as the index program sees it: symbolic links followed.
struct EntryInfo {
  enum class Kind { kMissing, kFile, kFolder, kOther, kBrokenLink };
  Kind kind = Kind::kMissing;
  bool link = false;          // the name itself is a symbolic link
  bool foreign_link = false;  // a link whose owner is not its target's: never read
  std::uint32_t mode = 0;     // of the target: its type and permission bits
  FileStamp stamp;            // of the target
};

}  // namespace ombrelta::copymaker
