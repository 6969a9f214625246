// Loading the imaging module: why the image library cannot be had is told.
#include "imaging/imaging_module.h"

#include <gtest/gtest.h>

namespace ombrelta::copymaker {
namespace {

TEST(ImagingModule, WhyTheLibraryDoesNotStartIsTold) {
  ImagingModule module(OMBRELTA_FAILING_IMAGING_MODULE);
  std::string error;
  EXPECT_EQ(module.get(error), nullptr);
  EXPECT_EQ(error, "cannot start the image library: vips_init: no module in sight");
  EXPECT_EQ(module.get(error), nullptr);  // tried once
  EXPECT_EQ(error, "cannot start the image library: vips_init: no module in sight");
}

TEST(ImagingModule, AModuleThatCannotBeLoaded) {
  ImagingModule module("/nonexistent/libombrelta-imaging.so");
  std::string error;
  EXPECT_EQ(module.get(error), nullptr);
  EXPECT_TRUE(error.starts_with("cannot load the image library: ")) << error;
}

}  // namespace
}  // namespace ombrelta::copymaker
