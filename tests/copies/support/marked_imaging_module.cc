// An imaging module for the tests of the decoders' worker processes: the
// real libvips module, but for pictures marked by a word among their bytes,
// whose decode ends the process ("ABORT-DECODER": abort()) or never ends
// ("SPIN-DECODER": it spins on the processor; "STALL-DECODER": it waits
// for ever, using no processor time).
#include <dlfcn.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "imaging/imaging.h"

namespace {

using namespace ombrelta::copymaker;

std::string contents(int fd) {
  std::string bytes;
  char buffer[65536];
  ssize_t got;
  while ((got = pread(fd, buffer, sizeof buffer, static_cast<off_t>(bytes.size()))) > 0) {
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  return bytes;
}

class MarkedImaging final : public Imaging {
 public:
  explicit MarkedImaging(Imaging& real) : real_(real) {}

  HeaderResult read_header(int fd) override { return real_.read_header(fd); }

  std::uint64_t decode_cost(const DecodeShape& shape,
                            const std::vector<Dimensions>& sizes) const override {
    return real_.decode_cost(shape, sizes);
  }

  MadeCopies make_copies(int fd, const HeaderFacts& facts, const std::vector<CopyTarget>& targets,
                         const Encoding& encoding, std::stop_token stop) override {
    const std::string bytes = contents(fd);
    if (bytes.find("ABORT-DECODER") != std::string::npos) abort();
    if (bytes.find("SPIN-DECODER") != std::string::npos) {
      volatile unsigned long turns = 0;
      for (;;) turns = turns + 1;
    }
    if (bytes.find("STALL-DECODER") != std::string::npos) {
      for (;;) poll(nullptr, 0, -1);
    }
    return real_.make_copies(fd, facts, targets, encoding, stop);
  }

 private:
  Imaging& real_;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) Imaging* ombrelta_copymaker_imaging(
    const char** error) {
  void* real = dlopen(OMBRELTA_REAL_IMAGING_MODULE, RTLD_NOW | RTLD_LOCAL);
  if (real == nullptr) {
    *error = dlerror();
    return nullptr;
  }
  const auto entry = reinterpret_cast<ImagingEntry>(dlsym(real, kImagingEntry));
  Imaging* imaging = entry != nullptr ? entry(error) : nullptr;
  if (imaging == nullptr) return nullptr;
  static MarkedImaging marked(*imaging);
  return &marked;
}

extern "C" __attribute__((visibility("default"))) void ombrelta_copymaker_imaging_end() {}
