// An imaging module whose image library does not start, as libvips does
// not when it cannot initialise.
#include "imaging/imaging.h"

extern "C" __attribute__((visibility("default"))) ombrelta::copymaker::Imaging*
ombrelta_copymaker_imaging(const char** error) {
  *error = "vips_init: no module in sight";
  return nullptr;
}

extern "C" __attribute__((visibility("default"))) void ombrelta_copymaker_imaging_end() {}
