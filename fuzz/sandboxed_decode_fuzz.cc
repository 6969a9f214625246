// Bytes of any kind given to the image library as a picture, in its real
// worker program: the header read, then copies made into files opened
// here. Whatever the decoder does with them, crash, abort, run out of its
// memory or time, this process goes on, every call ends with a result or a
// reason, and a worker is there for the next input.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include "fuzz_check.h"
#include "sandbox/imaging_client.h"

namespace {

using namespace ombrelta;
using copymaker::CopyResult;

// One pool for the whole run, as a run of the programs has: most inputs
// meet a worker that is there already.
sandbox::SandboxImaging& imaging() {
  static sandbox::SandboxImaging imaging({OMBRELTA_IMAGING_WORKER, OMBRELTA_IMAGING_MODULE}, 1,
                                         sandbox::ImagingLimits{256u << 20, 5}, {});
  return imaging;
}

companion::UniqueFd file_of(const std::string& bytes) {
  companion::UniqueFd fd(memfd_create("picture", MFD_CLOEXEC));
  FUZZ_CHECK(
      fd && write(fd.get(), bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()),
      "a memory file");
  return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  const companion::UniqueFd picture =
      file_of(std::string(reinterpret_cast<const char*>(data), size));
  const copymaker::HeaderResult header = imaging().read_header(picture.get());
  FUZZ_CHECK(header.facts || !header.error.empty(), "a header read without facts says why");
  if (!header.facts) return 0;
  const copymaker::Dimensions size_read = header.facts->size;
  FUZZ_CHECK(size_read.width > 0 && size_read.height > 0, "a header's sides");
  // Copies no larger than 64 x 64, never larger than the picture.
  const copymaker::Dimensions copy{std::min(size_read.width, 64), std::min(size_read.height, 64)};
  const companion::UniqueFd first = file_of("");
  const companion::UniqueFd second = file_of("");
  const copymaker::MadeCopies made = imaging().make_copies(
      picture.get(), *header.facts,
      {{copy, first.get()},
       {{std::max(1, copy.width / 2), std::max(1, copy.height / 2)}, second.get()}},
      copymaker::Encoding{}, {});
  FUZZ_CHECK(made.copies.size() == 2, "one result per copy");
  for (const CopyResult& result : made.copies) {
    FUZZ_CHECK(result.state != CopyResult::State::kFailed || !result.why.empty(),
               "a failed copy says why");
  }
  return 0;
}
