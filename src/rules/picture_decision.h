#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "rules/header_facts.h"
#include "rules/picture_plan.h"
#include "rules/report.h"
#include "rules/settings.h"

namespace ombrelta::copymaker {

// What the header of a copy told, or why the copy could not be opened to
// read it.
struct CopyHeader {
  std::optional<HeaderFacts> facts;  // nothing: not a picture, or not opened
  std::string not_opened;            // why it could not be opened; empty when it was
};

// What is known of one picture and its copies so far: remembered by the
// fact files or read from the headers. Nothing is known until looked up.
struct KnownFacts {
  std::optional<HeaderResult> picture;
  std::vector<std::optional<CopyHeader>> copies;  // one per copy size
  // Why the image library cannot be had, once it was needed and failed.
  std::string library_problem;
};

// One picture to decide on, and where it is.
struct PictureCase {
  const PicturePlan& picture;
  const std::vector<CopyFolderPlan>& copy_folders;  // one per copy size
  const CopySettings& settings;
  const std::string& folder_problem;  // why the picture's folder could not be opened
  const KnownFacts& known;
};

// One copy to make.
struct CopyOrder {
  std::size_t size_index;  // its copy size, and copy folder
  std::string name;        // its name in the copy folder
  Dimensions size;
  std::string reason;
  const EntryInfo* replaced;  // what stands at the name now, if anything
};

// What to do for one picture. While headers are missing, only which ones
// to read; else the copies to make, from one decode, with the report so far
// (its notes and failures, and in a dry run the copies to make).
struct PictureDecision {
  bool read_picture_header = false;
  std::vector<std::size_t> read_copy_headers;  // copy size indexes
  std::vector<CopyOrder> orders;               // outside a dry run, to make
  PictureReport report;                        // its folder and picture left to the caller
  // True when headers must be read before anything is decided.
  bool wants_headers() const { return read_picture_header || !read_copy_headers.empty(); }
};

// Decides from what is known, reading nothing: a picture passed over, or
// whose folder cannot be opened, is reported at once; else its header is
// needed, then the headers of the copies whose age or absence does not
// tell already; then each copy is made or not, and a copy whose folder or
// name cannot hold it fails. When the image library is known to be
// missing, what needs it fails with that reason, once.
PictureDecision decide_picture(const PictureCase& c);

// The outcome of a report whose copies are all made or failed.
PictureReport::Outcome outcome_of(const PictureReport& report);

}  // namespace ombrelta::copymaker
