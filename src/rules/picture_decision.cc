#include "rules/picture_decision.h"

#include "budget/pixel_budget.h"
#include "rules/copy_decision.h"

namespace ombrelta::copymaker {

namespace {

// The budget for what the image library read of a header: one frame.
std::optional<std::string> over_budget(const HeaderFacts& facts, std::uint64_t max_pixels) {
  PictureClaim claim;
  claim.width = static_cast<std::uint32_t>(facts.size.width);
  claim.height = static_cast<std::uint32_t>(facts.size.height);
  claim.frames = 1;
  return copymaker::over_budget(claim, max_pixels);
}

class Decider {
 public:
  explicit Decider(const PictureCase& c) : c_(c) {}

  PictureDecision decide() {
    const PicturePlan& picture = c_.picture;
    PictureReport& report = decision_.report;
    if (!picture.passed_over.empty()) {
      report.outcome = PictureReport::Outcome::kPassedOver;
      report.passed_over = picture.passed_over;
      return decision_;
    }
    if (!c_.folder_problem.empty()) {
      return failed(picture.name, "cannot open the folder: " + c_.folder_problem);
    }
    const std::optional<HeaderResult>& header = c_.known.picture;
    if (!header) {
      if (!c_.known.library_problem.empty()) return failed(picture.name, c_.known.library_problem);
      decision_.read_picture_header = true;
      return decision_;
    }
    if (!header->facts) return failed(picture.name, header->error);
    // The library's own reading of the size, or a remembered one, is held to
    // the budget too.
    if (auto over = over_budget(*header->facts, c_.settings.max_pixels)) {
      return failed(picture.name, *over);
    }
    for (std::size_t i = 0; i < c_.settings.sizes.size(); ++i) look_at_copy(i, *header->facts);
    if (decision_.wants_headers()) {
      PictureDecision wanted;
      wanted.read_copy_headers = decision_.read_copy_headers;
      return wanted;
    }
    if (c_.settings.dry_run || library_failed_) decision_.orders.clear();
    report.outcome = outcome_of(report);
    return decision_;
  }

 private:
  PictureDecision failed(const std::string& subject, std::string text) {
    decision_.report.failures.push_back(Problem{subject, std::move(text)});
    decision_.report.outcome = PictureReport::Outcome::kFailed;
    return decision_;
  }

  std::string path_of(std::size_t i, const std::string& name) const {
    return c_.settings.sizes[i].folder + "/" + name;
  }

  void look_at_copy(std::size_t i, const HeaderFacts& facts) {
    const CopySize& size = c_.settings.sizes[i];
    const CopyPlan& copy = c_.picture.copies[i];
    const std::string& picture = c_.picture.name;
    PictureReport& report = decision_.report;
    if (copy.found.state == CopyFound::State::kPending) {
      if (copy.found.plain_too) {
        report.notes.push_back(Problem{
            path_of(i, copy.found.name),
            "the index program cannot give it its name: " + path_of(i, picture) + " is there too"});
      }
      return;
    }
    if (fits(size, facts.size)) {
      if (copy.found.state == CopyFound::State::kPresent) {
        report.notes.push_back(Problem{path_of(i, copy.found.name),
                                       "left as it is: the picture fits " + size_text(size)});
      }
      return;
    }
    const std::string& problem = c_.copy_folders[i].problem;
    if (!problem.empty()) {
      report.failures.push_back(Problem{size.folder, problem});
      return;
    }
    const HeaderFacts wanted{facts.format, copy_dimensions(size, facts.size)};
    auto reason = remake_without_header(copy, c_.picture.stamp, c_.settings.force);
    if (!reason) {
      const std::optional<CopyHeader>& found = c_.known.copies[i];
      if (!found) {
        if (c_.known.library_problem.empty()) {
          decision_.read_copy_headers.push_back(i);
        } else if (!library_failed_) {
          library_failed_ = true;
          report.failures.push_back(Problem{picture, c_.known.library_problem});
        }
        return;
      }
      reason = remake_for_header(found->facts, wanted);
      if (reason && !found->not_opened.empty()) *reason += ": " + found->not_opened;
    }
    if (!reason) return;
    const bool present = copy.found.state == CopyFound::State::kPresent;
    const std::string name = present ? copy.found.name : picture;
    if (present) {
      if (auto why_not = cannot_replace(copy.entry)) {
        report.failures.push_back(Problem{path_of(i, name), *why_not});
        return;
      }
    }
    decision_.orders.push_back(
        CopyOrder{i, name, wanted.size, *reason, present ? &copy.entry : nullptr});
    if (c_.settings.dry_run) {
      report.made.push_back(CopyMade{path_of(i, name), wanted.size, *reason});
    }
  }

  const PictureCase& c_;
  PictureDecision decision_;
  bool library_failed_ = false;
};

}  // namespace

PictureDecision decide_picture(const PictureCase& c) { return Decider(c).decide(); }

PictureReport::Outcome outcome_of(const PictureReport& report) {
  if (!report.failures.empty()) return PictureReport::Outcome::kFailed;
  return report.made.empty() ? PictureReport::Outcome::kUpToDate : PictureReport::Outcome::kMade;
}

}  // namespace ombrelta::copymaker
