#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rules/picture_decision.h"
#include "rules/report.h"

namespace ombrelta::copymaker {

// What carrying out one copy order did.
struct CopyEffect {
  enum class State { kMade, kFailed, kNotMade };
  std::size_t order = 0;  // its place among the verdict's orders
  State state = State::kNotMade;
  Problem failure = {};     // kFailed: of the copy, or of its copy folder
  std::uint64_t bytes = 0;  // kMade: the copy's size
};

// What carrying out a verdict's orders did: each copy in the order the
// copies were made, and why the picture was not decoded, or not wholly.
struct Effects {
  std::vector<CopyEffect> copies;
  std::string failure;
};

// The report of a picture from its verdict and the effects of its orders:
// the verdict's notes and failures, then each copy made (noted when it is
// no smaller in bytes than its picture) or failed, then the picture's own
// failure.
PictureReport compose_report(const PicturePlan& picture, const Verdict& verdict,
                             const Effects& effects);

// The outcome of a report whose copies are all made or failed.
PictureReport::Outcome outcome_of(const PictureReport& report);

}  // namespace ombrelta::copymaker
