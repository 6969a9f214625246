// Running ombrelta-site and the index program for the end-to-end tests.
#include "e2e/site_e2e.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

namespace ombrelta::site::e2e {

namespace fs = std::filesystem;

namespace {

// The standard input of the runs: a pipe that stays open and never gives
// a byte, as a terminal where nobody types. An index run that read it
// after its case warnings would wait for ever.
int silent_input() {
  static int read_end = [] {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    return ends[0];  // the write end stays open, unused
  }();
  return read_end;
}

// Starts `program`; its standard input is /dev/null, or with `silent` the
// silent input above.
pid_t spawn(const std::string& program, const std::string& folder,
            const std::vector<std::string>& args, const TempDir& io, bool silent) {
  const int in = silent ? silent_input() : open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int out = open((io / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int err = open((io / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  std::vector<std::string> words{program};
  words.insert(words.end(), args.begin(), args.end());
  const pid_t pid = ombrelta::testing::start_child(words, folder, in, out, err);
  close(out);
  close(err);
  if (!silent) close(in);
  return pid;
}

}  // namespace

RunResult wait_for(pid_t pid, const TempDir& io, int seconds) {
  return ombrelta::testing::wait_and_read(pid, seconds, &io);
}

RunResult run_program(const std::string& program, const std::string& folder,
                      const std::vector<std::string>& args, int seconds) {
  TempDir io;
  const bool site = fs::path(program).filename() == "ombrelta-site";
  const RunResult result = wait_for(spawn(program, folder, args, io, site), io, seconds);
  if (result.signal != 0) ADD_FAILURE() << program << " ended by signal " << result.signal;
  return result;
}

RunResult run_site(const std::string& folder, const std::vector<std::string>& args) {
  return run_program(OMBRELTA_SITE_BINARY, folder, args);
}

pid_t start_site(const std::string& folder, const std::vector<std::string>& args,
                 const TempDir& io) {
  return spawn(OMBRELTA_SITE_BINARY, folder, args, io, true);
}

std::map<std::string, std::string> files_under(const std::string& root) {
  std::map<std::string, std::string> files;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::end(it); ++it) {
    if (it->is_symlink()) {
      it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file()) {
      files[fs::relative(it->path(), root).string()] =
          ombrelta::testing::read_file(it->path().string());
    }
  }
  return files;
}

void write_index_program(const std::string& path, const std::string& body) {
  ombrelta::testing::write_file(path, "#!/bin/sh\n" + body + "\nexec '" OMBRELTA_BINARY "'\n");
  fs::permissions(path, fs::perms::owner_all);
}

}  // namespace ombrelta::site::e2e
