// Folder listings, entry details and exact-path lookups: the system's own
// matching, which ignores letter case.
#include <windows.h>

#include "platform/error_map_win32.h"
#include "platform/file_error.h"
#include "platform/find_data_win32.h"
#include "platform/win32_platform_win32.h"

namespace ombrelta {

namespace {

// Bytes that FindFirstFileA takes as wildcards; no Windows name holds them.
constexpr std::string_view kWildcards = "*?<>\"";

}  // namespace

Listing Win32Platform::list(std::string_view folder) {
  listed_folder_ = folder;
  listed_.clear();
  Listing names;
  const std::string pattern = std::string(folder) + "*";
  WIN32_FIND_DATAA data;
  const HANDLE find = FindFirstFileA(pattern.c_str(), &data);
  // A folder that cannot be listed finds nothing, but a run short of
  // handles or memory, or a listing broken off, is a fatal error: finding
  // nothing would replace a good page with an empty gallery.
  if (find == INVALID_HANDLE_VALUE) {
    if (short_of_resources(GetLastError())) fail(last_error(Doing::kOther), pattern);
    return names;
  }
  do {
    const std::uint32_t attr = data.dwFileAttributes;
    names.add(data.cFileName, attr == FILE_ATTRIBUTE_DIRECTORY);
    listed_.emplace(data.cFileName,
                    Found{attr, (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow,
                          (std::uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32) |
                              data.ftLastWriteTime.dwLowDateTime});
  } while (FindNextFileA(find, &data));
  const DWORD ended = GetLastError();
  FindClose(find);
  if (ended != ERROR_NO_MORE_FILES) fail(reported_error(ended, Doing::kOther), pattern);
  return names;
}

std::optional<Entry> Win32Platform::describe(std::string_view folder, std::string_view name) {
  if (folder == listed_folder_) {
    if (auto it = listed_.find(std::string(name)); it != listed_.end()) {
      const Found& found = it->second;
      Entry entry;
      entry.name = name;
      entry.attr = found.attr;
      entry.true_size = found.size;
      entry.size = static_cast<std::int32_t>(static_cast<std::uint32_t>(found.size));
      entry.time = local_file_time(FILETIME{static_cast<DWORD>(found.write_time),
                                            static_cast<DWORD>(found.write_time >> 32)});
      return entry;
    }
  }
  auto entry = lookup(std::string(folder).append(name));
  if (entry && entry->name.view() != name) return std::nullopt;
  return entry;
}

std::optional<Entry> Win32Platform::lookup(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name.empty() || name.size() > NameText::kMax) return std::nullopt;
  if (name.find_first_of(kWildcards) != std::string_view::npos) return std::nullopt;
  const std::string exact(path);
  WIN32_FIND_DATAA data;
  const HANDLE find = FindFirstFileA(exact.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return std::nullopt;
  FindClose(find);
  return entry_of(data);
}

}  // namespace ombrelta
