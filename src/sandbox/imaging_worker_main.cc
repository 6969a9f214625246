// The entry of ombrelta-imaging-worker: one worker process of the image
// library, started by the companions with its socket and the path of the
// imaging module.
#include <malloc.h>
#include <unistd.h>

#include "companion/memory.h"
#include "sandbox/imaging_server.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    static constexpr char kUsage[] =
        "ombrelta-imaging-worker: started by ombrelta-copies and ombrelta-site, not by hand\n";
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, kUsage, sizeof kUsage - 1);
    _exit(2);
  }
  ombrelta::companion::give_back_large_buffers();
  // Two heaps for the library's threads, not one each: a heap reserves
  // 64 MiB of address space, which the picture's limit would count.
  mallopt(M_ARENA_MAX, 2);
  ombrelta::sandbox::ImagingServer server(argv[1]);
  _exit(ombrelta::sandbox::serve_orders(server));
}
