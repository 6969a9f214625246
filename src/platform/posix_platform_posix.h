#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/folder_index.h"
#include "platform/local_time_posix.h"
#include "platform/platform.h"

namespace ombrelta {

// The platform on Linux and other POSIX systems: Windows file-name rules
// (listing order, attribute word, lookups ignoring case, renames that never
// replace, read-only pages refused) made on top of POSIX calls.
class PosixPlatform final : public Platform {
 public:
  PosixPlatform() = default;
  PosixPlatform(const PosixPlatform&) = delete;
  PosixPlatform& operator=(const PosixPlatform&) = delete;
  ~PosixPlatform() override;

  Listing list(std::string_view folder) override;
  std::optional<Entry> describe(std::string_view folder, std::string_view name) override;
  std::optional<Entry> lookup(std::string_view path) override;
  void rename(std::string_view from, std::string_view to) override;
  void change_dir(std::string_view path) override;
  std::string full_path() override;
  bool at_root() override;
  std::unique_ptr<ByteSource> open_text(std::string_view path) override;
  void lock_folder() override;
  std::unique_ptr<PageSink> create_page(std::string_view name) override;
  std::unique_ptr<PageSink> create_steady_page(std::string_view name) override;
  void console_line(std::string_view text) override;
  void open_console_input() override;
  void wait_for_enter() override;
  void error_line(std::string_view text) override;
  LocalTime now() override;

 private:
  FolderIndex& index_of(std::string_view folder);
  // A page of `name`; a steady one makes its new file only when it cannot
  // keep the old one.
  std::unique_ptr<PageSink> open_page(std::string_view name, bool steady);
  // The entry at `path` as a Windows listing would describe it, symbolic
  // links followed; nothing when it cannot be looked at, and then `err`
  // holds the errno of that look.
  std::optional<Entry> entry_at(const std::string& path, std::string_view name, int& err);

  LocalFileTimes file_times_;
  // Found by a folder's path as a string_view, without a copy of it.
  struct PathHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view path) const {
      return std::hash<std::string_view>{}(path);
    }
  };
  std::unordered_map<std::string, FolderIndex, PathHash, std::equal_to<>> indexes_;

  // The working folder, open while this run holds its lock; -1 before.
  int folder_lock_ = -1;
  // The last serial number given to an unfinished page's name.
  std::uint32_t page_serial_ = 0;
};

}  // namespace ombrelta
