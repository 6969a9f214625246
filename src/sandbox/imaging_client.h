#pragma once

#include <cstddef>
#include <cstdint>
#include <stop_token>
#include <string>
#include <vector>

#include "imaging/imaging.h"
#include "sandbox/pool.h"

namespace ombrelta::sandbox {

// What one picture's work in a worker may take.
struct ImagingLimits {
  // The address space any decode may take, its estimate aside: the run's
  // share for one worker, for pictures whose estimate is less.
  std::uint64_t share = 0;
  std::uint64_t max_seconds = 120;  // processor time
};

// The image library of a run, in worker processes: every call goes to a
// worker of the pool as an order with the descriptors it needs, within
// limits set for that call. The parent never loads the library.
class SandboxImaging final : public copymaker::Imaging, public copymaker::ImagingSource {
 public:
  // Up to `workers` workers started by `command`; the run's `stop` kills
  // those busy on calls.
  SandboxImaging(WorkerCommand command, std::size_t workers, ImagingLimits limits,
                 std::stop_token stop);

  copymaker::Imaging* get(std::string& error) override;

  copymaker::HeaderResult read_header(int fd) override;
  std::uint64_t decode_cost(const copymaker::DecodeShape& shape,
                            const std::vector<copymaker::Dimensions>& sizes) const override;
  // The worker may take the larger of the decode's cost and the share,
  // with room for its threads; the stop is the run's, given at the start.
  copymaker::MadeCopies make_copies(int fd, const copymaker::HeaderFacts& facts,
                                    const std::vector<copymaker::CopyTarget>& targets,
                                    const copymaker::Encoding& encoding,
                                    std::stop_token stop) override;

  // The memory a call may take beyond what the worker holds.
  std::uint64_t allowance(std::uint64_t cost) const;

 private:
  const ImagingLimits limits_;
  WorkerPool pool_;
};

// The limits of a run of `jobs` pictures at once: the share is the decode
// budget of such a run (budget/decode_memory.h) over its jobs.
ImagingLimits imaging_limits(int jobs, std::uint64_t max_seconds);

// The command of the imaging workers of this program: the worker program
// beside the imaging module (beside the program in a build tree, in the
// installed library folder otherwise), and the module.
WorkerCommand imaging_worker_command();

}  // namespace ombrelta::sandbox
