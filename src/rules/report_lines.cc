// The lines the companions print of a picture's report.
#include "rules/report_lines.h"

#include "text/console_text.h"

namespace ombrelta::copymaker {

std::vector<OutputLine> report_lines(std::string_view shown_folder, std::string_view picture,
                                     const PictureReport& report, bool dry_run, bool quiet) {
  using Stream = OutputLine::Stream;
  std::vector<OutputLine> lines;
  const std::string shown = console_safe(shown_folder);
  const auto path = [&](std::string_view subject) { return shown + console_safe(subject); };
  if (report.outcome == PictureReport::Outcome::kPassedOver && !quiet) {
    lines.push_back({Stream::kErr, path(picture) + ": passed over: " + report.passed_over});
  }
  if (dry_run) {
    for (const CopyMade& copy : report.made) {
      // A web copy's size is known once its video is probed.
      const std::string size = copy.size.width == 0 ? "" : dimensions_text(copy.size) + " ";
      lines.push_back(
          {Stream::kOut, path(copy.path) + ": to make, " + size + "(" + copy.reason + ")"});
    }
  }
  if (!quiet) {
    for (const Problem& note : report.notes) {
      lines.push_back({Stream::kErr, path(note.subject) + ": " + note.text});
    }
  }
  for (const Problem& failure : report.failures) {
    const std::string line = path(failure.subject) + ": " + failure.text;
    // What is said of a copy folder is said once in the program's output.
    lines.push_back({Stream::kErr, line, failure.of_copy_folder ? line : ""});
  }
  return lines;
}

std::string waiting_line(const std::string& folder) {
  return folder + ": waiting for another run in this folder to end";
}

}  // namespace ombrelta::copymaker
