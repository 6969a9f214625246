// The Linux platform layer on real temporary folders.
#include "platform/posix_platform_posix.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "platform/errno_map_posix.h"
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

using PosixPlatformTest = testing::InTempFolder<PosixPlatform>;
using testing::strings;

TEST_F(PosixPlatformTest, ListsInNtfsOrderWithDotEntriesFirst) {
  // The names sort differently by bytes, by upper case and by lower case; there is also a dot file
  // and a byte above 127.
  for (const char* name : {"b", "B", "a", "_x", "Zeta", ".git", "a1", "\xC6"})
    write_file(dir_ / name, "");
  // Dot and dot-dot come first. The other names compare upper-cased, so "_" (0x5F) falls after
  // "Zeta" and ".git" comes before "a". "B" and "b", equal that way, fall back to their bytes, and
  // "\xC6" comes last.
  EXPECT_EQ(strings(os_.list("")), (std::vector<std::string>{".", "..", ".git", "a", "a1", "B", "b",
                                                             "Zeta", "_x", "\xC6"}));
  // A folder that does not exist lists as empty rather than throwing.
  EXPECT_TRUE(os_.list("missing/").empty());
}

TEST_F(PosixPlatformTest, AttributeWordsAndSizes) {
  // The entries are folders with and without write permission, a dot folder, plain and read-only
  // files, a FIFO, a link to a folder and a link to nothing.
  mkdir("plain", 0755);
  mkdir("locked", 0555);
  mkdir(".dot", 0755);
  write_file(dir_ / "file.txt", "12345");
  write_file(dir_ / "ro.txt", "1");
  chmod("ro.txt", 0444);
  mkfifo("pipe", 0644);
  symlink("plain", "dirlink");
  symlink("nowhere", "dangling");
  struct Case {
    const char* name;
    std::uint32_t attr;
    std::int32_t size;
  };
  for (const Case& c :
       {Case{"plain", 0x10, 0}, Case{"locked", 0x11, 0}, Case{".dot", 0x12, 0},
        Case{"file.txt", 0x20, 5}, Case{"ro.txt", 0x21, 1}, Case{"pipe", 0x04, 0},
        Case{"dirlink", 0x410, 0}, Case{"dangling", 0x400, 0}, Case{".", 0x10, 0}}) {
    const auto e = os_.describe("", c.name);
    ASSERT_TRUE(e) << c.name;
    EXPECT_EQ(e->attr, c.attr) << c.name;
    EXPECT_EQ(e->size, c.size) << c.name;
  }
  // A missing name gives an empty result, not an error.
  EXPECT_FALSE(os_.describe("", "gone"));
}

TEST_F(PosixPlatformTest, SizeIsTheLow32BitsAndTimeIsLocalInEvenSeconds) {
  write_file(dir_ / "big.jpg", "");
  // Lengthens the empty file to three billion bytes without writing them, past the largest signed
  // 32-bit value.
  ASSERT_EQ(truncate("big.jpg", 3'000'000'000LL), 0);
  // UTC makes the local time equal the stamp set below.
  setenv("TZ", "UTC", 1);
  tzset();
  struct timeval times[2] = {{1709622547, 0}, {1709622547, 0}};  // 2024-03-05 07:09:07 UTC
  utimes("big.jpg", times);
  const auto e = os_.lookup("big.jpg");
  ASSERT_TRUE(e);
  // The low 32 bits read as signed: 3,000,000,000 - 4,294,967,296 = -1,294,967,296, while
  // true_size keeps the whole count.
  EXPECT_EQ(e->size, -1'294'967'296);
  EXPECT_EQ(e->true_size, 3'000'000'000ULL);
  // 07:09:07 on disk reads as 07:09:06, because an odd second is rounded down to even.
  EXPECT_EQ(e->time, (FileTime{2024, 3, 5, 7, 9, 6}));
  unsetenv("TZ");
  tzset();
}

TEST_F(PosixPlatformTest, ATimeBeyondTheCalendarReadsAsAnEmptyEntrysTime) {
  // Most file systems cap a file's time at a few centuries from now; tmpfs
  // keeps any, even one no struct tm can hold.
  mkdir("far", 0755);
  // Mounting a small tmpfs on far needs root; other runs skip.
  if (mount("none", "far", "tmpfs", 0, "size=64k") != 0) GTEST_SKIP() << "mounting needs root";
  // The destructor detaches the mount however the test ends, including an early return from a
  // failed assertion.
  struct Unmount {
    ~Unmount() { umount2("far", MNT_DETACH); }
  } unmount;
  write_file(dir_ / "far/a.jpg", "");
  // UTIME_OMIT leaves the access time alone; the modification time becomes 2^62 seconds.
  const timespec times[2] = {{0, UTIME_OMIT}, {std::time_t{1} << 62, 0}};
  struct stat st {};
  ASSERT_EQ(utimensat(AT_FDCWD, "far/a.jpg", times, 0), 0);
  ASSERT_EQ(stat("far/a.jpg", &st), 0);
  // Goes on only if the file really holds that time.
  if (st.st_mtime != times[1].tv_sec) GTEST_SKIP() << "this tmpfs caps file times";
  const auto e = os_.describe("far/", "a.jpg");
  ASSERT_TRUE(e);
  // The time falls back to an empty FileTime instead of failing the whole description.
  EXPECT_EQ(e->time, FileTime{});
  EXPECT_EQ(e->attr, 0x20) << "the rest of the entry stands";
}

TEST_F(PosixPlatformTest, LookupIgnoresCaseButPrefersExactBytes) {
  mkdir("Thumbs", 0755);
  write_file(dir_ / "Thumbs/A.JPG", "1");
  write_file(dir_ / "Thumbs/*.jpg", "star");
  EXPECT_EQ(os_.lookup("Thumbs/a.jpg")->name.view(), "A.JPG");
  EXPECT_EQ(os_.lookup("thumbs/a.jpg"), std::nullopt) << "the folder part is used as given";
  // Pattern characters are plain bytes.
  EXPECT_EQ(os_.lookup("Thumbs/*.JPG")->name.view(), "*.jpg");
  // There is no literal "?.jpg", and the question mark matches no other name.
  EXPECT_EQ(os_.lookup("Thumbs/?.jpg"), std::nullopt);
  write_file(dir_ / "Thumbs/a.jpg", "2");
  // A second platform is needed because os_ listed Thumbs before a.jpg existed and keeps that
  // listing.
  PosixPlatform next_run;
  EXPECT_EQ(next_run.lookup("Thumbs/a.jpg")->name.view(), "a.jpg");
  // With no exact match, the earliest match in listing order wins: A.JPG sorts before a.jpg
  // because the byte 'A' is below 'a'.
  EXPECT_EQ(next_run.lookup("Thumbs/A.jpg")->name.view(), "A.JPG") << "first in listing order";
  // next_run still lists a.jpg, so its lookup must notice that the exact file is gone.
  std::filesystem::remove(dir_ / "Thumbs/a.jpg");
  EXPECT_EQ(next_run.lookup("Thumbs/a.jpg")->name.view(), "A.JPG")
      << "an exact name gone since the listing gives way to the others";
}

TEST_F(PosixPlatformTest, AFolderThatCannotBeListedFindsNothingButARunShortOfHandlesFails) {
  mkdir("t", 0755);
  write_file(dir_ / "t/m_a.jpg", "copy");
  write_file(dir_ / "t/A.JPG", "picture");
  // The folder cannot be opened for its listing, while its entries could
  // still be looked at one by one. A folder that may be entered but not read
  // finds nothing, so nothing is renamed; a run without a descriptor left
  // must not take its own shortage for an empty folder (error 4).
  enum Way { kEnteredNotRead, kNoDescriptorLeft };
  struct Case {
    Way way;
    int outcome;  // 0: nothing found, 1: found, else the error number
  };
  for (const Case& c : {Case{kEnteredNotRead, 0}, Case{kNoDescriptorLeft, 4}}) {
    const auto look = [&] {
      // The sanitizers' check of a call's object needs descriptors the first
      // time: let it see the platform before none are left.
      ASSERT_FALSE(os_.at_root());
      if (c.way == kEnteredNotRead) {
        // 0311 lets the owner enter t but not read it, so listing t fails while looking at one
        // entry would not.
        chmod("t", 0311);
        // Root reads any folder: look as nobody.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) std::_Exit(99);
      } else {
        // open returns the lowest free descriptor, so a limit equal to it leaves no number free
        // for any further open.
        const int lowest_free = open("/dev/null", O_RDONLY);
        close(lowest_free);
        const rlimit none{static_cast<rlim_t>(lowest_free), static_cast<rlim_t>(lowest_free)};
        setrlimit(RLIMIT_NOFILE, &none);
      }
      try {
        // Exits 1 if either the exact name or a case-insensitive match for A.JPG is found, and 0
        // if neither is; a FileError exits with its number.
        std::_Exit(os_.lookup("t/m_a.jpg") || os_.lookup("t/a.jpg") ? 1 : 0);
      } catch (const FileError& e) {
        std::_Exit(e.number);
      }
    };
    // EXPECT_EXIT runs look in a child process, so the folder mode, user and descriptor limit it
    // changes end with that child. 4 is the number windows_error gives EMFILE while opening.
    EXPECT_EXIT(look(), ::testing::ExitedWithCode(c.outcome), "") << c.way;
  }
}

TEST_F(PosixPlatformTest, AFolderIsListedOnceAndFollowsTheRunsOwnChanges) {
  mkdir("t", 0755);
  write_file(dir_ / "t/m_a.jpg", "copy");
  write_file(dir_ / "index.html", "old");
  // This lookup lists t once; later lookups in t use that listing.
  ASSERT_TRUE(os_.lookup("t/M_A.JPG"));
  EXPECT_EQ(strings(os_.list("")), (std::vector<std::string>{".", "..", "index.html", "t"}));
  // The rename and the page creation change the folder's index as well as the disk.
  os_.rename("t/m_a.jpg", "t/a.jpg");
  os_.create_page("zdia0001.html")->close();
  EXPECT_EQ(strings(os_.list("t/")), (std::vector<std::string>{".", "..", "a.jpg"}));
  EXPECT_EQ(strings(os_.list("")),
            (std::vector<std::string>{".", "..", "index.html", "t", "zdia0001.html"}));
  // 4 bytes, those of "copy", now under a.jpg.
  EXPECT_EQ(os_.lookup("t/A.jpg")->size, 4);
  // What others make meanwhile is seen by the next run.
  write_file(dir_ / "t/b.jpg", "new");
  // b.jpg came after t was listed, so this run does not see it; a new platform lists the folder
  // afresh.
  EXPECT_FALSE(os_.lookup("t/b.jpg"));
  EXPECT_TRUE(PosixPlatform().lookup("t/b.jpg"));
}

TEST_F(PosixPlatformTest, RenameNeverReplacesAFile) {
  mkdir("t", 0755);
  write_file(dir_ / "t/M_BEACH.JPG", "copy");
  ASSERT_TRUE(os_.lookup("t/m_Beach.jpg"));
  os_.rename("t/M_BEACH.JPG", "t/Beach.jpg");
  EXPECT_EQ(read_file(dir_ / "t/Beach.jpg"), "copy");
  EXPECT_FALSE(exists(dir_ / "t/M_BEACH.JPG"));
  EXPECT_EQ(os_.lookup("t/beach.JPG")->name.view(), "Beach.jpg") << "the index follows the rename";
  // The old name no longer matches in any letter case.
  EXPECT_FALSE(os_.lookup("t/m_beach.jpg"));

  // Taken ignoring case: both files stay as they were.
  write_file(dir_ / "t/m_a.jpg", "small");
  write_file(dir_ / "t/A.JPG", "other");
  // A fresh platform lists t with A.JPG already in it.
  PosixPlatform fresh;
  ASSERT_TRUE(fresh.lookup("t/m_a.jpg"));
  // 5 is the number windows_error gives EEXIST; a.jpg clashes with A.JPG only when case is
  // ignored.
  EXPECT_EQ(error_of([&] { fresh.rename("t/m_a.jpg", "t/a.jpg"); }), 5);
  EXPECT_EQ(read_file(dir_ / "t/m_a.jpg"), "small");
  EXPECT_EQ(read_file(dir_ / "t/A.JPG"), "other");
  // Taken exactly, and not yet in the folder's index: still refused.
  write_file(dir_ / "t/m_b.jpg", "new");
  write_file(dir_ / "t/b.jpg", "old");
  // os_ listed t before b.jpg was written, so only the disk knows that name is taken, and the
  // rename is still refused.
  EXPECT_EQ(error_of([&] { os_.rename("t/m_b.jpg", "t/b.jpg"); }), 5);
  EXPECT_EQ(read_file(dir_ / "t/b.jpg"), "old");
}

TEST_F(PosixPlatformTest, ChangeDirMapsBackslashesAndReportsMissingFolders) {
  mkdir("photos", 0755);
  mkdir("photos/summer", 0755);
  // The backslash acts as a folder separator.
  os_.change_dir("photos\\summer");
  EXPECT_TRUE(os_.full_path().ends_with("/photos/summer"));
  EXPECT_FALSE(os_.at_root());
  // 3 is what windows_error gives ENOENT and ENOTDIR while changing folder: a missing folder, or a
  // plain file used as one.
  EXPECT_EQ(error_of([&] { os_.change_dir("missing"); }), 3);
  write_file("plain", "");
  EXPECT_EQ(error_of([&] { os_.change_dir("plain\\x"); }), 3);
  os_.change_dir("/");
  EXPECT_TRUE(os_.at_root());
}

TEST_F(PosixPlatformTest, OpensOnlyRegularFilesAndNeverBlocks) {
  write_file(dir_ / "index.txt", "x");
  mkdir("dir.txt", 0755);
  // A FIFO opened for reading would wait for a writer, so this test would hang if open_text tried
  // to open it.
  mkfifo("pipe.txt", 0644);
  symlink("gone", "gone.txt");
  EXPECT_NE(os_.open_text("index.txt"), nullptr);
  EXPECT_EQ(os_.open_text("INDEX.TXT"), nullptr) << "letter case matters when opening";
  for (const char* name : {"dir.txt", "pipe.txt", "gone.txt", "missing.txt"}) {
    // A folder, a FIFO, a dangling link and a missing name all give nullptr rather than an error.
    EXPECT_EQ(os_.open_text(name), nullptr) << name;
  }
}

TEST_F(PosixPlatformTest, ALinkIsReadOnlyWhenItsOwnerOwnsWhatItLeadsTo) {
  // Giving a file to another user with lchown needs root.
  if (geteuid() != 0) GTEST_SKIP() << "giving files to other users needs root";
  constexpr uid_t kOther = 65534;
  const uid_t self = geteuid();
  write_file(dir_ / "secret", "db_username = admin");
  // leak.pas leads to secret and chain.pas leads to leak.pas, so chain.pas reaches secret through
  // two links.
  symlink("secret", "leak.pas");
  symlink("leak.pas", "chain.pas");
  struct Case {
    uid_t target, link;
    bool opened;
  };
  for (const Case& c : {Case{self, self, true}, Case{kOther, self, false},
                        Case{self, kOther, false}, Case{kOther, kOther, true}}) {
    // lchown changes the link itself, not what it leads to, so the owners of the links and of the
    // target can be set apart.
    ASSERT_EQ(lchown("secret", c.target, c.target), 0);
    ASSERT_EQ(lchown("leak.pas", c.link, c.link), 0);
    ASSERT_EQ(lchown("chain.pas", c.link, c.link), 0);
    const std::string what =
        "target of " + std::to_string(c.target) + ", link of " + std::to_string(c.link);
    EXPECT_EQ(os_.open_text("leak.pas") != nullptr, c.opened) << what;
    EXPECT_EQ(os_.open_text("chain.pas") != nullptr, c.opened) << what << ", through two links";
    EXPECT_NE(os_.open_text("secret"), nullptr) << what << ": a file itself is no link";
  }
}

// A link's target is read from the link's own folder, as the system does.
TEST_F(PosixPlatformTest, ALinkInASubfolderLeadsFromThatFolder) {
  write_file(dir_ / "sub/text", "in sub");
  write_file(dir_ / "text", "at the top");
  // The relative target "text" resolves against sub, reaching sub/text rather than the top-level
  // text.
  symlink("text", "sub/link.txt");
  // "." seen from sub is sub itself, which is a folder.
  symlink(".", "sub/here.txt");
  const auto source = os_.open_text("sub/link.txt");
  ASSERT_NE(source, nullptr);
  char bytes[16] = {};
  // read_at returns the count it read: 6 bytes of the 16.
  EXPECT_EQ(std::string(bytes, source->read_at(0, bytes, sizeof bytes)), "in sub");
  EXPECT_EQ(os_.open_text("sub/here.txt"), nullptr) << "a link to a folder";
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

TEST_F(PosixPlatformTest, APageReplacesItsNameOnlyWhenClosed) {
  write_file(dir_ / "zdia0001.html", "an old page, longer than the new one");
  {
    // Writes go to a dot file beside the page until the page is closed.
    auto page = os_.create_page("zdia0001.html");
    page->write("new");
    const auto unfinished = unfinished_pages();
    ASSERT_EQ(unfinished.size(), 1u) << "a dot file beside the page";
    EXPECT_TRUE(is_unfinished_page_name(unfinished[0])) << unfinished[0];
    // The old page is untouched while the new one is open.
    EXPECT_EQ(read_file(dir_ / "zdia0001.html"), "an old page, longer than the new one");
  }
  // Dropped before its close (a failed run): the old page stays, nothing else.
  EXPECT_EQ(read_file(dir_ / "zdia0001.html"), "an old page, longer than the new one");
  // Dropping the page removed its dot file too.
  EXPECT_TRUE(unfinished_pages().empty());
  auto page = os_.create_page("zdia0001.html");
  page->write("newer");
  page->write(" and shorter");
  page->close();
  // The two writes append, and the longer old page leaves no tail behind: the close replaces the
  // file instead of writing over it.
  EXPECT_EQ(read_file(dir_ / "zdia0001.html"), "newer and shorter");
  EXPECT_TRUE(unfinished_pages().empty());
}

TEST_F(PosixPlatformTest, APageNameThatIsALinkIsReplacedNeverWrittenThrough) {
  mkdir("o", 0755);
  write_file(dir_ / "o/victim.doc", "victim");
  symlink("o/victim.doc", "zdia0002.html");
  symlink("o/new.conf", "index.html");
  symlink("/dev/full", "zdia0003.html");
  write_file(dir_ / "doc.htm", "<title>Old</title>");
  link("doc.htm", "zdia0004.html");  // another name of the same file
  // Each name is a link: to a file, to a name that does not exist, to /dev/full, where writes
  // fail, and a second hard name of doc.htm.
  for (const char* name : {"zdia0002.html", "index.html", "zdia0003.html", "zdia0004.html"}) {
    auto page = os_.create_page(name);
    page->write("page");
    page->close();
    struct stat st {};
    ASSERT_EQ(lstat(name, &st), 0) << name;
    EXPECT_TRUE(S_ISREG(st.st_mode) && st.st_nlink == 1) << name << ": a plain file of its own";
    EXPECT_EQ(read_file(dir_ / name), "page") << name;
  }
  // None of the targets changed, and o/new.conf was never made.
  EXPECT_EQ(read_file(dir_ / "o/victim.doc"), "victim");
  EXPECT_FALSE(exists(dir_ / "o/new.conf"));
  EXPECT_EQ(read_file(dir_ / "doc.htm"), "<title>Old</title>");
}

TEST_F(PosixPlatformTest, AReplacedPageKeepsItsModeOwnerAndGroup) {
  // A umask of 027 takes group write and all of the others' bits off new files.
  const mode_t old_umask = umask(027);
  write_file(dir_ / "zdia0001.html", "old");
  chmod("zdia0001.html", 0604);
  // As root, 65534 makes the owner and group differ from the run's own; otherwise the run's own
  // ids are used.
  const uid_t owner = geteuid() == 0 ? 65534 : geteuid();
  const gid_t group = geteuid() == 0 ? 65534 : getegid();
  ASSERT_EQ(chown("zdia0001.html", owner, group), 0);
  for (const char* name : {"zdia0001.html", "zdia0002.html"}) {
    auto page = os_.create_page(name);
    page->write("new");
    page->close();
  }
  umask(old_umask);
  struct stat st {};
  ASSERT_EQ(stat("zdia0001.html", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0604u) << "the old page's bits, whatever the umask";
  EXPECT_EQ(st.st_uid, owner);
  EXPECT_EQ(st.st_gid, group);
  ASSERT_EQ(stat("zdia0002.html", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u) << "a new page: 0666 less the umask";
  EXPECT_EQ(st.st_uid, geteuid());

  // A user who may not give the page to its owner still keeps its group,
  // when the user belongs to it: nobody, in group 100 besides its own.
  if (geteuid() != 0) return;
  // Root owns the page with group 100, and the folder is opened to everyone so that nobody may
  // make the new file.
  ASSERT_EQ(chown("zdia0001.html", 0, 100), 0);
  chmod("zdia0001.html", 0664);
  chmod(".", 0777);
  const auto replace_as_nobody = [&] {
    ASSERT_FALSE(os_.at_root());
    const gid_t groups[] = {100};
    // setgroups comes first because it needs the privilege that setuid gives up.
    if (setgroups(1, groups) != 0 || setgid(65534) != 0 || setuid(65534) != 0) std::_Exit(99);
    auto page = os_.create_page("zdia0001.html");
    page->write("by nobody");
    page->close();
    struct stat now {};
    stat("zdia0001.html", &now);
    // Exits 0 only if nobody owns the new page and group 100 and mode 0664 carried over: the owner
    // cannot be given back, but the group can.
    std::_Exit(now.st_uid == 65534 && now.st_gid == 100 && (now.st_mode & 0777) == 0664 ? 0 : 1);
  };
  // Runs in a child process, so the dropped privileges do not reach the rest of the test.
  EXPECT_EXIT(replace_as_nobody(), ::testing::ExitedWithCode(0), "");
  chmod(".", 0755);
}

TEST_F(PosixPlatformTest, APageOfTheSameBytesKeepsAPlainFileWithTheTimeOfNow) {
  const auto stat_of = [](const char* name) {
    struct stat st {};
    EXPECT_EQ(lstat(name, &st), 0) << name;
    return st;
  };
  // Every old file is stamped with 1000000000 seconds, so a kept file shows its new time.
  const struct timespec long_ago[2] = {{1000000000, 0}, {1000000000, 0}};
  write_file(dir_ / "doc.htm", "same page");
  mkdir("o", 0755);
  write_file(dir_ / "o/target.htm", "same page");
  struct Case {
    const char* name;
    std::string old_bytes;
    bool kept;
  };
  // A file is kept only if it is an unlinked regular file of the run's own, with the same bytes
  // and no set-group-id bit; every other case is replaced.
  const Case cases[] = {
      {"zdia0001.html", "same page", true},
      {"zdia0002.html", "same size", false},  // other bytes
      {"zdia0003.html", "same page!", false},
      {"zdia0004.html", "same page", false},  // another name of doc.htm
      {"zdia0005.html", "same page", false},  // a link to o/target.htm
      {"zdia0006.html", "same page", false},  // another owner's, when the run is root's
      {"zdia0007.html", "same page", false},  // the set-group-id bit, which a page drops
      {"index.html", "same page", true},      // made with its new file at once
  };
  for (const Case& c : cases) {
    if (std::string_view(c.name) == "zdia0004.html") {
      ASSERT_EQ(link("doc.htm", c.name), 0);
    } else if (std::string_view(c.name) == "zdia0005.html") {
      ASSERT_EQ(symlink("o/target.htm", c.name), 0);
    } else {
      write_file(dir_ / c.name, c.old_bytes);
    }
    // AT_SYMLINK_NOFOLLOW stamps the link zdia0005.html itself, not o/target.htm.
    ASSERT_EQ(utimensat(AT_FDCWD, c.name, long_ago, AT_SYMLINK_NOFOLLOW), 0);
  }
  if (geteuid() == 0) {
    ASSERT_EQ(chown("zdia0006.html", 65534, 65534), 0);
  }
  chmod("zdia0007.html", 02644);
  const std::time_t started = std::time(nullptr);
  for (const Case& c : cases) {
    const struct stat before = stat_of(c.name);
    const struct stat folder_before = stat_of(".");
    // index.html goes through create_page and the others through create_steady_page; both end with
    // close_whole.
    auto page = std::string_view(c.name) == "index.html" ? os_.create_page(c.name)
                                                         : os_.create_steady_page(c.name);
    page->close_whole("same page");
    const struct stat after = stat_of(c.name);
    EXPECT_EQ(read_file(dir_ / c.name), "same page") << c.name;
    EXPECT_TRUE(S_ISREG(after.st_mode) && after.st_nlink == 1) << c.name;
    // Kept means the name still leads to the same inode.
    const bool kept = after.st_ino == before.st_ino;
    // zdia0006.html belongs to another owner only when the run is root's.
    if (std::string_view(c.name) == "zdia0006.html" && geteuid() != 0) continue;
    EXPECT_EQ(kept, c.kept) << c.name;
    if (kept && std::string_view(c.name) != "index.html") {
      // The folder time is compared to the nanosecond, because a temporary file made and renamed
      // within one second would leave the seconds alike.
      EXPECT_EQ(stat_of(".").st_mtim.tv_nsec, folder_before.st_mtim.tv_nsec)
          << c.name << ": nothing made or removed in the folder";
    }
    // Allows one second of slack between time() and the file system's stamp.
    EXPECT_GE(after.st_mtime + 1, started) << c.name << ": the time of now";
  }
  EXPECT_EQ(stat_of("zdia0007.html").st_mode & 07777, 0644u) << "as a replaced page";
  EXPECT_EQ(read_file(dir_ / "o/target.htm"), "same page");
  EXPECT_EQ(stat_of("doc.htm").st_mtime, 1000000000) << "never touched through another name";
  EXPECT_TRUE(unfinished_pages().empty());
}

TEST_F(PosixPlatformTest, WhatMakesAPageImpossibleIsFoundWhenItIsCreated) {
  write_file(dir_ / "index.html", "old");
  chmod("index.html", 0444);
  mkdir("zdia0001.html", 0755);
  mkfifo("zdia0002.html", 0644);
  struct Case {
    const char* name;
    int number;
  };
  // Refused even for root, as Windows refuses a read-only file; a folder or
  // a FIFO is no page to replace.
  for (const Case& c :
       {Case{"index.html", 5}, Case{"zdia0001.html", 5}, Case{"zdia0002.html", 31}}) {
    // Each page is refused at create_page rather than at close: 5 for the read-only file and for
    // the folder, 31 for the FIFO.
    EXPECT_EQ(error_of([&] { os_.create_page(c.name); }), c.number) << c.name;
  }
  // The refused page left the read-only file as it was.
  EXPECT_EQ(read_file(dir_ / "index.html"), "old");
  // A folder where the new file cannot be made: a page of a user who may
  // not write there.
  const auto create_as_nobody = [&] {
    ASSERT_FALSE(os_.at_root());
    // Root becomes nobody, who may not write in root's folder; any other user takes away its own
    // write permission instead.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) std::_Exit(99);
    if (geteuid() != 0) chmod(".", 0555);
    // The child exits with the error number, which must be 5.
    std::_Exit(error_of([&] { os_.create_page("zdia0003.html"); }));
  };
  EXPECT_EXIT(create_as_nobody(), ::testing::ExitedWithCode(5), "");
  chmod(".", 0755);
  // No failed creation left a dot file behind.
  EXPECT_TRUE(unfinished_pages().empty());
}

TEST_F(PosixPlatformTest, TheFolderLockIsHeldUntilThePlatformEnds) {
  mkdir("other", 0755);
  // The flock() locks of two open descriptors of a folder exclude each
  // other, in one process as in two.
  const auto can_lock = [](const char* folder) {
    // Each try uses a descriptor of its own and closes it at once, so any lock it takes is let go.
    const int fd = open(folder, O_RDONLY | O_DIRECTORY);
    const bool locked = flock(fd, LOCK_EX | LOCK_NB) == 0;
    close(fd);
    return locked;
  };
  // Leftovers of a run killed outright go; other dot files stay.
  const std::string leftover = unfinished_page_name(4321, 7);
  for (const std::string& name : {leftover, std::string(".ombrelta-page-x"), std::string(".keep")})
    write_file(dir_ / name, "");
  {
    PosixPlatform run;
    // Locking also clears leftovers of that form, but keeps dot files that do not fit it.
    run.lock_folder();
    EXPECT_FALSE(can_lock(".")) << "a second run waits";
    EXPECT_TRUE(can_lock("other")) << "runs in other folders do not";
    EXPECT_FALSE(exists(dir_ / leftover));
    EXPECT_TRUE(exists(dir_ / ".ombrelta-page-x"));
    EXPECT_TRUE(exists(dir_ / ".keep"));
  }
  EXPECT_TRUE(can_lock("."));
}

TEST(ErrnoMap, WindowsNumbers) {
  struct Case {
    int err;
    Doing doing;
    int number;
  };
  // The same errno maps differently by what was being done: ENOENT gives 2 while opening and 3
  // while changing folder, and EIO gives 29, 30 or 31 for writing, reading or anything else.
  for (const Case& c : {Case{ENOENT, Doing::kOpening, 2}, Case{ENOENT, Doing::kChangingFolder, 3},
                        Case{ENOTDIR, Doing::kChangingFolder, 3}, Case{ELOOP, Doing::kOpening, 3},
                        Case{EMFILE, Doing::kOpening, 4}, Case{EACCES, Doing::kOther, 5},
                        Case{EEXIST, Doing::kOther, 5}, Case{EISDIR, Doing::kOpening, 5},
                        Case{EBADF, Doing::kWriting, 6}, Case{ENOMEM, Doing::kOther, 8},
                        Case{EROFS, Doing::kWriting, 19}, Case{EPIPE, Doing::kWriting, 109},
                        Case{ENOSPC, Doing::kWriting, 112}, Case{EDQUOT, Doing::kWriting, 112},
                        Case{EFBIG, Doing::kWriting, 112}, Case{ENAMETOOLONG, Doing::kOpening, 206},
                        Case{EIO, Doing::kWriting, 29}, Case{EIO, Doing::kReading, 30},
                        Case{EIO, Doing::kOther, 31}}) {
    EXPECT_EQ(windows_error(c.err, c.doing), c.number) << c.err;
  }
}

}  // namespace
}  // namespace ombrelta
