// The worker's side of the image library: calls in, results out.
#include "sandbox/imaging_server.h"

#include "sandbox/imaging_orders.h"

namespace ombrelta::sandbox {

std::string ImagingServer::start() {
  std::string why;
  imaging_ = module_.get(why);
  // An empty reason from the module is replaced with a text of its own, because an empty string
  // here means the start succeeded.
  return imaging_ != nullptr ? "" : why.empty() ? "no image library" : why;
}

std::string ImagingServer::handle(std::string_view body, std::vector<companion::UniqueFd>& fds) {
  ImagingCall call;
  // Every order carries at least the picture's descriptor, fds[0].
  if (!read_call(body, call) || fds.empty()) {
    return header_reply({std::nullopt, "the decoder was given an order it does not know"});
  }
  if (call == ImagingCall::kHeader) return header_reply(imaging_->read_header(fds[0].get()));
  CopiesOrder order;
  // Each size needs its own file after the picture, so three sizes require four descriptors.
  if (!read_copies_order(body, order) || order.sizes.size() != fds.size() - 1) {
    return copies_reply({"the decoder was given an order it does not know", {}});
  }
  std::vector<copymaker::CopyTarget> targets;
  for (std::size_t i = 0; i < order.sizes.size(); ++i) {
    targets.push_back(copymaker::CopyTarget{order.sizes[i], fds[i + 1].get()});
  }
  // The parent stops an order by ending the worker.
  return copies_reply(
      imaging_->make_copies(fds[0].get(), order.facts, targets, order.encoding, {}));
}

}  // namespace ombrelta::sandbox
