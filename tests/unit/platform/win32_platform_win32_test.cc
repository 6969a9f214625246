// The Windows platform layer on real temporary folders (run under Wine by
// the Windows suite).
#include "platform/win32_platform_win32.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "platform/error_map_win32.h"
#include "platform/file_error.h"
#include "platform/unfinished_name.h"
#include "support/files.h"
#include "support/in_temp_folder.h"

namespace ombrelta {
namespace {

using testing::exists;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

// True when the program runs under Wine rather than on Windows.
bool under_wine() {
  // Only Wine's ntdll exports wine_get_version, so finding that export is enough to tell Wine from
  // Windows.
  return GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
}

using Win32PlatformTest = testing::InTempFolder<Win32Platform>;
using testing::strings;

// Listing returns the raw entries of the folder, "." and ".." included, and a folder that does not
// exist lists as empty rather than failing.
TEST_F(Win32PlatformTest, ListsEveryEntryDotEntriesIncluded) {
  for (const char* name : {"b.jpg", "A.gif", "notes.txt"}) write_file(dir_ / name, "");
  std::filesystem::create_directory("Sub");
  auto names = strings(os_.list(""));
  std::sort(names.begin(), names.end());  // the system's order is its own
  EXPECT_EQ(names, (std::vector<std::string>{".", "..", "A.gif", "Sub", "b.jpg", "notes.txt"}));
  EXPECT_TRUE(os_.list("missing/").empty());
}

// The attribute word holds the system's bits. A folder has 0x10, and adding hidden makes it 0x12.
// A freshly written file carries its archive bit, 0x20, and adding read-only makes it 0x21.
// Folders report size 0.
TEST_F(Win32PlatformTest, AttributeWordsAndSizesFromTheFindData) {
  std::filesystem::create_directory("plain");
  std::filesystem::create_directory("hidden");
  ASSERT_TRUE(SetFileAttributesA("hidden", FILE_ATTRIBUTE_HIDDEN));
  write_file(dir_ / "file.txt", "12345");
  write_file(dir_ / "ro.txt", "1");
  ASSERT_TRUE(SetFileAttributesA("ro.txt", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY));
  struct Case {
    const char* name;
    std::uint32_t attr;
    std::int32_t size;
  };
  // The folder is listed before describe is asked about its names, and describe, unlike lookup,
  // does not match FILE.TXT to file.txt.
  os_.list("");
  for (const Case& c : {Case{"plain", 0x10, 0}, Case{"hidden", 0x12, 0}, Case{"file.txt", 0x20, 5},
                        Case{"ro.txt", 0x21, 1}}) {
    for (const auto& e : {os_.describe("", c.name), os_.lookup(c.name)}) {
      ASSERT_TRUE(e) << c.name;
      EXPECT_EQ(e->attr, c.attr) << c.name;
      EXPECT_EQ(e->size, c.size) << c.name;
    }
  }
  EXPECT_FALSE(os_.describe("", "gone"));
  EXPECT_FALSE(os_.describe("", "FILE.TXT")) << "a listed name has exactly its bytes";
}

// The file is extended to 3,000,000,000 bytes. size keeps the low 32 bits as a signed number,
// 3,000,000,000 - 4,294,967,296 = -1,294,967,296, while true_size keeps all 64.
TEST_F(Win32PlatformTest, SizeIsTheLow32BitsAndTimeIsLocalInEvenSeconds) {
  const HANDLE file =
      CreateFileA("big.jpg", GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  LARGE_INTEGER size{};
  size.QuadPart = 3'000'000'000LL;
  ASSERT_TRUE(SetFilePointerEx(file, size, nullptr, FILE_BEGIN) && SetEndOfFile(file));
  // The odd second 7 is expected back as 6, the even second just below it.
  const SYSTEMTIME written{2024, 3, 2, 5, 7, 9, 7, 0};  // 2024-03-05 07:09:07 local time
  FILETIME local{}, utc{};
  ASSERT_TRUE(SystemTimeToFileTime(&written, &local) && LocalFileTimeToFileTime(&local, &utc));
  ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &utc));
  CloseHandle(file);
  // Looked up in upper case, the entry still carries the name as it is stored on disk.
  const auto e = os_.lookup("BIG.JPG");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->name.view(), "big.jpg");
  EXPECT_EQ(e->size, -1'294'967'296);
  EXPECT_EQ(e->true_size, 3'000'000'000ULL);
  EXPECT_EQ(e->time, (FileTime{2024, 3, 5, 7, 9, 6}));
}

TEST_F(Win32PlatformTest, LookupIgnoresCaseAndTakesNoPatterns) {
  write_file(dir_ / "Thumbs/A.JPG", "1");
  // Both the folder part and the file part match regardless of case, and the stored spelling comes
  // back.
  EXPECT_EQ(os_.lookup("Thumbs/a.jpg")->name.view(), "A.JPG");
  EXPECT_EQ(os_.lookup("thumbs/a.jpg")->name.view(), "A.JPG");
  // Wildcards and characters that Windows forbids in names find nothing instead of matching as a
  // pattern. A path with an empty name, or with a missing folder, finds nothing too.
  for (const char* path : {"Thumbs/*.JPG", "Thumbs/?.JPG", "Thumbs/<", "Thumbs/\"", "Thumbs/",
                           "Thumbs/b.jpg", "missing/a.jpg"}) {
    EXPECT_EQ(os_.lookup(path), std::nullopt) << path;
  }
}

TEST_F(Win32PlatformTest, RenameNeverReplacesAFile) {
  write_file(dir_ / "t/M_BEACH.JPG", "copy");
  // The source is found regardless of case, so m_Beach.jpg renames the stored M_BEACH.JPG.
  os_.rename("t/m_Beach.jpg", "t/Beach.jpg");
  EXPECT_EQ(read_file(dir_ / "t/Beach.jpg"), "copy");
  EXPECT_FALSE(exists(dir_ / "t/M_BEACH.JPG"));

  write_file(dir_ / "t/m_a.jpg", "small");
  write_file(dir_ / "t/A.JPG", "other");
  // a.jpg already exists as A.JPG, since names ignore case. The rename fails with 5, and neither
  // file changes. A missing source fails with 2.
  EXPECT_EQ(error_of([&] { os_.rename("t/m_a.jpg", "t/a.jpg"); }), 5);
  EXPECT_EQ(read_file(dir_ / "t/m_a.jpg"), "small");
  EXPECT_EQ(read_file(dir_ / "t/A.JPG"), "other");
  EXPECT_EQ(error_of([&] { os_.rename("t/m_gone.jpg", "t/gone.jpg"); }), 2);
}

TEST_F(Win32PlatformTest, ChangeDirReportsMissingFoldersAsPathNotFound) {
  std::filesystem::create_directories("photos/summer");
  os_.change_dir("photos\\summer");
  EXPECT_TRUE(os_.full_path().ends_with("\\photos\\summer")) << os_.full_path();
  EXPECT_FALSE(os_.at_root());
  // Whether the last part or an earlier part is missing, the error is 3. The error map below turns
  // file not found into 3 while a folder is being changed.
  EXPECT_EQ(error_of([&] { os_.change_dir("missing"); }), 3);
  EXPECT_EQ(error_of([&] { os_.change_dir("missing\\deeper"); }), 3);
}

TEST_F(Win32PlatformTest, ADriveRootHasNoParent) {
  char windows[MAX_PATH] = {};
  // The first two characters of the Windows folder are its drive letter and colon, so the returned
  // length must exceed 2.
  ASSERT_GT(GetWindowsDirectoryA(windows, MAX_PATH), 2u);
  const std::string root = std::string(windows, 2) + "\\";  // "C:\"
  os_.change_dir(root);
  EXPECT_EQ(os_.full_path(), root);
  EXPECT_TRUE(os_.at_root());
}

TEST_F(Win32PlatformTest, OpensOnlyFilesOnDisk) {
  write_file(dir_ / "index.txt", "0123456789");
  std::filesystem::create_directory("dir.txt");
  auto text = os_.open_text("INDEX.TXT");
  ASSERT_NE(text, nullptr) << "letter case does not matter on Windows";
  char buffer[8] = {};
  // Reading 8 bytes at offset 6 of a 10-byte file returns the 4 that remain. At the end of the
  // file or beyond it, the count is 0, not an error.
  EXPECT_EQ(text->read_at(6, buffer, sizeof buffer), 4u);
  EXPECT_EQ(std::string(buffer, 4), "6789");
  EXPECT_EQ(text->read_at(10, buffer, sizeof buffer), 0u);
  EXPECT_EQ(text->read_at(1'000, buffer, sizeof buffer), 0u);
  // A folder, a missing file and the device names NUL and CON all give no reader.
  for (const char* name : {"dir.txt", "missing.txt", "NUL", "CON"}) {
    EXPECT_EQ(os_.open_text(name), nullptr) << name;
  }
}

// The unfinished pages that creations left in the working folder.
std::vector<std::string> unfinished_pages() {
  std::vector<std::string> found;
  for (const auto& e : std::filesystem::directory_iterator(".")) {
    const std::string name = e.path().filename().string();
    if (name.starts_with(".ombrelta-page-")) found.push_back(name);
  }
  return found;
}

TEST_F(Win32PlatformTest, APageReplacesItsNameOnlyWhenClosed) {
  write_file(dir_ / "zdia0002.html", "older and longer");
  {
    // While the page is open, its bytes go to a dot-named file beside it, and the old page is left
    // untouched.
    auto page = os_.create_page("zdia0002.html");
    page->write("new");
    ASSERT_EQ(unfinished_pages().size(), 1u) << "a dot file beside the page";
    EXPECT_EQ(read_file(dir_ / "zdia0002.html"), "older and longer");
  }
  // Dropped before its close (a failed run): the old page stays, nothing else.
  EXPECT_EQ(read_file(dir_ / "zdia0002.html"), "older and longer");
  EXPECT_TRUE(unfinished_pages().empty());
  // Closing the page replaces an existing page and creates a missing one alike, and leaves no dot
  // file in either case.
  for (const char* name : {"zdia0002.html", "zdia0003.html"}) {
    auto page = os_.create_page(name);
    page->write("new");
    page->close();
    EXPECT_EQ(read_file(dir_ / name), "new") << name;
  }
  EXPECT_TRUE(unfinished_pages().empty());
}

TEST_F(Win32PlatformTest, AReplacedPageKeepsItsAttributes) {
  if (under_wine())
    GTEST_SKIP() << "Wine's ReplaceFile moves the new file without the old one's attributes";
  write_file(dir_ / "index.html", "old");
  ASSERT_TRUE(SetFileAttributesA("index.html", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  auto page = os_.create_page("index.html");
  page->write("new");
  page->close();
  EXPECT_EQ(read_file(dir_ / "index.html"), "new");
  // The hidden bit set on the old file must survive on the new one.
  EXPECT_NE(GetFileAttributesA("index.html") & FILE_ATTRIBUTE_HIDDEN, 0u);
  SetFileAttributesA("index.html", FILE_ATTRIBUTE_NORMAL);
}

TEST_F(Win32PlatformTest, CreatePageRefusesFoldersAndReadOnlyFiles) {
  std::filesystem::create_directory("zdia0001.html");
  EXPECT_EQ(error_of([&] { os_.create_page("zdia0001.html"); }), 5);
  write_file(dir_ / "index.html", "old");
  ASSERT_TRUE(SetFileAttributesA("index.html", FILE_ATTRIBUTE_READONLY));
  // A read-only page is refused with 5 before anything is written: its old bytes stay, and no dot
  // file is left. A folder with the page's name is refused the same way.
  EXPECT_EQ(error_of([&] { os_.create_page("index.html"); }), 5);
  EXPECT_EQ(read_file(dir_ / "index.html"), "old");
  // Read-only is cleared because DeleteFile refuses read-only files.
  SetFileAttributesA("index.html", FILE_ATTRIBUTE_NORMAL);
  EXPECT_TRUE(unfinished_pages().empty());
}

TEST_F(Win32PlatformTest, TheFolderLockIsHeldUntilThePlatformEnds) {
  // The lock name comes from the folder path and ignores letter case. One folder spelled two ways
  // shares a lock, while a subfolder gets its own.
  const std::string name = os_.folder_lock_name();
  EXPECT_EQ(folder_lock_name("C:\\Pics"), folder_lock_name("c:\\pics")) << "letter case";
  EXPECT_NE(folder_lock_name("C:\\Pics\\other"), folder_lock_name("C:\\Pics"));
  // Tried from another thread: a mutex lets its own thread in again.
  const auto can_lock = [&] {
    bool locked = false;
    std::thread([&] {
      const HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, name.c_str());
      if (mutex == nullptr) {
        locked = true;  // nobody holds it
        return;
      }
      const DWORD waited = WaitForSingleObject(mutex, 0);
      // WAIT_ABANDONED also hands over ownership, so it counts as acquired and is released like a
      // normal wait.
      locked = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
      if (locked) ReleaseMutex(mutex);
      CloseHandle(mutex);
    }).join();
    return locked;
  };
  const std::string leftover = unfinished_page_name(4321, 7);
  write_file(dir_ / leftover, "");
  write_file(dir_ / ".keep", "");
  {
    Win32Platform run;
    // Taking the lock deletes a file in the unfinished-page form, as a killed run would leave, but
    // keeps other dot files such as .keep.
    run.lock_folder();
    EXPECT_FALSE(can_lock()) << "a second run waits";
    EXPECT_FALSE(exists(dir_ / leftover)) << "left by a run killed outright";
    EXPECT_TRUE(exists(dir_ / ".keep"));
  }
  EXPECT_TRUE(can_lock());
}

// reported_error passes most system codes through unchanged, such as 5, 112, 123, 183 and 232, but
// adapts three. File not found while changing folder becomes 3. Already exists while renaming
// becomes 5. Any of the three closed-pipe codes while writing the console becomes 109. A zero code
// gives 31, not 0.
TEST(ErrorMap, SystemCodesWithThreeAdaptations) {
  struct Case {
    unsigned long code;
    Doing doing;
    int number;
  };
  for (const Case& c :
       {Case{ERROR_FILE_NOT_FOUND, Doing::kChangingFolder, 3},
        Case{ERROR_FILE_NOT_FOUND, Doing::kOther, 2},
        Case{ERROR_PATH_NOT_FOUND, Doing::kChangingFolder, 3},
        Case{ERROR_ALREADY_EXISTS, Doing::kRenaming, 5},
        Case{ERROR_ALREADY_EXISTS, Doing::kOther, 183},
        Case{ERROR_NO_DATA, Doing::kWritingConsole, 109},
        Case{ERROR_PIPE_NOT_CONNECTED, Doing::kWritingConsole, 109},
        Case{ERROR_NO_DATA, Doing::kOther, 232},
        Case{ERROR_BROKEN_PIPE, Doing::kWritingConsole, 109},
        Case{ERROR_ACCESS_DENIED, Doing::kOther, 5}, Case{ERROR_DISK_FULL, Doing::kOther, 112},
        Case{ERROR_INVALID_NAME, Doing::kChangingFolder, 123},
        Case{ERROR_SUCCESS, Doing::kOther, 31}}) {
    EXPECT_EQ(reported_error(c.code, c.doing), c.number) << c.code;
  }
}

}  // namespace
}  // namespace ombrelta
