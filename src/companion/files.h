#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ombrelta::companion {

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

// The system's text for an error number; safe from any thread.
std::string error_text(int number);

}  // namespace ombrelta::companion
