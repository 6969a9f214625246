// Runs on trees and in surroundings a hostile user or machine arranges: a
// gallery swapped for a link after the walk, galleries deeper than a path
// can name, SIGCHLD ignored by the caller, an output nobody reads, too few
// file handles.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "e2e/site_e2e.h"

namespace ombrelta::site::e2e {
namespace {

using ombrelta::testing::exists;
using ombrelta::testing::write_file;

// A gallery whose index run fails: the copy of f.jpg to rename clashes with
// another copy in the way.
void make_clashing_gallery(const std::string& folder) {
  write_file(folder + "/index.txt", "Clash\r\n");
  write_file(folder + "/f.jpg", "picture f");
  write_file(folder + "/thumbs/m_f.jpg", "copy f");
  write_file(folder + "/thumbs/F.jpg", "other copy f");
}

// The user who owns user/ swaps the gallery user/gal for a link to another
// folder between the walk and the gallery's run (the stand-in index program
// of the earlier gallery a does it): the run never enters the other folder.
TEST(Hostile, AGallerySwappedForALinkAfterTheWalkIsNotEntered) {
  TempDir dir;
  write_file(dir / "site/a/index.txt", "A\r\n");
  write_file(dir / "site/user/gal/index.txt", "Gal\r\n");
  write_file(dir / "site/user/gal/g.jpg", "picture g");
  write_file(dir / "other/index.txt", "Other\r\n");
  write_file(dir / "other/o.jpg", "picture o");
  const auto other_before = files_under(dir / "other");
  const std::string program = dir / "bin/ombrelta";
  write_index_program(program, "case $PWD in */a) mv ../user/gal ../user/gal.old && ln -s '" +
                                   dir / "other" + "' ../user/gal || exit 9;; esac");
  const RunResult run = run_site(dir / "site", {"--no-copies", "-j", "1", "--ombrelta", program});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "user/gal:\n"
            "  the index program could not be started: replaced since the walk: not entered\n");
  EXPECT_EQ(summary(run),
            "1 gallery indexed, 0 renditions made, 0 videos made, 0 copies made, 0 case warnings, "
            "1 failed");
  EXPECT_TRUE(exists(dir / "site/a/index.html"));
  EXPECT_EQ(files_under(dir / "other"), other_before);
  EXPECT_FALSE(exists(dir / "site/user/gal.old/index.html"));
}

// Below `dir`, `depth` nested galleries, each named by its depth with a
// name of 200 bytes: together far beyond what a path may name (PATH_MAX,
// 4096 bytes, at a depth of 21).
std::vector<std::string> make_deep_tree(int dir, int depth) {
  std::vector<std::string> names;
  int folder = dup(dir);
  for (int i = 0; i < depth; ++i) {
    char number[32];
    std::snprintf(number, sizeof number, "gallery-of-depth-%04d-", i);
    std::string name = number;
    name.resize(200, 'x');
    names.push_back(name);
    EXPECT_EQ(mkdirat(folder, name.c_str(), 0755), 0);
    const int sub = openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(folder);
    folder = sub;
    const int text = openat(folder, "index.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    const std::string title = std::string(name) + "\r\n";
    EXPECT_EQ(write(text, title.data(), title.size()), static_cast<ssize_t>(title.size()));
    close(text);
  }
  close(folder);
  return names;
}

// Removes what `name` in `dir` holds at any depth, the tree's own clean-up
// stopping at the length of a path.
void remove_deep(int dir, const std::string& name) {
  const int folder = openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder >= 0) {
    std::vector<std::string> names;
    if (DIR* listing = fdopendir(dup(folder))) {
      while (const dirent* entry = readdir(listing)) {
        const std::string n = entry->d_name;
        if (n != "." && n != "..") names.push_back(n);
      }
      closedir(listing);
    }
    for (const std::string& n : names) {
      if (unlinkat(folder, n.c_str(), 0) != 0) remove_deep(folder, n);
    }
    close(folder);
  }
  unlinkat(dir, name.c_str(), AT_REMOVEDIR);
}

TEST(Hostile, GalleriesDeeperThanAPathCanNameAreAllIndexed) {
  TempDir dir;
  // 8,000 bytes of path, twice what one may name, in 40 index runs.
  constexpr int kDepth = 40;
  const int root = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(root, 0);
  const std::vector<std::string> names = make_deep_tree(root, kDepth);
  const RunResult run = run_site(dir / names[0], {"--no-copies", "-q"});
  EXPECT_EQ(run.status, 0) << run.err.substr(0, 1000);
  EXPECT_EQ(run.err.substr(0, 1000), "");
  int indexed = 0;
  int folder = dup(root);
  for (const std::string& name : names) {
    const int sub = openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(folder);
    folder = sub;
    struct stat st {};
    if (fstatat(folder, "index.html", &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
      ++indexed;
  }
  close(folder);
  EXPECT_EQ(indexed, kDepth);
  remove_deep(root, names[0]);
  close(root);
}

// A caller that ignores SIGCHLD passes that on across exec (bash does, dash
// does not): the run still sees how each index run ended.
TEST(Hostile, WithSigchldIgnoredByTheCallerAFailedIndexRunIsAFailure) {
  TempDir dir;
  make_clashing_gallery(dir / "site/clash");
  write_file(dir / "site/fine/index.txt", "Fine\r\n");
  const RunResult run =
      run_program("/bin/bash", dir / "site",
                  {"-c", "trap '' CHLD; exec \"$0\" \"$@\"", OMBRELTA_SITE_BINARY, "--no-copies"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "clash:\n  Runtime error 5 (access denied: thumbs/f.jpg)\n");
  EXPECT_EQ(summary(run),
            "1 gallery indexed, 0 renditions made, 0 videos made, 0 copies made, 0 case warnings, "
            "1 failed");
}

// A stop while standard error is a pipe nobody reads, a thread blocked on
// it with the lines of a gallery: the program still ends by the signal,
// its index runs stopped, the stop unsaid.
TEST(Hostile, AStopEndsTheRunWhileStandardErrorIsAPipeNobodyReads) {
  TempDir dir;
  for (const char* gallery : {"a", "b"})
    write_file(dir / ("site/" + std::string(gallery) + "/index.txt"), "T\r\n");
  const std::string log = dir / "runs.log";
  const std::string program = dir / "bin/ombrelta";
  // a says more than a pipe holds; b waits to be stopped.
  write_index_program(program,
                      "case $PWD in\n"
                      "*/a) head -c 300000 /dev/zero | tr '\\0' x; echo; echo said >> " +
                          log +
                          ";;\n"
                          "*/b) trap 'echo TERM >> " +
                          log + "; kill $!; exit 143' TERM\necho started >> " + log +
                          "\nsleep 30 &\nwait\nexit 0;;\nesac");
  int err[2];
  ASSERT_EQ(pipe2(err, O_CLOEXEC), 0);
  const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int out = open((dir / "out").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  const pid_t pid = ombrelta::testing::start_child(
      {OMBRELTA_SITE_BINARY, "--no-copies", "-j", "2", "--ombrelta", program}, dir / "site", in,
      out, err[1]);
  close(in);
  close(out);
  close(err[1]);
  const auto logged = [&] {
    const std::string text = exists(log) ? ombrelta::testing::read_file(log) : "";
    return text == "said\nstarted\n" || text == "started\nsaid\n";
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!logged() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(logged());
  // The lines of a reach the pipe and fill it.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  kill(pid, SIGTERM);
  const std::optional<int> status = ombrelta::testing::wait_for_child(pid, 15);
  close(err[0]);
  ASSERT_TRUE(status) << "still running 15 s after the stop";
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM) << *status;
  EXPECT_NE(ombrelta::testing::read_file(log).find("TERM\n"), std::string::npos);
}

// Short of file handles, wherever the run runs out (the root, a gallery's
// listing, its copies, its index run): the summary is printed, its failed
// count agrees with the exit status, and no folder's reason is said twice.
TEST(Hostile, OutOfFileHandlesTheSummaryAgreesAndEachReasonIsSaidOnce) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer's own start needs more handles than the limit leaves";
#endif
  TempDir dir;
  for (const char* gallery : {"", "/a", "/b"}) {
    write_file(dir / ("site" + std::string(gallery) + "/index.txt"), "T\r\n");
  }
  write_file(dir / "site/a/one.jpg",
             ombrelta::testing::read_file(OMBRELTA_FIXTURES "/orient-1.jpg"));
  for (int handles = 5; handles <= 14; ++handles) {
    // With only standard input, output and error open, whatever the test
    // runner left open.
    const std::string command = "exec 3>&- 4>&- 5>&- 6>&- 7>&- 8>&- 9>&-; ulimit -n " +
                                std::to_string(handles) + "; exec " OMBRELTA_SITE_BINARY " -j 2";
    const RunResult run = run_program("/bin/sh", dir / "site", {"-c", command});
    const std::string said = summary(run);
    const std::size_t failed_at = said.rfind(" failed");
    ASSERT_NE(failed_at, std::string::npos) << handles << " handles: " << run.out;
    const std::size_t count_at = said.rfind(' ', failed_at - 1) + 1;
    const int failed = std::stoi(said.substr(count_at, failed_at - count_at));
    EXPECT_EQ(run.status, failed > 0 ? 1 : 0) << handles << " handles: " << said;
    std::set<std::string> reasons;
    for (std::size_t start = 0, end; (end = run.err.find('\n', start)) != std::string::npos;
         start = end + 1) {
      const std::string line = run.err.substr(start, end - start);
      if (line.find(": cannot be read: ") == std::string::npos) continue;
      EXPECT_TRUE(reasons.insert(line).second) << handles << " handles, said twice: " << line;
    }
  }
}

}  // namespace
}  // namespace ombrelta::site::e2e
