// decode-peak MODULE PICTURE [WIDTHxHEIGHT...]: loads the imaging module,
// reads the picture's claim and header and, when sizes are given, makes
// copies of those sizes from one decode, written to /dev/null. Prints the
// process's peak resident memory, then the module's decode cost, in bytes:
// the peak less that of a run given no sizes is what the decode took.
#include <fcntl.h>
#include <sys/resource.h>

#include <cstdio>
#include <string>
#include <vector>

#include "budget/header_budget.h"
#include "companion/files.h"
#include "companion/memory.h"
#include "imaging/imaging_module.h"

namespace {

using namespace ombrelta::copymaker;

int fail(const std::string& why) {
  std::fprintf(stderr, "decode-peak: %s\n", why.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  ombrelta::companion::give_back_large_buffers();  // as the companions do
  if (argc < 3) return fail("usage: decode-peak MODULE PICTURE [WIDTHxHEIGHT...]");
  std::vector<Dimensions> sizes;
  for (int i = 3; i < argc; ++i) {
    Dimensions size;
    if (std::sscanf(argv[i], "%dx%d", &size.width, &size.height) != 2) return fail(argv[i]);
    sizes.push_back(size);
  }
  ImagingModule module(argv[1]);
  std::string error;
  Imaging* imaging = module.get(error);
  if (imaging == nullptr) return fail(error);
  const ombrelta::companion::UniqueFd picture(open(argv[2], O_RDONLY | O_CLOEXEC));
  if (!picture) return fail(std::string("cannot open ") + argv[2]);
  const PictureClaim claim = claim_of(picture.get());
  const HeaderResult header = imaging->read_header(picture.get());
  if (!header.facts) return fail(header.error);
  const DecodeShape shape = decode_shape(claim, *header.facts);
  std::uint64_t cost = 0;
  if (!sizes.empty()) {
    cost = imaging->decode_cost(shape, sizes);
    std::vector<ombrelta::companion::UniqueFd> files;
    std::vector<CopyTarget> targets;
    for (const Dimensions size : sizes) {
      files.emplace_back(open("/dev/null", O_WRONLY | O_CLOEXEC));
      targets.push_back(CopyTarget{size, files.back().get()});
    }
    const MadeCopies made =
        imaging->make_copies(picture.get(), *header.facts, targets, Encoding{}, std::stop_token());
    if (!made.error.empty()) return fail(made.error);
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("%llu %llu\n", static_cast<unsigned long long>(usage.ru_maxrss) * 1024,
              static_cast<unsigned long long>(cost));
  return 0;
}
