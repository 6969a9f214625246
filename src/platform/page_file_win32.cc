// Pages: each one written to a new file of its own beside it and put in
// place of its name when it is complete, so that readers, a failed or
// stopped run and a run killed outright all leave a whole page behind, old
// or new. A page whose bytes did not change keeps its file.
#include <windows.h>

#include <memory>
#include <utility>

#include "platform/error_map_win32.h"
#include "platform/file_error.h"
#include "platform/stop_signals_win32.h"
#include "platform/unfinished_name.h"
#include "platform/win32_platform_win32.h"
#include "platform/write_all_win32.h"

namespace ombrelta {

namespace {

// A page being written into its unfinished file. Dropped before its close
// (a fatal error, a thrown exception), it deletes that file; the file of
// the page's name is never opened, so a link of that name is replaced, not
// written through.
class PageFile final : public PageSink {
 public:
  PageFile(std::string name, std::string unfinished, HANDLE file, bool replacing,
           bool replaces_plain_file)
      : name_(std::move(name)),
        unfinished_(std::move(unfinished)),
        file_(file),
        replacing_(replacing),
        replaces_plain_file_(replaces_plain_file) {
    slot_ = stop_signals::remember(unfinished_);
  }
  ~PageFile() override {
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
    if (!in_place_) DeleteFileA(unfinished_.c_str());
    stop_signals::forget(slot_);
  }
  PageFile(const PageFile&) = delete;
  PageFile& operator=(const PageFile&) = delete;

  void write(std::string_view block) override { write_all(file_, block, Doing::kOther, name_); }

  void close() override {
    // The new bytes reach the disk before they replace a page, so that a
    // power cut leaves the old page or the new one; a brand-new page
    // replaces nothing and is not flushed.
    if (replacing_ && !FlushFileBuffers(file_)) fail(last_error(Doing::kOther), name_);
    if (!CloseHandle(std::exchange(file_, INVALID_HANDLE_VALUE)))
      fail(last_error(Doing::kOther), name_);
    put_in_place();
    in_place_ = true;
  }

  void close_whole(std::string_view page) override {
    if (replaces_plain_file_ && keep(page)) return;
    if (!page.empty()) write(page);
    close();
  }

 private:
  // Keeps the file of the page's name when it is a plain file (one name, not
  // a link, not read-only) holding exactly `page`, with the time of now, as
  // a replacement would have (ReplaceFile keeps the creation time, the
  // attributes and the access rights); false when it does not or cannot be
  // kept, and then the page replaces it.
  bool keep(std::string_view page) {
    const HANDLE old = CreateFileA(name_.c_str(), GENERIC_READ | FILE_WRITE_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (old == INVALID_HANDLE_VALUE) return false;
    const bool kept = holds(old, page) && stamp_now(old);
    CloseHandle(old);
    if (!kept) return false;
    CloseHandle(std::exchange(file_, INVALID_HANDLE_VALUE));
    DeleteFileA(unfinished_.c_str());
    in_place_ = true;
    return true;
  }

  static bool holds(HANDLE old, std::string_view page) {
    BY_HANDLE_FILE_INFORMATION info;
    constexpr DWORD kNotPlain =
        FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_READONLY;
    if (!GetFileInformationByHandle(old, &info) || (info.dwFileAttributes & kNotPlain) != 0 ||
        info.nNumberOfLinks != 1 || info.nFileSizeHigh != 0 || info.nFileSizeLow != page.size()) {
      return false;
    }
    // One more byte than the page: a file that grew meanwhile is not the page.
    const auto bytes = std::make_unique<char[]>(page.size() + 1);
    std::size_t got = 0;
    DWORD n = 0;
    while (
        got <= page.size() &&
        ReadFile(old, bytes.get() + got, static_cast<DWORD>(page.size() + 1 - got), &n, nullptr) &&
        n > 0) {
      got += n;
    }
    return got == page.size() && page == std::string_view(bytes.get(), got);
  }

  static bool stamp_now(HANDLE old) {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return SetFileTime(old, nullptr, &now, &now) != 0;
  }

  // ReplaceFile keeps the attributes and the access rights of the file it
  // replaces; a new page, or one whose name is a link, is moved onto its
  // name, which replaces the link itself.
  void put_in_place() {
    if (replaces_plain_file_ &&
        ReplaceFileA(name_.c_str(), unfinished_.c_str(), nullptr,
                     REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr,
                     nullptr)) {
      return;
    }
    // Also when the old page has gone meanwhile, or ReplaceFile removed it
    // but could not move the new one onto its name.
    if (!MoveFileExA(unfinished_.c_str(), name_.c_str(), MOVEFILE_REPLACE_EXISTING))
      fail(last_error(Doing::kOther), name_);
  }

  std::string name_;
  std::string unfinished_;
  HANDLE file_;
  bool replacing_;
  bool replaces_plain_file_;
  int slot_ = -1;
  bool in_place_ = false;
};

}  // namespace

std::unique_ptr<PageSink> Win32Platform::create_page(std::string_view name) {
  const std::string path(name);
  const DWORD old = GetFileAttributesA(path.c_str());
  if (old == INVALID_FILE_ATTRIBUTES && GetLastError() != ERROR_FILE_NOT_FOUND)
    fail(last_error(Doing::kOther), name);
  const bool exists = old != INVALID_FILE_ATTRIBUTES;
  // A folder cannot be replaced by a page; a read-only file is refused, as
  // the system refuses to write it.
  if (exists && (old & FILE_ATTRIBUTE_DIRECTORY) != 0) fail(ERROR_ACCESS_DENIED, name);
  const bool link = exists && (old & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  if (exists && !link && (old & FILE_ATTRIBUTE_READONLY) != 0) fail(ERROR_ACCESS_DENIED, name);

  HANDLE file = INVALID_HANDLE_VALUE;
  const std::string unfinished =
      make_unfinished(GetCurrentProcessId(), page_serial_, [&](const std::string& name) {
        file = CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                           nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        return file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS;
      });
  if (file == INVALID_HANDLE_VALUE) fail(last_error(Doing::kOther), name);
  try {
    return std::make_unique<PageFile>(path, unfinished, file, exists, exists && !link);
  } catch (...) {
    CloseHandle(file);
    DeleteFileA(unfinished.c_str());
    throw;
  }
}

// The new file is made at once here too: a page kept deletes it again.
std::unique_ptr<PageSink> Win32Platform::create_steady_page(std::string_view name) {
  return create_page(name);
}

}  // namespace ombrelta
