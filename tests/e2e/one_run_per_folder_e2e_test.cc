// Runs in one folder take turns: a run waits while another holds the folder,
// so that runs started together (a timer and a person) leave the pages that
// one run alone writes, and every one of them ends with 0.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "e2e/e2e.h"

namespace ombrelta::e2e {
namespace {

const std::string kWaiting = "Waiting for another run in this folder to end\n";

// 200 pictures, each with a copy still named m_ + its name in "sub1", and
// an index.txt of 470 KB.
void build_site(const std::string& dir) {
  std::string text = "Pictures of the year\n";
  while (text.size() < 470 * 1024)
    text += "A line of the introduction, as long as many others are.\n";
  write_file(dir + "/index.txt", text);
  for (int i = 0; i < 200; ++i) {
    const std::string name = "pic" + std::to_string(i) + ".jpg";
    write_file(dir + "/" + name, std::string(100 + i, 'p'));
    write_file(dir + "/sub1/m_" + name, std::string(10 + i, 's'));
  }
}

// The pages of `dir` by name, the index page without its run time; the
// files of "sub1" by name.
Files outcome(const std::string& dir) {
  Files files;
  for (const char* folder : {"", "sub1/"}) {
    for (const auto& e : std::filesystem::directory_iterator(on_disk(dir + "/" + folder))) {
      if (e.is_directory()) continue;
      const std::string name = folder + e.path().filename().string();
      files[name] = testing::read_file(e.path().string());
    }
  }
  files["index.html"] = without_run_time(files["index.html"]);
  return files;
}

TEST(OneRunPerFolderE2e, RunsStartedTogetherLeaveThePagesOfOneRun) {
  // Under Wine every run starts a Windows process of its own: fewer of them;
  // one round in the much slower sanitizer build.
  const int rounds = under_wine() || sanitized_build() ? 1 : 3;
  const int runs = under_wine() ? 8 : 20;
  TempDir alone;
  build_site(alone.path());
  const RunResult single = run_ombrelta(alone.path());
  ASSERT_EQ(single.status, 0);
  const auto expected = outcome(alone.path());
  ASSERT_EQ(expected.count("zdia0200.html"), 1u);
  ASSERT_EQ(expected.count("sub1/pic199.jpg"), 1u) << "the copies renamed";
  for (int round = 0; round < rounds; ++round) {
    TempDir dir;
    build_site(dir.path());
    std::vector<std::unique_ptr<BackgroundRun>> started;
    RunSetup together;
    together.stopped = true;
    for (int i = 0; i < runs; ++i) {
      started.push_back(std::make_unique<BackgroundRun>(dir.path(), together));
    }
    for (auto& run : started) run->go();
    int waited = 0;
    for (auto& run : started) {
      const BackgroundRun::End end = run->wait();
      EXPECT_EQ(end.status, 0) << "round " << round << ": " << end.out;
      EXPECT_EQ(end.out, single.out) << "round " << round;
      if (end.err == kWaiting) {
        ++waited;
      } else {
        EXPECT_EQ(end.err, "") << "round " << round;
      }
    }
    EXPECT_EQ(difference(expected, outcome(dir.path())), "") << "round " << round;
    std::cout << "[ round " << round << " ] " << runs << " runs, " << waited << " waited\n";
  }
}

TEST(OneRunPerFolderE2e, ASecondRunWaitsAndSaysSoOnTheErrorStreamOnly) {
  if (under_wine()) {
    GTEST_SKIP()
        << "the Windows program's lock is a named mutex, which this Linux test cannot hold";
  }
  TempDir dir, other;
  write_file(dir / "a.jpg", "picture");
  write_file(other / "a.jpg", "picture");
  // This test holds the folder as a run would.
  const int held = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  BackgroundRun waiting(dir.path());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (waiting.err_so_far().empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(waiting.err_so_far(), kWaiting);
  EXPECT_FALSE(exists(dir / "index.html")) << "nothing written while it waits";

  // A run in another folder does not wait.
  BackgroundRun elsewhere(other.path());
  const BackgroundRun::End free = elsewhere.wait();
  EXPECT_EQ(free.status, 0);
  EXPECT_EQ(free.err, "");

  close(held);
  const BackgroundRun::End end = waiting.wait();
  EXPECT_EQ(end.status, 0);
  EXPECT_EQ(end.out, std::string(kBanner) + "File index.txt not found\a\n")
      << "the console as always";
  EXPECT_EQ(end.err, kWaiting);
  EXPECT_EQ(read_file(dir / "index.html").substr(0, 6), "<html>");
}

}  // namespace
}  // namespace ombrelta::e2e
