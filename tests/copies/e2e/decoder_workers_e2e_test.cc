// Pictures are decoded in worker processes: a decoder that aborts, spins
// past its processor time or is killed from outside fails its picture
// alone, its unfinished copies removed, and the run goes on with a new
// worker. The program itself never loads the image library.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/copies_e2e.h"
#include "e2e/pictures.h"

namespace ombrelta::copies::e2e {
namespace {

namespace fs = std::filesystem;
using ombrelta::testing::read_file;
using ombrelta::testing::write_file;
using Strings = std::vector<std::string>;

// A folder of two photographs and `marked.jpg`, a photograph with `marker`
// among its bytes (after its end, where decoders do not look), the largest
// file, so that it is the first picture a worker takes; and a copy of
// ombrelta-copies beside the worker program and the marked module, which
// it loads as its own.
class DecoderWorkers : public ::testing::Test {
 protected:
  void prepare(const std::string& marker) {
    make_jpeg(pics_ + "/photo1.jpg", 320, 240);
    make_jpeg(pics_ + "/photo2.jpg", 320, 240);
    make_jpeg(pics_ + "/marked.jpg", 640, 480);
    std::ofstream(pics_ + "/marked.jpg", std::ios::app) << marker;
    fs::create_directories(bin_);
    for (const auto& [from, to] : {std::pair{OMBRELTA_COPIES_BINARY, "ombrelta-copies"},
                                   {OMBRELTA_IMAGING_WORKER, "ombrelta-imaging-worker"},
                                   {OMBRELTA_MARKED_IMAGING_MODULE, "libombrelta-imaging.so"}}) {
      fs::copy_file(from, bin_ + "/" + to);
    }
  }

  // The copies of the photographs are made, nothing else is left.
  void expect_photographs_copied(const RunResult& run) {
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(summary(run),
              "3 pictures: 0 renditions made, 0 videos made, 2 copies made, 0 up to date, 0 passed "
              "over, 1 failed");
    EXPECT_EQ(names_in(pics_ + "/thumbs"),
              (Strings{".ombrelta-copies", "photo1.jpg", "photo2.jpg"}));
    EXPECT_TRUE(decodes(pics_ + "/thumbs/photo1.jpg"));
    EXPECT_TRUE(decodes(pics_ + "/thumbs/photo2.jpg"));
  }

  TempDir dir_;
  const std::string pics_ = dir_ / "pics";
  const std::string bin_ = dir_ / "bin";
};

TEST_F(DecoderWorkers, ADecoderThatEndsFailsItsPictureAlone) {
  const struct {
    const char* marker;
    Strings args;
    const char* reason;
  } cases[] = {
      {"ABORT-DECODER", {}, "the decoder ended on signal 6 (SIGABRT)"},
      {"SPIN-DECODER", {"--max-seconds", "1"}, "over 1 s of processor time"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.marker);
    fs::remove_all(dir_.path());
    prepare(c.marker);
    Strings args{"--copy", "thumbs=h16", "-j", "2"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult run = run_program(bin_ + "/ombrelta-copies", pics_, args);
    EXPECT_EQ(run.err, std::string("marked.jpg: ") + c.reason + "\n");
    expect_photographs_copied(run);
  }
}

// The worker processes of `pid`: its children, from every thread.
std::vector<pid_t> children_of(pid_t pid) {
  std::vector<pid_t> children;
  std::error_code error;
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    std::ifstream list(task.path() / "children");
    for (pid_t child; list >> child;) children.push_back(child);
  }
  return children;
}

// The processor time `pid` has used, in clock ticks.
long ticks_of(pid_t pid) {
  const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) stime = std::stol(field);
  }
  return utime + stime;
}

TEST_F(DecoderWorkers, AWorkerKilledFromOutsideMidDecodeFailsOnlyItsPicture) {
  prepare("SPIN-DECODER");
  TempDir io;
  const int out = open((io / "out").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  const int err = open((io / "err").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
  const pid_t pid = ombrelta::testing::start_child(
      {bin_ + "/ombrelta-copies", "--copy", "thumbs=h16", "-j", "1"}, pics_, in, out, err);
  close(in);
  close(out);
  close(err);
  // The worker spinning on the marked picture is the one using the
  // processor; meanwhile the program has not loaded the image library.
  pid_t spinning = -1;
  while (spinning < 0) {
    for (const pid_t child : children_of(pid)) {
      if (ticks_of(child) >= 20) spinning = child;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const std::string maps = read_file("/proc/" + std::to_string(pid) + "/maps");
  EXPECT_EQ(maps.find("libvips"), std::string::npos);
  EXPECT_EQ(maps.find("libombrelta-imaging"), std::string::npos);
  kill(spinning, SIGKILL);
  const RunResult run = ombrelta::testing::wait_and_read(pid, 60, &io);
  EXPECT_EQ(run.err, "marked.jpg: the decoder ended on signal 9 (SIGKILL)\n");
  expect_photographs_copied(run);
}

}  // namespace
}  // namespace ombrelta::copies::e2e
