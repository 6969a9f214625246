// Runs of the real program: what it says, what it leaves, and what a second
// run, a signal or a kill does.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "e2e/copies_e2e.h"
#include "e2e/pictures.h"

namespace ombrelta::copies::e2e {
namespace {

using ombrelta::testing::exists;
using ombrelta::testing::read_file;
using ombrelta::testing::write_file;
using Strings = std::vector<std::string>;

// Each test gets a fresh fixture, so its TempDir holds only what that test puts there; pics()
// names the pictures folder, or a path under it for a relative name.
class Runs : public ::testing::Test {
 protected:
  // With no argument this returns the folder itself rather than "pics/" with a trailing slash;
  // pics("thumbs/a.jpg") gives the copy of a.jpg.
  std::string pics(const std::string& relative = "") const {
    return relative.empty() ? dir_ / "pics" : dir_ / ("pics/" + relative);
  }
  TempDir dir_;
};

// Two equal stamps mean the file was not replaced, since a rename of a new file gives a new inode.
// They also mean it was not rewritten, which would move mtime, and that its mode or owner did not
// change, which would move ctime.
struct Stamp {
  ino_t inode;
  timespec mtime, ctime;
  bool operator==(const Stamp& o) const {
    return inode == o.inode && mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec &&
           ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
  }
};
// A failed stat is reported as a test failure but still returns a zeroed stamp, so a later
// comparison fails instead of crashing.
Stamp stamp(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return Stamp{st.st_ino, st.st_mtim, st.st_ctim};
}

TEST_F(Runs, FailuresAreNamedAndTheOtherPicturesCopied) {
  copy_fixture("orient-1.jpg", pics("a.jpg"));
  copy_fixture("truncated.jpg", pics("cut.jpg"));
  copy_fixture("notes.jpg.txt", pics("notes.jpg.txt"));
  write_file(pics("text.jpg"), "not a picture");
  copy_fixture("orient-8.jpg", pics("z.jpg"));
  // Even with two jobs, the reasons must come in name order, one line each, as the exact text
  // below requires.
  const RunResult run = run_copies(pics(), {"--copy", "thumbs=h32", "-j", "2"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "cut.jpg: cut short: its data ends at row 64 of 120\n"
            "notes.jpg.txt: passed over: not a JPEG or GIF name\n"
            "text.jpg: not a JPEG or GIF picture\n");
  // Five names: a.jpg and z.jpg are copied, notes.jpg.txt is passed over, and cut.jpg and text.jpg
  // fail. One failure is enough for status 1.
  EXPECT_EQ(summary(run),
            "5 pictures: 0 renditions made, 0 videos made, 2 copies made, 0 up to date, 1 passed "
            "over, 2 failed");
  EXPECT_EQ(names_in(pics("thumbs")), (Strings{".ombrelta-copies", "a.jpg", "z.jpg"}));
  EXPECT_TRUE(decodes(pics("thumbs/z.jpg")));
}

// A second run over unchanged pictures decodes nothing: the copies keep
// their files and times, and it runs even where the image library is
// missing.
TEST_F(Runs, ASecondRunDecodesNothing) {
  make_jpeg(pics("big.jpg"), 2000, 1333);
  copy_fixture("orient-6.jpg", pics("small.jpg"));
  make_animation(pics("anim.gif"), 400, 300, {{200, 0, 0}, {0, 0, 200}}, {100, 100});
  const RunResult first = run_copies(pics());
  EXPECT_EQ(first.status, 0) << first.err;
  // Three copies are made for three pictures, and one count is up to date; medium holds only
  // big.jpg's copy, as checked below.
  EXPECT_EQ(summary(first),
            "3 pictures: 0 renditions made, 0 videos made, 3 copies made, 1 up to date, 0 passed "
            "over, 0 failed");
  // The .ombrelta-copies files are stamped too, so a second run that rewrote its record would fail
  // as well.
  const Strings copies = {"thumbs/big.jpg", "medium/big.jpg", "thumbs/anim.gif",
                          "medium/.ombrelta-copies", "thumbs/.ombrelta-copies"};
  std::vector<Stamp> before;
  for (const std::string& copy : copies) before.push_back(stamp(pics(copy)));
  EXPECT_EQ(names_in(pics("medium")), (Strings{".ombrelta-copies", "big.jpg"}));

  // The program alone, away from its image library.
  const std::string lone = dir_ / "bin/ombrelta-copies";
  std::filesystem::create_directories(dir_ / "bin");
  std::filesystem::copy_file(OMBRELTA_COPIES_BINARY, lone);
  // owner_all replaces the copied permission bits with read, write and execute for the owner
  // alone.
  std::filesystem::permissions(lone, std::filesystem::perms::owner_all);
  // No arguments, so this uses the same default copy sizes as the first run.
  const RunResult second = run_program(lone, pics(), {});
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(second.err, "");
  EXPECT_EQ(summary(second),
            "3 pictures: 0 renditions made, 0 videos made, 0 copies made, 3 up to date, 0 passed "
            "over, 0 failed");
  for (std::size_t i = 0; i < copies.size(); ++i)
    EXPECT_TRUE(stamp(pics(copies[i])) == before[i]) << copies[i];

  // Once the picture changes, the image library is needed again.
  make_jpeg(pics("big.jpg"), 1000, 1333);
  const RunResult changed = run_program(lone, pics(), {});
  EXPECT_EQ(changed.status, 1);
  EXPECT_NE(changed.err.find("big.jpg: cannot start the decoder "), std::string::npos)
      << changed.err;
  const RunResult remade = run_copies(pics(), {"--dry-run"});
  // The output ends with a newline, so rfind from size()-2 finds the newline before the last line,
  // the summary, and keeps only the "to make" lines. Here 120x160 is 1000x1333 scaled to height
  // 160, since 1000*160/1333 ≈ 120.
  EXPECT_EQ(remade.out.substr(0, remade.out.rfind('\n', remade.out.size() - 2) + 1),
            "thumbs/big.jpg: to make, 120x160 (older than the picture)\n"
            "medium/big.jpg: to make, 900x1200 (older than the picture)\n");
}

// a.jpg's copy is thumbs/A.JPG, made again under that name; b.jpg's copy
// thumbs/m_b.jpg waits for the index program's rename and is left alone.
TEST_F(Runs, CopiesAreFoundAsTheIndexProgramFindsThem) {
  make_jpeg(pics("a.jpg"), 400, 300);
  make_jpeg(pics("b.jpg"), 400, 300);
  make_jpeg(pics("thumbs/A.JPG"), 96, 64);
  make_jpeg(pics("thumbs/m_b.jpg"), 96, 64);
  const std::string pending = read_file(pics("thumbs/m_b.jpg"));
  const RunResult run = run_copies(pics(), {"--copy", "thumbs=h160", "--dry-run"});
  // The summary's last parenthesised part is taken from the output itself, so only what comes
  // before it is checked. The 213x160 size is 400x300 scaled to height 160, since 400*160/300 ≈
  // 213.
  EXPECT_EQ(run.out,
            "thumbs/A.JPG: to make, 213x160 (96x64 now)\n"
            "2 pictures: 0 renditions to make, 0 videos to make, 1 copy to make, 1 up to date, 0 "
            "passed over, 0 failed" +
                run.out.substr(run.out.rfind(" (")));
  EXPECT_EQ(run_copies(pics(), {"--copy", "thumbs=h160"}).status, 0);
  EXPECT_EQ(names_in(pics("thumbs")), (Strings{".ombrelta-copies", "A.JPG", "m_b.jpg"}));
  EXPECT_EQ(read_picture(pics("thumbs/A.JPG")).width, 213);
  EXPECT_EQ(read_file(pics("thumbs/m_b.jpg")), pending);
}

// Each bad argument must end the run with status 2, print nothing to standard output and give a
// reason on standard error.
TEST_F(Runs, UsageErrorsEndWithStatusTwoAndMakeNothing) {
  make_jpeg(pics("a.jpg"), 400, 300);
  for (const Strings& args : {Strings{"--copy", "thumbs=160"}, Strings{"--jobs", "0"},
                              Strings{"--copy", "a/b=h10"}, Strings{"--bogus"}}) {
    const RunResult run = run_copies(pics(), args);
    EXPECT_EQ(run.status, 2) << args[0];
    EXPECT_EQ(run.out, "") << args[0];
    EXPECT_NE(run.err, "") << args[0];
  }
  // Only a.jpg is left, so no copy folder was made by any of the refused runs.
  EXPECT_EQ(names_in(pics()), (Strings{"a.jpg"}));
  const RunResult help = run_copies(pics(), {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage: ombrelta-copies"), std::string::npos);
}

TEST_F(Runs, QuietSaysOnlyWhatFailed) {
  make_jpeg(pics("a.jpg"), 400, 300);
  copy_fixture("notes.jpg.txt", pics("notes.jpg.txt"));
  write_file(pics("bad.gif"), "GIF89a but no more");
  const RunResult run = run_copies(pics(), {"-q"});
  // The passed-over notes file is not reported under -q, but the failing GIF still makes the
  // status 1.
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err.substr(0, 9), "bad.gif: ");
  // The only newline is the last character, so standard error holds exactly one line.
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
  EXPECT_TRUE(exists(pics("thumbs/a.jpg")));
}

TEST_F(Runs, FoldersAreNamedAsGiven) {
  make_jpeg(pics("a.jpg"), 400, 300);
  copy_fixture("notes.jpg.txt", pics("notes.jpg.txt"));
  // The run starts in dir_ with relative folder names, so each message keeps the "pics/" prefix as
  // given. The missing folder fails the run, but pics is still handled.
  const RunResult run =
      run_program(OMBRELTA_COPIES_BINARY, dir_.path(), {"pics", "missing", "--dry-run"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "missing: cannot be read: No such file or directory\n"
            "pics/notes.jpg.txt: passed over: not a JPEG or GIF name\n");
  EXPECT_EQ(summary(run),
            "pics/thumbs/a.jpg: to make, 213x160 (missing)\n"
            "2 pictures: 0 renditions to make, 0 videos to make, 1 copy to make, 0 up to date, 1 "
            "passed over, 0 failed");
}

// Pictures that take a while to copy, so that signals come mid-run.
void many_pictures(const std::string& folder, int count) {
  // Quality 95 at 1200x800 makes each copy slow enough for a signal or kill to land during the
  // work.
  for (int i = 0; i < count; ++i)
    make_jpeg(folder + "/p" + std::to_string(i) + ".jpg", 1200, 800, 95);
}

// Every name a copy folder holds is a whole copy; unfinished files only as
// the run allows.
void expect_whole_copies(const std::string& folder, bool unfinished_allowed) {
  // A name starting with ".ombrelta-copy-" is an unfinished file, and every other name except the
  // record must decode as a picture.
  for (const std::string copies : {"/thumbs", "/medium"}) {
    for (const std::string& name : names_in(folder + copies)) {
      if (name == ".ombrelta-copies") continue;
      if (name.starts_with(".ombrelta-copy-")) {
        EXPECT_TRUE(unfinished_allowed) << name;
        continue;
      }
      EXPECT_TRUE(decodes(folder + copies + "/" + name)) << copies << "/" << name;
    }
  }
}

// SIGINT, SIGTERM and SIGHUP remove the unfinished files, whenever they come.
TEST_F(Runs, ASignalLeavesNoUnfinishedFile) {
  many_pictures(pics(), 12);
  const struct {
    int signal;
    int after_ms;
  } cases[] = {{SIGTERM, 0},  {SIGTERM, 40},  {SIGINT, 90},
               {SIGHUP, 150}, {SIGTERM, 300}, {SIGINT, 600}};
  for (const auto& c : cases) {
    const pid_t pid = start_copies(
        pics(), {"--force", "-j", "2", "--copy", "thumbs=h160", "--copy", "medium=600x600"});
    std::this_thread::sleep_for(std::chrono::milliseconds(c.after_ms));
    kill(pid, c.signal);
    const RunResult run = wait_for(pid);
    // A run may finish before the signal arrives, so a clean exit is accepted too.
    EXPECT_TRUE(run.signal == c.signal || run.status == 0)
        << c.signal << " after " << c.after_ms << " ms";
    expect_whole_copies(pics(), false);
  }
}

// A signal ignored when the run started (nohup, a script's background job)
// stays ignored: the run goes on to its end.
TEST_F(Runs, ASignalIgnoredAtTheStartIsIgnored) {
  many_pictures(pics(), 12);
  // Dispositions set to SIG_IGN survive fork and exec, so the child starts with both signals
  // ignored. The test process gets its own handlers back right after the start.
  struct sigaction ignore {
  }, old_hup{}, old_int{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGHUP, &ignore, &old_hup);
  sigaction(SIGINT, &ignore, &old_int);
  const pid_t pid = start_copies(pics(), {"-j", "1", "--copy", "thumbs=h160"});
  sigaction(SIGHUP, &old_hup, nullptr);
  sigaction(SIGINT, &old_int, nullptr);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  kill(pid, SIGHUP);
  kill(pid, SIGINT);
  const RunResult run = wait_for(pid);
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.status, 0);
  // 13 names: twelve copies and the .ombrelta-copies record.
  EXPECT_EQ(names_in(pics("thumbs")).size(), 13u);
}

// A kill leaves no half copy under a copy's name; the next run removes what
// it left.
TEST_F(Runs, AKillAtAnyMomentNeverLeavesABrokenCopy) {
  many_pictures(pics(), 8);
  const Strings args = {"-j",        "2", "--copy", "thumbs=h160", "--copy", "medium=600x600",
                        "--quality", "95"};
  const auto start = std::chrono::steady_clock::now();
  // A whole untimed run sets the range of kill moments, so the kills fall anywhere from the start
  // to about the end of a run.
  ASSERT_EQ(wait_for(start_copies(pics(), args)).status, 0);
  const auto whole_run = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - start);
  std::mt19937 random(16);  // the same moments on every run of the test
  std::uniform_int_distribution<long> moment(0, whole_run.count());
  Strings forced = args;
  forced.push_back("--force");
  // Runs alternate between forced and plain. Every third one then deletes thumbs/p3.jpg, so a
  // plain run still has a copy to make when it is killed.
  for (int i = 0; i < 12; ++i) {
    const pid_t pid = start_copies(pics(), i % 2 ? forced : args);
    std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
    kill(pid, SIGKILL);
    wait_for(pid);
    expect_whole_copies(pics(), true);
    if (i % 3 == 2) std::filesystem::remove(pics("thumbs/p3.jpg"));
  }
  const RunResult last = run_copies(pics(), args);
  EXPECT_EQ(last.status, 0) << last.err;
  expect_whole_copies(pics(), false);
  // Nine names each: eight copies and the record, so the last run removed every unfinished file.
  EXPECT_EQ(names_in(pics("thumbs")).size(), 9u);
  EXPECT_EQ(names_in(pics("medium")).size(), 9u);
}

// The same for renditions: a kill leaves none half written under its
// name, and the next run removes what it left in the picture folder.
TEST_F(Runs, AKillAtAnyMomentNeverLeavesABrokenRendition) {
  // The JPEG is converted to PNG and then removed, so the folder holds only the sources s0.png to
  // s5.png.
  for (int i = 0; i < 6; ++i) {
    const std::string jpeg = pics("s" + std::to_string(i) + ".jpg");
    make_jpeg(jpeg, 1200, 800, 95);
    const std::string command =
        "vips copy '" + jpeg + "' '" + pics("s" + std::to_string(i)) + ".png' && rm '" + jpeg + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  const Strings args = {"-j", "2", "--copy", "thumbs=h160"};
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(wait_for(start_copies(pics(), args)).status, 0);
  const auto whole_run = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - start);
  // This counts the .jpg renditions, each of which must decode; it fails on an unfinished file in
  // the picture folder unless those are allowed.
  const auto expect_whole_renditions = [&](bool unfinished_allowed) {
    int renditions = 0;
    for (const std::string& name : names_in(pics())) {
      if (name.starts_with(".ombrelta-copy-")) {
        EXPECT_TRUE(unfinished_allowed) << name;
      } else if (name.ends_with(".jpg")) {
        EXPECT_TRUE(decodes(pics(name))) << name;
        ++renditions;
      }
    }
    return renditions;
  };
  std::mt19937 random(32);  // the same moments on every run of the test
  std::uniform_int_distribution<long> moment(0, whole_run.count());
  Strings forced = args;
  forced.push_back("--force");
  for (int i = 0; i < 6; ++i) {
    const pid_t pid = start_copies(pics(), forced);
    std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
    kill(pid, SIGKILL);
    wait_for(pid);
    expect_whole_renditions(true);
    // Removing s2.jpg on every second kill gives the following forced runs a rendition that is
    // missing, not just one to replace.
    if (i % 2 == 1) std::filesystem::remove(pics("s2.jpg"));
  }
  const RunResult last = run_copies(pics(), args);
  EXPECT_EQ(last.status, 0) << last.err;
  // All six renditions are whole, and no unfinished file is left in the picture folder.
  EXPECT_EQ(expect_whole_renditions(false), 6);
  expect_whole_copies(pics(), false);
}

}  // namespace
}  // namespace ombrelta::copies::e2e
