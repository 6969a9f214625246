// The decision on one picture, from what is known of it alone.
#include "rules/picture_decision.h"

#include "budget/pixel_budget.h"
#include "rules/made_files.h"
#include "rules/picture_report.h"

namespace ombrelta::copymaker {

namespace {

// The budget for what the image library read of a header: one frame, and
// all its frames (those a header reader that stopped early did not count).
std::optional<std::string> over_budget(const HeaderFacts& facts, std::uint64_t max_pixels) {
  PictureClaim claim;
  claim.width = static_cast<std::uint32_t>(facts.size.width);
  claim.height = static_cast<std::uint32_t>(facts.size.height);
  claim.frames = facts.frames;
  return copymaker::over_budget(claim, max_pixels);
}

// Why the opened picture is not to be read any further: it could not be
// opened, or what its header claims is over the pixel budget or cut short.
std::optional<std::string> refused(const PictureAccess& access, std::uint64_t max_pixels) {
  if (!access.not_opened.empty()) return "cannot be read: " + access.not_opened;
  return refusal(access.claim, max_pixels);
}

class Decider {
 public:
  Decider(const PictureCase& c, const KnownFacts& known) : c_(c), known_(known) {}

  PictureDecision decide() {
    const PicturePlan& picture = c_.picture;
    PictureReport& report = verdict_.report;
    if (!picture.passed_over.empty()) {
      report.outcome = PictureReport::Outcome::kPassedOver;
      report.passed_over = picture.passed_over;
      return verdict_;
    }
    if (!c_.folder_problem.empty()) {
      return failed("cannot open the folder: " + c_.folder_problem);
    }
    report.notes = picture.notes;
    if (picture.source_gone) {
      if (c_.settings.dry_run) {
        report.notes.push_back(Problem{
            picture.name, "to remove: its source " + picture.source_gone->source + " is gone"});
      } else {
        verdict_.remove = picture.source_gone;
      }
      return verdict_;
    }
    const KnownFacts& known = known_;
    if (!known.picture) {
      if (!known.library_problem.empty()) return failed(known.library_problem);
      // Nothing is given to the image library beyond the pixel budget.
      if (known.access) {
        if (auto why = refused(*known.access, c_.settings.max_pixels)) return failed(*why);
      }
      return FactsNeeded{.picture_header = true};
    }
    if (!known.picture->facts) return failed(known.picture->error);
    // The library's own reading of the size, or a remembered one, is held to
    // the budget too.
    if (auto over = over_budget(*known.picture->facts, c_.settings.max_pixels)) {
      return failed(*over);
    }
    if (picture.rendition && !rendered(known.picture->facts->format)) {
      return failed("not a HEIF, AVIF, WebP, PNG or TIFF picture");
    }
    if (picture.rendition) look_at_rendition(*known.picture->facts);
    for (std::size_t i = 0; i < c_.settings.sizes.size(); ++i) {
      look_at_copy(i, *known.picture->facts);
    }
    if (!copy_headers_.empty()) return FactsNeeded{.copy_headers = copy_headers_};
    if (c_.settings.dry_run || library_failed_) verdict_.orders.clear();
    if (!verdict_.orders.empty()) {
      if (!known.access) return FactsNeeded{.picture_access = true};
      if (auto why = refused(*known.access, c_.settings.max_pixels)) {
        verdict_.orders.clear();
        report.failures.push_back(Problem{picture.name, *why});
      }
    }
    report.outcome = outcome_of(report);
    return verdict_;
  }

 private:
  Verdict failed(std::string text) {
    verdict_.report.failures.push_back(Problem{c_.picture.name, std::move(text)});
    verdict_.report.outcome = PictureReport::Outcome::kFailed;
    return verdict_;
  }

  std::string path_of(std::size_t i, const std::string& name) const {
    return c_.settings.sizes[i].folder + "/" + name;
  }

  // The rendition of a source: made when missing, when its source changed
  // or with other settings.
  void look_at_rendition(const HeaderFacts& facts) {
    const RenditionTarget& target = *c_.picture.rendition;
    const CopySettings& settings = c_.settings;
    auto reason =
        remake_rendition(target.present ? target.remembered : std::nullopt, c_.picture.stamp,
                         RenditionHow{settings.quality, settings.keep_metadata}, settings.force);
    if (!reason) return;
    PictureReport& report = verdict_.report;
    if (target.present) {
      if (auto why_not = cannot_replace(target.entry)) {
        report.failures.push_back(Problem{target.name, *why_not});
        return;
      }
    }
    verdict_.orders.push_back(CopyOrder{kRenditionOrder, target.name, target.name, facts.size,
                                        *reason, target.present ? &target.entry : nullptr});
    if (settings.dry_run) {
      report.made.push_back(CopyMade{target.name, facts.size, *reason, true});
    }
  }

  // The format the copies are written in: the picture's, or its rendition's.
  PictureFormat output_format(const HeaderFacts& facts) const {
    if (!rendered(facts.format)) return facts.format;
    const bool animated = c_.picture.rendition && c_.picture.rendition->animated;
    return animated ? PictureFormat::kGif : PictureFormat::kJpeg;
  }

  void look_at_copy(std::size_t i, const HeaderFacts& facts) {
    const CopySize& size = c_.settings.sizes[i];
    const CopyPlan& copy = c_.picture.copies[i];
    const std::string& picture = c_.picture.name;
    // The copies of a source are those of its rendition.
    const std::string& copied = c_.picture.rendition ? c_.picture.rendition->name : picture;
    PictureReport& report = verdict_.report;
    if (copy.found.state == CopyFound::State::kPending) {
      if (copy.found.plain_too) {
        report.notes.push_back(Problem{
            path_of(i, copy.found.name),
            "the index program cannot give it its name: " + path_of(i, copied) + " is there too"});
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
      report.failures.push_back(Problem{size.folder, problem, true});
      return;
    }
    const bool present = copy.found.state == CopyFound::State::kPresent;
    // The copies of a rendition are of its format: JPEG, or GIF for an animation.
    const PictureFormat format = output_format(facts);
    const HeaderFacts wanted{format, copy_dimensions(size, facts.size)};
    auto reason =
        remake_without_header(present ? &copy.entry : nullptr, c_.picture.stamp, c_.settings.force);
    if (!reason) {
      const std::optional<CopyHeader>& found = known_.copies[i];
      if (!found) {
        if (known_.library_problem.empty()) {
          copy_headers_.push_back(i);
        } else if (!library_failed_) {
          library_failed_ = true;
          report.failures.push_back(Problem{picture, known_.library_problem});
        }
        return;
      }
      reason = remake_for_header(found->facts, wanted);
      if (reason && !found->not_opened.empty()) *reason += ": " + found->not_opened;
    }
    if (!reason) return;
    const std::string name = present ? copy.found.name : copied;
    if (present) {
      if (auto why_not = cannot_replace(copy.entry)) {
        report.failures.push_back(Problem{path_of(i, name), *why_not});
        return;
      }
    }
    verdict_.orders.push_back(CopyOrder{i, name, path_of(i, name), wanted.size, *reason,
                                        present ? &copy.entry : nullptr});
    if (c_.settings.dry_run) {
      report.made.push_back(CopyMade{path_of(i, name), wanted.size, *reason});
    }
  }

  const PictureCase& c_;
  const KnownFacts& known_;
  Verdict verdict_;
  std::vector<std::size_t> copy_headers_;
  bool library_failed_ = false;
};

}  // namespace

PictureDecision decide_picture(const PictureCase& c, const KnownFacts& known) {
  return Decider(c, known).decide();
}

std::optional<Verdict> settle(const PictureCase& c, KnownFacts& known, FactSource& source) {
  for (;;) {
    PictureDecision decision = decide_picture(c, known);
    if (auto* verdict = std::get_if<Verdict>(&decision)) return std::move(*verdict);
    if (!source.fetch(std::get<FactsNeeded>(decision), known)) return std::nullopt;
  }
}

}  // namespace ombrelta::copymaker
