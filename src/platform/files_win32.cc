// Working folder and texts opened for reading.
#include <windows.h>
// After windows.h:
#include <aclapi.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/error_map_win32.h"
#include "platform/file_error.h"
#include "platform/win32_platform_win32.h"

namespace ombrelta {

namespace {

// The most one ReadFile or WriteFile call is asked to move.
constexpr std::size_t kMaxTransfer = 1 << 30;

class FileSource final : public ByteSource {
 public:
  FileSource(HANDLE file, std::string path) : file_(file), path_(std::move(path)) {}
  ~FileSource() override { CloseHandle(file_); }

  std::size_t read_at(std::uint64_t offset, char* buffer, std::size_t n) override {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    if (ReadFile(file_, buffer, static_cast<DWORD>(std::min(n, kMaxTransfer)), &got, &at))
      return got;
    if (GetLastError() == ERROR_HANDLE_EOF) return 0;
    fail(last_error(Doing::kOther), path_);
  }

 private:
  HANDLE file_;
  std::string path_;
};

// Only a file on disk is a text: not a folder, and not a device such as CON
// or NUL, nor a pipe, which could hold the run or never end.
bool is_disk_file(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info{};
  return GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info) &&
         (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The owner of the file or link behind `handle`, copied into `owner`.
bool owner_of(HANDLE handle, std::vector<unsigned char>& owner) {
  PSID sid = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &sid, nullptr, nullptr,
                      nullptr, &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  const bool valid = sid != nullptr && IsValidSid(sid);
  if (valid) {
    const auto* bytes = static_cast<const unsigned char*>(sid);
    owner.assign(bytes, bytes + GetLengthSid(sid));
  }
  LocalFree(descriptor);
  return valid;
}

// True unless `path` is a symbolic link whose owner does not own the file
// it leads to (open as `target`): a link planted in a shared folder cannot
// publish a file that only the user running the program may read.
bool owners_match(const std::string& path, HANDLE target) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
    return true;
  const HANDLE link = CreateFileA(path.c_str(), READ_CONTROL,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (link == INVALID_HANDLE_VALUE) return false;
  FILE_ATTRIBUTE_TAG_INFO tag{};
  bool match = GetFileInformationByHandleEx(link, FileAttributeTagInfo, &tag, sizeof tag) != 0;
  if (match && (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
      tag.ReparseTag == IO_REPARSE_TAG_SYMLINK) {
    std::vector<unsigned char> link_owner, target_owner;
    match =
        owner_of(link, link_owner) && owner_of(target, target_owner) && link_owner == target_owner;
  }
  CloseHandle(link);
  return match;
}

}  // namespace

void Win32Platform::change_dir(std::string_view path) {
  const std::string folder(path);
  if (!SetCurrentDirectoryA(folder.c_str())) fail(last_error(Doing::kChangingFolder), path);
  listed_folder_.clear();
  listed_.clear();
}

std::string Win32Platform::full_path() {
  std::string path(MAX_PATH, '\0');
  for (;;) {
    const DWORD n = GetCurrentDirectoryA(static_cast<DWORD>(path.size()), path.data());
    if (n == 0) fail(last_error(Doing::kOther), "working folder");
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    path.resize(n);  // n is the size needed, its terminating zero included
  }
}

// A drive root such as C:\ is three characters long.
bool Win32Platform::at_root() { return full_path().size() <= 3; }

std::unique_ptr<ByteSource> Win32Platform::open_text(std::string_view path) {
  const std::string name(path);
  const HANDLE file =
      CreateFileA(name.c_str(), GENERIC_READ | READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    // Running out of handles or memory is not "cannot be opened": the page
    // would lose its title or a row's description without a word.
    if (short_of_resources(GetLastError())) fail(last_error(Doing::kOther), path);
    return nullptr;
  }
  auto source = std::make_unique<FileSource>(file, name);
  if (!is_disk_file(file) || !owners_match(name, file)) return nullptr;
  return source;
}

}  // namespace ombrelta
