#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/platform.h"

namespace ombrelta {

// The platform on Windows: the file-name rules are the system's own, so every
// operation is one Win32 call or a few, and every error number is the
// system's own code (with the adaptations of error_map_win32.h).
class Win32Platform final : public Platform {
 public:
  Win32Platform() = default;
  Win32Platform(const Win32Platform&) = delete;
  Win32Platform& operator=(const Win32Platform&) = delete;
  ~Win32Platform() override;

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

  // The name of the mutex that locks the working folder for one run.
  std::string folder_lock_name();

 private:
  // What the find data told of an entry, without its name.
  struct Found {
    std::uint32_t attr = 0;
    std::uint64_t size = 0;
    std::uint64_t write_time = 0;  // FILETIME, as one number
  };

  // The entries of the last listing, as its find data described them: the
  // details of a listed entry come from there, as they did in one record.
  std::string listed_folder_;
  std::unordered_map<std::string, Found> listed_;

  // The lock of the working folder while this run holds it; null before.
  void* folder_lock_ = nullptr;
  // The last serial number given to an unfinished page's name.
  std::uint32_t page_serial_ = 0;
};

// The name of the mutex that locks the folder of `full_path` for one run;
// letter case does not matter.
std::string folder_lock_name(std::string_view full_path);

}  // namespace ombrelta
