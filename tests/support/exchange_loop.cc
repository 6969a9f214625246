// Exchanges two names of a folder again and again, as fast as it can, until
// it is signalled: what a hostile user does to race a program that checks a
// name and then opens it.
// Usage: ombrelta_exchange_loop FOLDER NAME OTHER
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s FOLDER NAME OTHER\n", argv[0]);
    return 2;
  }
  const int dir = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) {
    std::perror(argv[1]);
    return 1;
  }
  for (;;) {
    if (renameat2(dir, argv[2], dir, argv[3], RENAME_EXCHANGE) != 0 && errno != EINTR) {
      std::perror("renameat2");
      return 1;
    }
  }
}
