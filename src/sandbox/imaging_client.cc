// The parent's side of the image library: each call an order to a worker.
#include "sandbox/imaging_client.h"

#include <algorithm>

#include "budget/decode_memory.h"
#include "companion/memory.h"
#include "imaging/decode_cost.h"
#include "imaging/imaging_module.h"
#include "sandbox/ending.h"
#include "sandbox/imaging_orders.h"

namespace ombrelta::sandbox {

namespace {

using copymaker::CopyResult;
using copymaker::HeaderResult;
using copymaker::MadeCopies;

constexpr const char* kWorkerProgram = "ombrelta-imaging-worker";

}  // namespace

SandboxImaging::SandboxImaging(WorkerCommand command, std::size_t workers, ImagingLimits limits,
                               std::stop_token stop)
    : limits_(limits),
      pool_(std::move(command), workers, WorkLimits{std::nullopt, limits.max_seconds},
            std::move(stop)) {}

copymaker::Imaging* SandboxImaging::get(std::string&) { return this; }

// Beside a call's decode, the stacks of the image library's threads: on a
// loaded machine one starts before another has gone back to its set, and
// with room for one stack only one call in fifty failed "Error creating
// thread". Room for eight more; the worker is a process of its own, so this
// is its address space, not the run's budget.
constexpr std::uint64_t kLibraryThreadStacks = 8 * (8ull << 20);

std::uint64_t SandboxImaging::allowance(std::uint64_t cost) const {
  return std::max(cost, limits_.share) + copymaker::kWorkerReserve + kLibraryThreadStacks;
}

HeaderResult SandboxImaging::read_header(int fd) {
  const Order order{header_order(), {fd}, {allowance(0), limits_.max_seconds}};
  const OrderResult result = pool_.run(order);
  HeaderResult header;
  if (result.status != OrderResult::Status::kDone) {
    header.error = result.status == OrderResult::Status::kStopped ? "stopped" : result.reason;
  } else if (!read_header_reply(result.reply, header)) {
    header = HeaderResult{std::nullopt, ending_reason(Ending{Ending::Cause::kNonsense, 0, 0, ""})};
  }
  return header;
}

std::uint64_t SandboxImaging::decode_cost(const copymaker::DecodeShape& shape,
                                          const std::vector<copymaker::Dimensions>& sizes) const {
  return copymaker::decode_cost(shape, sizes);
}

MadeCopies SandboxImaging::make_copies(int fd, const copymaker::HeaderFacts& facts,
                                       const std::vector<copymaker::CopyTarget>& targets,
                                       const copymaker::Encoding& encoding, std::stop_token) {
  CopiesOrder copies{facts, {}, encoding};
  Order order{"", {fd}, {}};
  for (const copymaker::CopyTarget& target : targets) {
    copies.sizes.push_back(target.size);
    order.fds.push_back(target.fd);
  }
  order.body = copies_order(copies);
  copymaker::DecodeShape shape;
  shape.format = facts.format;
  shape.width = static_cast<std::uint64_t>(facts.size.width);
  shape.height = static_cast<std::uint64_t>(facts.size.height);
  shape.frames = facts.frames;
  order.limits = {allowance(decode_cost(shape, copies.sizes)), limits_.max_seconds};
  const OrderResult result = pool_.run(order);
  MadeCopies made;
  if (result.status == OrderResult::Status::kStopped) {
    made.copies.assign(targets.size(), CopyResult{});
  } else if (result.status == OrderResult::Status::kFailed) {
    made.error = result.reason;
    made.copies.assign(targets.size(), CopyResult{});
  } else if (!read_copies_reply(result.reply, targets.size(), made)) {
    made = MadeCopies{ending_reason(Ending{Ending::Cause::kNonsense, 0, 0, ""}), {}};
  }
  made.copies.resize(targets.size());
  return made;
}

ImagingLimits imaging_limits(int jobs, std::uint64_t max_seconds) {
  const int workers = std::max(1, jobs);
  const std::uint64_t budget = copymaker::decode_budget(companion::memory_limits(), workers);
  return ImagingLimits{budget / static_cast<std::uint64_t>(workers), max_seconds};
}

WorkerCommand imaging_worker_command() {
  std::string module = copymaker::imaging_module_path();
  const std::size_t slash = module.rfind('/');
  std::string folder = slash == std::string::npos ? "." : module.substr(0, slash);
  return {folder + "/" + kWorkerProgram, std::move(module)};
}

}  // namespace ombrelta::sandbox
