#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "imaging/imaging_module.h"
#include "sandbox/serve_orders.h"

namespace ombrelta::sandbox {

// The worker's side of the image library: loads the imaging module at its
// start, before the worker is confined, and carries out the parent's calls
// on the descriptors passed with them.
class ImagingServer final : public OrderHandler {
 public:
  explicit ImagingServer(std::string module_path) : module_(std::move(module_path)) {}

  std::string start() override;
  std::string handle(std::string_view body, std::vector<companion::UniqueFd>& fds) override;

 private:
  copymaker::ImagingModule module_;
  copymaker::Imaging* imaging_ = nullptr;
};

}  // namespace ombrelta::sandbox
