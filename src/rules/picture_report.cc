// What became of one picture, composed from its verdict and the effects of its orders.
#include "rules/picture_report.h"

namespace ombrelta::copymaker {

PictureReport compose_report(const PicturePlan& picture, const Verdict& verdict,
                             const Effects& effects) {
  PictureReport report = verdict.report;
  for (const CopyEffect& effect : effects.copies) {
    const CopyOrder& order = verdict.orders.at(effect.order);
    switch (effect.state) {
      case CopyEffect::State::kMade:
        report.made.push_back(
            CopyMade{order.path, order.size, order.reason, order.size_index == kRenditionOrder});
        // The index program orders a picture and its copies by their size in bytes.
        if (order.size_index != kRenditionOrder && !picture.rendition &&
            effect.bytes >= picture.stamp.size) {
          report.notes.push_back(Problem{order.path,
                                         "no smaller in bytes than its picture: the index "
                                         "program takes the picture for the smaller"});
        }
        break;
      case CopyEffect::State::kFailed: report.failures.push_back(effect.failure); break;
      case CopyEffect::State::kNotMade: break;
    }
  }
  if (!effects.failure.empty()) report.failures.push_back(Problem{picture.name, effects.failure});
  if (report.outcome != PictureReport::Outcome::kPassedOver) report.outcome = outcome_of(report);
  return report;
}

PictureReport::Outcome outcome_of(const PictureReport& report) {
  if (!report.failures.empty()) return PictureReport::Outcome::kFailed;
  return report.made.empty() ? PictureReport::Outcome::kUpToDate : PictureReport::Outcome::kMade;
}

}  // namespace ombrelta::copymaker
