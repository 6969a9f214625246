#include "progress/write_text.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace ombrelta::progress {
namespace {

std::atomic<bool> interrupted{false};
void note_interruption(int) { interrupted = true; }

// Fills the pipe whose writing end is `fd` to the brim; the bytes written.
std::size_t fill_pipe(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  const std::string block(4096, 'x');
  std::size_t written = 0;
  ssize_t n;
  while ((n = write(fd, block.data(), block.size())) > 0) written += static_cast<std::size_t>(n);
  fcntl(fd, F_SETFL, flags);
  return written;
}

// More than a pipe holds, with a signal while the write waits for room: the
// interrupted write returns what it wrote (some of the text, or nothing when
// the pipe was full from the start) and the rest follows.
TEST(WriteText, WritesAllOfATextThroughAnInterruptedWrite) {
  struct sigaction interrupt = {};
  interrupt.sa_handler = note_interruption;  // no SA_RESTART: the write returns early
  struct sigaction old = {};
  ASSERT_EQ(sigaction(SIGUSR1, &interrupt, &old), 0);
  std::string text;
  for (int i = 0; text.size() < 300000; ++i) text += std::to_string(i) + "\n";
  for (const bool full_at_start : {false, true}) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const std::size_t before = full_at_start ? fill_pipe(ends[1]) : 0;
    std::thread writer([&] {
      write_text(ends[1], text);
      close(ends[1]);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    interrupted = false;
    pthread_kill(writer.native_handle(), SIGUSR1);
    // Reading only once the write is interrupted: room made before would
    // let it go on.
    while (!interrupted) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::string read_back;
    char buffer[4096];
    ssize_t n;
    while ((n = read(ends[0], buffer, sizeof buffer)) > 0) read_back.append(buffer, n);
    writer.join();
    close(ends[0]);
    // Not EXPECT_EQ: a difference would print the whole text.
    EXPECT_TRUE(read_back.size() == before + text.size() && read_back.ends_with(text))
        << read_back.size() << " bytes instead of " << before + text.size()
        << (full_at_start ? ", the pipe full at the start" : "");
  }
  sigaction(SIGUSR1, &old, nullptr);
}

// A full disk, a pipe nobody reads and a closed descriptor: the text is
// passed over and the call returns.
TEST(WriteText, AnOutputThatTakesNothingIsPassedOver) {
  const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  write_text(full, "lost\n");
  close(full);

  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  close(ends[0]);
  const auto old_handler = signal(SIGPIPE, SIG_IGN);
  write_text(ends[1], "lost\n");
  signal(SIGPIPE, old_handler);
  close(ends[1]);

  write_text(ends[1], "lost\n");  // closed by now
}

}  // namespace
}  // namespace ombrelta::progress
