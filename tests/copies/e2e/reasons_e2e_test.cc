// What the program says when things go wrong: the true reason, once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/copies_e2e.h"
#include "e2e/mounts.h"
#include "e2e/pictures.h"

namespace ombrelta::copies::e2e {
namespace {

using ombrelta::testing::exists;
using ombrelta::testing::read_file;
using Strings = std::vector<std::string>;

class Reasons : public ::testing::Test {
 protected:
  std::string pics(const std::string& relative = "") const {
    return relative.empty() ? dir_ / "pics" : dir_ / ("pics/" + relative);
  }
  TempDir dir_;
};

// The lines of a text.
Strings lines_of(const std::string& text) {
  Strings lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

// Short of file handles, wherever the run runs out, the reason is that:
// never a picture taken for something else, a read of a closed descriptor,
// or GLib's and libvips' own warnings.
TEST_F(Reasons, OutOfFileHandlesSaysSo) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer's own start needs more handles than the limit leaves";
#endif
  for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}) {
    make_jpeg(pics(name), 400, 300);
  }
  for (int handles = 7; handles <= 12; ++handles) {
    std::filesystem::remove_all(pics("thumbs"));
    std::filesystem::remove_all(pics("medium"));
    // With only standard input, output and error open, whatever the test
    // runner left open.
    const std::string command = "exec 3>&- 4>&- 5>&- 6>&- 7>&- 8>&- 9>&-; ulimit -n " +
                                std::to_string(handles) + "; exec " + OMBRELTA_COPIES_BINARY +
                                " -j 2";
    const RunResult run = run_program("/bin/sh", pics(), {"-c", command});
    EXPECT_EQ(run.signal, 0) << handles;
    for (const std::string& line : lines_of(run.err)) {
      EXPECT_TRUE(line.ends_with(": Too many open files")) << handles << " handles: " << line;
    }
    EXPECT_EQ(run.status, run.err.empty() ? 0 : 1) << handles;
    EXPECT_NE(summary(run).find("4 pictures: "), std::string::npos) << handles << run.out;
  }
}

// The library's reason for one picture is not repeated with the next one's,
// in one run or the next.
TEST_F(Reasons, EachReasonIsSaidOnce) {
  copy_fixture("truncated.jpg", pics("cut1.jpg"));
  copy_fixture("truncated.jpg", pics("cut2.jpg"));
  copy_fixture("orient-1.jpg", pics("a.jpg"));
  for (int run_number = 0; run_number < 2; ++run_number) {
    const RunResult run = run_copies(pics(), {"--copy", "thumbs=h32", "-j", "1"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "cut1.jpg: cut short: its data ends at row 64 of 120\n"
              "cut2.jpg: cut short: its data ends at row 64 of 120\n");
  }
}

// A copy folder the index program passes over is named once, not with each
// picture; each picture still fails.
TEST_F(Reasons, ACopyFolderIsToldOfOnce) {
  for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) make_jpeg(pics(name), 400, 300);
  std::filesystem::create_directories(dir_ / "elsewhere");
  std::filesystem::create_directory_symlink(dir_ / "elsewhere", pics("thumbs"));
  const RunResult run = run_copies(pics(), {"--copy", "thumbs=h160"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "thumbs: a symbolic link: not used, as the index program passes over linked folders\n");
  EXPECT_EQ(summary(run),
            "3 pictures: 0 renditions made, 0 videos made, 0 copies made, 0 up to date, 0 passed "
            "over, 3 failed");
  EXPECT_TRUE(names_in(dir_ / "elsewhere").empty());
}

// A new copy that cannot keep the permissions of the copy it replaces, or
// be dated like its picture from the future, is not put in place: the
// picture fails with the reason.
TEST_F(Reasons, ACopyWhoseModeOrTimeCannotBeSetIsNotPutInPlace) {
  make_jpeg(pics("future.jpg"), 400, 300);
  const timespec in_2100[2] = {{0, UTIME_OMIT}, {4'102'444'800, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, pics("future.jpg").c_str(), in_2100, 0), 0);
  make_jpeg(pics("kept.jpg"), 400, 300);
  make_jpeg(pics("thumbs/kept.jpg"), 96, 64);
  ASSERT_EQ(chmod(pics("thumbs/kept.jpg").c_str(), 0640), 0);
  const std::string old_copy = read_file(pics("thumbs/kept.jpg"));
  const RunResult run =
      run_program(OMBRELTA_REFUSE_CALLS, pics(),
                  {"fchmod,utimensat", OMBRELTA_COPIES_BINARY, "--copy", "thumbs=h160"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "thumbs/future.jpg: cannot be dated like its picture: Operation not permitted\n"
            "thumbs/kept.jpg: cannot be given the permissions of the copy it replaces: "
            "Operation not permitted\n");
  EXPECT_EQ(summary(run),
            "2 pictures: 0 renditions made, 0 videos made, 0 copies made, 0 up to date, 0 passed "
            "over, 2 failed");
  EXPECT_FALSE(exists(pics("thumbs/future.jpg")));
  EXPECT_TRUE(read_file(pics("thumbs/kept.jpg")) == old_copy);
  EXPECT_EQ(names_in(pics("thumbs")), (Strings{".ombrelta-copies", "kept.jpg"}));
}

// A copy folder whose disk is full: the copy that cannot be written fails
// with the reason, and nothing of it stays.
TEST_F(Reasons, ACopyThatCannotBeWrittenFailsAndLeavesNothing) {
  make_jpeg(pics("a.jpg"), 1200, 800);
  ombrelta::testing::make_dir(pics("thumbs"));
  std::string why_not;
  const auto disk = ombrelta::e2e::Mount::tmpfs(pics("thumbs"), 64, why_not);
  if (!disk) GTEST_SKIP() << why_not;
  ombrelta::e2e::fill_disk(pics("thumbs"));
  const RunResult run = run_copies(pics(), {"--copy", "thumbs=h160"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "thumbs/a.jpg: cannot be written: No space left on device\n");
  EXPECT_EQ(summary(run),
            "1 picture: 0 renditions made, 0 videos made, 0 copies made, 0 up to date, 0 passed "
            "over, 1 failed");
  EXPECT_EQ(names_in(pics("thumbs")), (Strings{"filler"}));
}

}  // namespace
}  // namespace ombrelta::copies::e2e
