#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "rules/dimensions.h"

namespace ombrelta::copymaker {

// Something said about a file: `subject` is its path within the picture
// folder ("a.jpg", "thumbs/a.jpg"), or a copy folder's name ("thumbs").
struct Problem {
  std::string subject;
  std::string text;
  // Said of the copy folder `subject`: every picture that needs it fails,
  // the reason is said once (see report_lines()).
  bool of_copy_folder = false;
  friend bool operator==(const Problem&, const Problem&) = default;
};

// A copy made, or in a dry run one to make, and why.
struct CopyMade {
  std::string path;  // within the picture folder: "thumbs/a.jpg"
  Dimensions size;
  std::string reason;      // "missing", "older than the picture", "96x64 now", "forced" ...
  bool rendition = false;  // the rendition of a source, in the picture folder
  bool video = false;      // the web copy of a video, in the picture folder
  friend bool operator==(const CopyMade&, const CopyMade&) = default;
};

// What became of one picture.
struct PictureReport {
  enum class Outcome { kMade, kUpToDate, kPassedOver, kFailed };
  std::size_t folder = 0;   // the picture's folder: its place among the plans
  std::size_t picture = 0;  // its place among the folder's pictures
  Outcome outcome = Outcome::kUpToDate;
  std::string passed_over;        // kPassedOver: why
  std::vector<CopyMade> made;     // also when some copy failed
  std::vector<Problem> failures;  // kFailed: each with its reason
  std::vector<Problem> notes;     // worth knowing, not failures
};

// A video's report is a picture's: `picture` is then its place among the
// folder's videos, or their count for what became of the web copies whose
// videos have gone (notes and failures only).

}  // namespace ombrelta::copymaker
