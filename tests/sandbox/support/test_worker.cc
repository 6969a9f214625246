// A worker program for the sandbox's tests: orders that behave, and orders
// that end the worker in each way a decoder can. An order is a word and
// its argument. With --fail-start its library "cannot start".
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <thread>

#include "sandbox/messages.h"
#include "sandbox/protocol.h"
#include "sandbox/serve_orders.h"

namespace {

using ombrelta::companion::UniqueFd;
namespace sandbox = ombrelta::sandbox;

std::string refused_or_done(bool done) {
  return done ? "done" : "refused: " + std::string(std::strerror(errno));
}

// Calls the sandbox must refuse, and a thread, which it must allow.
std::string try_call(const std::string& what) {
  if (what == "socket") {
    const UniqueFd fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    return refused_or_done(static_cast<bool>(fd));
  }
  if (what == "exec") {
    execl("/bin/true", "true", static_cast<char*>(nullptr));
    return refused_or_done(false);
  }
  if (what == "fork") {
    const pid_t pid = fork();
    if (pid == 0) _exit(0);
    if (pid > 0) waitpid(pid, nullptr, 0);
    return refused_or_done(pid > 0);
  }
  if (what == "signal-parent") return refused_or_done(kill(getppid(), 0) == 0);
  if (what == "raise-limit") {
    const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
    return refused_or_done(setrlimit(RLIMIT_CPU, &unlimited) == 0);
  }
  if (what == "thread") {
    std::thread thread([] {});
    thread.join();
    return "done";
  }
  return "no such call";
}

// The descriptors open here, in order.
std::string open_descriptors() {
  std::string list;
  for (int fd = 0; fd < 1024; ++fd) {
    if (fcntl(fd, F_GETFD) < 0) continue;
    if (!list.empty()) list += ' ';
    list += std::to_string(fd);
  }
  return list;
}

class TestHandler final : public sandbox::OrderHandler {
 public:
  explicit TestHandler(bool fail_start) : fail_start_(fail_start) {}

  std::string start() override { return fail_start_ ? "no library here" : ""; }

  std::string handle(std::string_view body, std::vector<UniqueFd>& fds) override {
    const std::size_t space = body.find(' ');
    const std::string word(body.substr(0, space));
    const std::string arg(space == std::string_view::npos ? "" : body.substr(space + 1));
    if (word == "echo") return arg;
    if (word == "pid") return std::to_string(getpid());
    if (word == "upper") return upper(fds);
    if (word == "abort") abort();
    if (word == "exit") _exit(std::atoi(arg.c_str()));
    if (word == "bad_alloc") throw std::bad_alloc();
    if (word == "allocate") return allocate(std::strtoull(arg.c_str(), nullptr, 10));
    if (word == "say") return say(std::atoi(arg.c_str()));
    if (word == "say-and-abort") {
      dprintf(STDERR_FILENO, "first line\n%s\n\n", arg.c_str());
      abort();
    }
    if (word == "spin") {
      volatile unsigned long n = 0;
      for (;;) n = n + 1;
    }
    if (word == "sleep") {
      // Says it is asleep into the descriptor passed, then sleeps for good.
      if (!fds.empty()) [[maybe_unused]]
        auto n = write(fds[0].get(), "asleep", 6);
      for (;;) poll(nullptr, 0, -1);
    }
    if (word == "nonsense") {
      sandbox::send_message(sandbox::kWorkerSocket, sandbox::Kind::kReady, "");
      return "";
    }
    if (word == "try") return try_call(arg);
    if (word == "descriptors") return open_descriptors();
    return "no such order";
  }

 private:
  // Copies the file of the first descriptor into the second, upper-cased.
  static std::string upper(std::vector<UniqueFd>& fds) {
    if (fds.size() != 2) return "two descriptors wanted";
    std::string bytes;
    char buffer[4096];
    ssize_t got;
    while ((got = pread(fds[0].get(), buffer, sizeof buffer, bytes.size())) > 0) {
      bytes.append(buffer, static_cast<std::size_t>(got));
    }
    for (char& c : bytes) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (write(fds[1].get(), bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      return "cannot write";
    }
    return std::to_string(bytes.size());
  }

  // As GLib allocates: the whole process ends when an allocation fails.
  static std::string allocate(std::size_t bytes) {
    void* memory = std::malloc(bytes);
    if (memory == nullptr) {
      dprintf(STDERR_FILENO, "GLib: failed to allocate %zu bytes\n", bytes);
      abort();
    }
    std::memset(memory, 1, bytes);
    std::free(memory);
    return "allocated";
  }

  // Writes `kib` KiB on standard error.
  static std::string say(int kib) {
    const std::string line(1023, 'x');
    for (int i = 0; i < kib; ++i) dprintf(STDERR_FILENO, "%s\n", line.c_str());
    return "said";
  }

  bool fail_start_;
};

}  // namespace

int main(int argc, char** argv) {
  TestHandler handler(argc > 1 && std::string(argv[1]) == "--fail-start");
  _exit(sandbox::serve_orders(handler));
}
