#include "e2e/e2e.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <utility>

#include "support/child.h"

namespace ombrelta::e2e {

namespace {

std::string env_text(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The binary under test: OMBRELTA_BIN when set, else the one just built.
std::string binary() {
  const std::string bin = env_text("OMBRELTA_BIN");
  return bin.empty() ? OMBRELTA_BINARY : bin;
}

// The command line: the binary, or the runner (say "wine") and the binary.
std::vector<std::string> command(const std::vector<std::string>& args) {
  std::vector<std::string> words;
  if (const std::string runner = env_text("OMBRELTA_RUNNER"); !runner.empty())
    words.push_back(runner);
  words.push_back(binary());
  for (const std::string& arg : args) words.push_back(on_disk(arg));  // Wine reads them as names
  return words;
}

// Console lines of the Windows program end with CR LF; the tests expect "\n".
std::string console_text(std::string out) {
  if (!under_wine()) return out;
  std::string text;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (!(out[i] == '\r' && i + 1 < out.size() && out[i + 1] == '\n')) text += out[i];
  }
  return text;
}

// Starts the binary in `folder` with standard input from `in_path`,
// standard output to the open descriptor `out` and standard error to `err`
// (-1: the test's own), under the limits of `setup`; its process id.
pid_t start(const std::string& folder, const std::vector<std::string>& args,
            const std::string& in_path, int out, int err, const RunSetup& setup = {}) {
  std::vector<std::string> argv_text = command(args);
  std::vector<char*> argv;
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  const std::string where = on_disk(folder);
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    const int in = open(in_path.c_str(), O_RDONLY);
    if (in < 0 || out < 0 || chdir(where.c_str()) != 0) _exit(250);
    dup2(in, 0);
    dup2(out, 1);
    if (err >= 0) dup2(err, 2);
    // Nothing else of the test's (or of ctest's) descriptors: a limit of
    // open files counts from there.
    for (int fd = 3; fd < 1024; ++fd) close(fd);
    const auto limit = [](int resource, unsigned long value) {
      const rlimit l{static_cast<rlim_t>(value), static_cast<rlim_t>(value)};
      if (value != 0 && setrlimit(resource, &l) != 0) _exit(252);
    };
    limit(RLIMIT_NOFILE, setup.open_files);
    limit(RLIMIT_AS, setup.memory_kib * 1024);
    if (setup.stopped) raise(SIGSTOP);
    execvp(argv[0], argv.data());
    _exit(251);
  }
  return pid;
}

// Waits for `pid` at most `seconds`, then kills it; its wait status, or
// nothing when it was killed at the deadline. A sanitizer report fails the
// test.
std::optional<int> finish(pid_t pid, int seconds) {
  const auto wstatus = testing::wait_for_child(pid, seconds);
  if (wstatus && WIFEXITED(*wstatus) && WEXITSTATUS(*wstatus) == kSanitizerExit)
    ADD_FAILURE() << "sanitizer report";
  return wstatus;
}

// Runs the binary as start() does and waits for it; the exit status, -1
// when it was killed or timed out. A run ended by a signal of its own (a
// crash, an abort) or by a sanitizer report fails the test.
int spawn(const std::string& folder, const std::vector<std::string>& args,
          const std::string& in_path, int out, int seconds) {
  const auto wstatus = finish(start(folder, args, in_path, out, -1), seconds);
  if (!wstatus) return -1;
  if (WIFSIGNALED(*wstatus)) ADD_FAILURE() << "ombrelta ended by signal " << WTERMSIG(*wstatus);
  return WIFEXITED(*wstatus) ? WEXITSTATUS(*wstatus) : -1;
}

int spawn_to_path(const std::string& folder, const std::vector<std::string>& args,
                  const std::string& in_path, const std::string& out_path, int seconds) {
  const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int status = spawn(folder, args, in_path, out, seconds);
  if (out >= 0) close(out);
  return status;
}

}  // namespace

bool under_wine() { return env_text("OMBRELTA_RUNNER").find("wine") != std::string::npos; }

std::string without_run_time(std::string page) {
  const std::size_t start = page.rfind("<i>");
  const std::size_t end = page.find("</i>", start == std::string::npos ? 0 : start);
  if (start != std::string::npos && end != std::string::npos)
    page.replace(start, end - start, "<i>");
  return page;
}

std::string difference(const Files& expected, const Files& actual) {
  for (const auto& [name, bytes] : expected) {
    const auto it = actual.find(name);
    if (it == actual.end()) return name + " is missing";
    if (it->second == bytes) continue;
    const auto at = std::mismatch(bytes.begin(), bytes.end(), it->second.begin(), it->second.end());
    return name + ": " + std::to_string(it->second.size()) + " bytes instead of " +
           std::to_string(bytes.size()) + ", the first difference at byte " +
           std::to_string(at.first - bytes.begin()) + ": \"" +
           it->second.substr(static_cast<std::size_t>(at.second - it->second.begin()), 40) + "\"";
  }
  for (const auto& [name, bytes] : actual) {
    if (!expected.contains(name)) return name + " is there too";
  }
  return "";
}

bool sanitized_build() { return OMBRELTA_SANITIZED != 0 && env_text("OMBRELTA_BIN").empty(); }

std::string on_disk(const std::string& path) {
  if (!under_wine()) return path;
  std::string stored;
  for (const char c : path) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0xA0) {
      stored += c;
    } else {
      stored += static_cast<char>(0xC0 | (b >> 6));
      stored += static_cast<char>(0x80 | (b & 0x3F));
    }
  }
  return stored;
}

RunResult run_ombrelta(const std::string& folder, const std::vector<std::string>& args,
                       const std::string& input, int seconds) {
  TempDir io;
  write_file(io / "stdin", input);
  const int status = spawn_to_path(folder, args, io / "stdin", io / "stdout", seconds);
  return RunResult{console_text(read_file(io / "stdout")), status};
}

int run_ombrelta_to(const std::string& folder, const std::string& out_path,
                    const std::vector<std::string>& args, int seconds) {
  return spawn_to_path(folder, args, "/dev/null", out_path, seconds);
}

int run_ombrelta_to_closed_pipe(const std::string& folder, const std::vector<std::string>& args,
                                int seconds) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  close(ends[0]);  // no reader at all, before the run starts
  const int status = spawn(folder, args, "/dev/null", ends[1], seconds);
  close(ends[1]);
  return status;
}

BackgroundRun::BackgroundRun(const std::string& folder, const RunSetup& setup) {
  write_file(io_ / "stdin", "");
  out_to_file_ = setup.out < 0;
  const int flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
  const int out = out_to_file_ ? open((io_ / "stdout").c_str(), flags, 0644) : setup.out;
  const int err = open((io_ / "stderr").c_str(), flags, 0644);
  pid_ = start(folder, setup.args, io_ / "stdin", out, err, setup);
  if (out_to_file_) close(out);
  close(err);
  int wstatus = 0;
  if (setup.stopped) waitpid(pid_, &wstatus, WUNTRACED);
}

void BackgroundRun::go() { kill(pid_, SIGCONT); }

BackgroundRun::~BackgroundRun() {
  if (pid_ < 0) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
}

void BackgroundRun::signal(int number) { kill(pid_, number); }

std::string BackgroundRun::err_so_far() const { return read_file(io_ / "stderr"); }

BackgroundRun::End BackgroundRun::wait(int seconds) {
  End end;
  const auto wstatus = finish(std::exchange(pid_, -1), seconds);
  if (!wstatus) {
    ADD_FAILURE() << "a run in the background took more than " << seconds << " s";
  } else if (WIFEXITED(*wstatus)) {
    end.status = WEXITSTATUS(*wstatus);
  } else if (WIFSIGNALED(*wstatus)) {
    end.signal = WTERMSIG(*wstatus);
  }
  if (out_to_file_) end.out = console_text(read_file(io_ / "stdout"));
  end.err = console_text(read_file(io_ / "stderr"));
  return end;
}

}  // namespace ombrelta::e2e
