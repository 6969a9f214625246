#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ombrelta::copymaker {

// An open file descriptor, closed when it goes.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd();

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int release();

 private:
  int fd_ = -1;
};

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
  mode_t mode = 0;            // of the target
  FileStamp stamp;            // of the target
};

EntryInfo inspect(int dir, std::string_view name);

// The stamp of an open file.
FileStamp stamp_of(int fd);

// Opens a folder the user named, links followed; an empty descriptor
// (errno set) when it cannot be opened.
UniqueFd open_folder(const std::string& path);

// Opens the subfolder `name` of `dir` only when it is a folder itself, not
// a link to one.
UniqueFd open_subfolder(int dir, std::string_view name);

// Every name of the folder but "." and "..", in no particular order; false
// (errno set) when it cannot be listed.
bool list_names(int dir, std::vector<std::string>& names);

// Opens a regular file for reading, as the index program reads texts: a
// link whose owner is not its target's is not read. An empty descriptor
// and the reason when it cannot be opened.
UniqueFd open_to_read(int dir, std::string_view name, std::string& reason);

// Writes all of `bytes`; false (errno set) when a write fails.
bool write_all(int fd, std::string_view bytes);

// The system's text for an error number.
std::string error_text(int number);

}  // namespace ombrelta::copymaker
