#pragma once

#include <mutex>
#include <string>

#include "imaging/imaging.h"

namespace ombrelta::copymaker {

// The imaging module, a shared library loaded the first time it is needed:
// libvips and everything it links take tens of milliseconds to load, more
// than a whole run over a folder whose copies are up to date.
class ImagingModule final : public ImagingSource {
 public:
  explicit ImagingModule(std::string path);
  // Ends the image library when it was loaded: make sure nothing uses it.
  ~ImagingModule() override;
  ImagingModule(const ImagingModule&) = delete;
  ImagingModule& operator=(const ImagingModule&) = delete;

  Imaging* get(std::string& error) override;

 private:
  std::string path_;
  std::once_flag once_;
  void* module_ = nullptr;
  Imaging* imaging_ = nullptr;
  std::string error_;
};

// Where the module of this program is: beside the program in a build tree,
// else in the installed library folder.
std::string imaging_module_path();

}  // namespace ombrelta::copymaker
