// One run per folder: a named mutex of the working folder's full path, held
// to the end of the run. The system releases it when the process ends, even
// when it is killed outright.
#include <windows.h>

#include <cstdint>
#include <string>

#include "platform/error_map_win32.h"
#include "platform/file_error.h"
#include "platform/unfinished_name.h"
#include "platform/win32_platform_win32.h"

namespace ombrelta {

namespace {

// The working folder as the system names it (the final path, links and
// short names resolved), else as the process sees it.
std::string final_path_of_working_folder(Win32Platform& os) {
  const HANDLE folder = CreateFileA(".", 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (folder != INVALID_HANDLE_VALUE) {
    std::string path(MAX_PATH, '\0');
    DWORD n = GetFinalPathNameByHandleA(folder, path.data(), static_cast<DWORD>(path.size()), 0);
    if (n >= path.size()) {
      path.resize(n);
      n = GetFinalPathNameByHandleA(folder, path.data(), static_cast<DWORD>(path.size()), 0);
    }
    CloseHandle(folder);
    if (n > 0 && n < path.size()) return path.substr(0, n);
  }
  return os.full_path();
}

// Nothing is said when there was no wait.
void say_waiting() {
  const std::string line = std::string(kWaitingLine) + "\r\n";
  DWORD done = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), line.data(), static_cast<DWORD>(line.size()), &done,
            nullptr);
}

// Deletes the unfinished pages that a run killed outright left behind. Only
// under the lock: then no other run can be writing them.
void remove_leftovers() {
  WIN32_FIND_DATAA data;
  const HANDLE find = FindFirstFileA(".ombrelta-page-*", &data);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    if (is_unfinished_page_name(data.cFileName)) DeleteFileA(data.cFileName);
  } while (FindNextFileA(find, &data));
  FindClose(find);
}

}  // namespace

std::string folder_lock_name(std::string_view full_path) {
  // A hash keeps the name short and free of backslashes (FNV-1a, 64 bits).
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (const char c : full_path) {
    const unsigned char b = static_cast<unsigned char>(c);
    hash = (hash ^ (b >= 'a' && b <= 'z' ? b - 'a' + 'A' : b)) * 0x100000001b3ull;
  }
  std::string name = "Global\\ombrelta-folder-";
  for (int shift = 60; shift >= 0; shift -= 4) name += "0123456789abcdef"[(hash >> shift) & 0xf];
  return name;
}

std::string Win32Platform::folder_lock_name() {
  return ombrelta::folder_lock_name(final_path_of_working_folder(*this));
}

Win32Platform::~Win32Platform() {
  if (folder_lock_ == nullptr) return;
  ReleaseMutex(folder_lock_);
  CloseHandle(folder_lock_);
}

void Win32Platform::lock_folder() {
  if (folder_lock_ != nullptr) return;
  const std::string name = folder_lock_name();
  // Every user's runs must see the same lock: a security descriptor without
  // an access list lets any of them wait for it.
  SECURITY_DESCRIPTOR open_to_all;
  InitializeSecurityDescriptor(&open_to_all, SECURITY_DESCRIPTOR_REVISION);
  SetSecurityDescriptorDacl(&open_to_all, TRUE, nullptr, FALSE);
  SECURITY_ATTRIBUTES attributes{sizeof attributes, &open_to_all, FALSE};
  HANDLE mutex = CreateMutexA(&attributes, FALSE, name.c_str());
  if (mutex == nullptr) {
    // Where the global namespace is closed to the process, the session's.
    const std::string local = "Local\\" + name.substr(name.find('\\') + 1);
    mutex = CreateMutexA(&attributes, FALSE, local.c_str());
  }
  if (mutex == nullptr) fail(last_error(Doing::kOther), ".");
  DWORD waited = WaitForSingleObject(mutex, 0);
  if (waited == WAIT_TIMEOUT) {
    say_waiting();
    waited = WaitForSingleObject(mutex, INFINITE);
  }
  // WAIT_ABANDONED: the run that held it was killed; the lock is this run's.
  if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
    const int number = last_error(Doing::kOther);
    CloseHandle(mutex);
    fail(number, ".");
  }
  folder_lock_ = mutex;
  remove_leftovers();
}

}  // namespace ombrelta
