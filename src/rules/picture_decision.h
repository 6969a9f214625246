#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "budget/picture_header.h"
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

// The picture opened for reading: what its first bytes claim, or why it
// could not be opened.
struct PictureAccess {
  std::string not_opened;  // empty when it was
  PictureClaim claim;
};

// What is known of one picture and its copies so far: remembered in the
// fact store or read from the files. Nothing is known until looked up.
struct KnownFacts {
  std::optional<HeaderResult> picture;
  std::optional<PictureAccess> access;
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
};

// The size index of the order of a rendition: made in the picture folder,
// of the picture's full size.
inline constexpr std::size_t kRenditionOrder = static_cast<std::size_t>(-1);

// One copy, or rendition, to make.
struct CopyOrder {
  std::size_t size_index;  // its copy size, and copy folder; or kRenditionOrder
  std::string name;        // its name in the copy folder
  std::string path;        // within the picture folder: "thumbs/a.jpg"
  Dimensions size;
  std::string reason;
  const EntryInfo* replaced;  // what stands at the name now, if anything
};

// The facts a decision lacks, to be looked up before it is taken again.
struct FactsNeeded {
  bool picture_header = false;
  bool picture_access = false;                 // opened, to be decoded
  std::vector<std::size_t> copy_headers = {};  // copy size indexes
};

// What to do for one picture: the copies to make from one decode (none in
// a dry run), and what is said of it so far (why it is passed over, notes,
// failures, in a dry run the copies to make). Its folder and picture
// numbers are the caller's.
struct Verdict {
  std::vector<CopyOrder> orders;
  PictureReport report;
  // Outside a dry run: the picture, a rendition whose source has gone, is
  // removed when still as written.
  std::optional<RenditionFact> remove = std::nullopt;
};

// Either the facts the decision lacks, or the decision.
using PictureDecision = std::variant<FactsNeeded, Verdict>;

// Decides from what is known, reading nothing: a picture passed over, or
// whose folder cannot be opened, is decided at once; else its header is
// needed, then the headers of the copies whose age or absence does not
// tell already; then each copy is made or not, a copy whose folder or name
// cannot hold it failing. Copies to make need the picture opened, within
// the pixel budget. When the image library is known to be missing, what
// needs it fails with that reason, once.
PictureDecision decide_picture(const PictureCase& c, const KnownFacts& known);

// Where the facts a decision lacks are looked up: the fact store alone, or
// the store and then the files.
class FactSource {
 public:
  virtual ~FactSource() = default;
  // Looks up what `needed` names and `known` lacks, into `known`; false
  // when it learned nothing.
  virtual bool fetch(const FactsNeeded& needed, KnownFacts& known) = 0;
};

// Decides on the picture again and again, the facts each decision lacks
// looked up in `source`, until one lacks nothing: its verdict; nothing
// when `source` has no more to give.
std::optional<Verdict> settle(const PictureCase& c, KnownFacts& known, FactSource& source);

}  // namespace ombrelta::copymaker
