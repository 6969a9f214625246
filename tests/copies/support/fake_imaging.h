#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "imaging/imaging.h"

namespace ombrelta::copies::testing {

// An image library for unit tests. A "picture" is a text file
// "fake jpeg 400x300" or "fake gif 40x30", a word "broken" after it making
// it fail to decode; anything else is not a picture. Copies are written in
// the same form, so that their headers read back, most pixels first.
class FakeImaging final : public copymaker::Imaging, public copymaker::ImagingSource {
 public:
  copymaker::HeaderResult read_header(int fd) override;
  std::uint64_t decode_cost(const copymaker::DecodeShape& shape,
                            const std::vector<copymaker::Dimensions>& sizes) const override;
  copymaker::MadeCopies make_copies(int fd, const copymaker::HeaderFacts& facts,
                                    const std::vector<copymaker::CopyTarget>& targets,
                                    const copymaker::Encoding& encoding,
                                    std::stop_token stop) override;
  copymaker::Imaging* get(std::string& error) override;

  // What was asked of it.
  std::atomic<int> headers_read{0};
  std::atomic<int> decodes{0};
  std::atomic<int> loads{0};  // get() calls
  // When set, called before each copy is written.
  std::function<void()> before_delivery;
  // What decode_cost() says: `cost` bytes, and `cost_per_pixel` for each
  // pixel of the picture as stored.
  std::uint64_t cost = 0;
  std::uint64_t cost_per_pixel = 0;
  // When set, every copy fails to be written with this reason.
  std::string write_failure;
  // When set, get() fails with this reason.
  std::string missing_library;
};

// The text of a fake picture.
std::string fake_picture(const std::string& format, int width, int height,
                         const std::string& extra = "");

}  // namespace ombrelta::copies::testing
