#include "copies/options.h"

#include <CLI/CLI.hpp>
#include <sstream>

namespace ombrelta::copies {

namespace {

constexpr int kUsageError = 2;

const char* const kDescription =
    "Makes the smaller copies of the pictures in each FOLDER (default: the current folder)\n"
    "that the ombrelta index program shows: by default thumbs/NAME 160 pixels high and\n"
    "medium/NAME inside 1600x1200, upright, in sRGB, without EXIF, XMP or IPTC metadata.\n"
    "A copy is made only when it is missing, older than its picture or of other dimensions;\n"
    "a picture that already fits a size gets no copy there.\n";

const char* const kFooter =
    "Pictures are the names holding .jp or .gif in any letter case; JPEG and GIF pictures\n"
    "are copied, an animated GIF stays animated. A copy has the picture's name and format.\n"
    "The copy of a.jpg is the name equal to it ignoring letter case (thumbs/A.JPG is updated\n"
    "under that name); a copy named m_a.jpg waits for the index program to rename it and is\n"
    "left alone.\n"
    "\n"
    "Output: a progress line on standard error when it is a terminal; notes (such as pictures\n"
    "passed over) and failures on standard error; with --dry-run the copies to make on\n"
    "standard output; last, on standard output:\n"
    "  N pictures: M copies made, K up to date, P passed over, F failed (T s)\n"
    "--quiet keeps only the failures and the --dry-run lines.\n"
    "\n"
    "Exit status: 0; 1 when a picture or folder failed; 2 for a usage error.\n"
    "Example: ombrelta-copies --copy thumbs=h120 --copy big=w1200 ~/pictures/holiday";

std::string copy_size_error(const std::string& text) {
  return copymaker::parse_copy_size(text).error;
}

// A range check that the help text does not spell out: the option's own text
// says it.
CLI::Validator quiet_range(int lowest, int highest) {
  CLI::Validator range = CLI::Range(lowest, highest);
  range.description("");
  return range;
}

// Names the first copy folder given twice, or nothing.
std::string repeated_folder(const std::vector<copymaker::CopySize>& sizes) {
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (sizes[i].folder == sizes[j].folder) return sizes[i].folder;
    }
  }
  return "";
}

}  // namespace

ParsedOptions parse_options(int argc, const char* const* argv) {
  Options options;
  options.settings.jobs = copymaker::processor_count();
  std::vector<std::string> copy_texts;

  CLI::App app(kDescription, "ombrelta-copies");
  app.footer(kFooter);
  app.get_formatter()->column_width(24);
  app.set_version_flag("--version", "ombrelta-copies " OMBRELTA_VERSION);
  app.add_option("FOLDER", options.folders, "Picture folders (default: the current folder)")
      ->type_name("");
  app.add_option("--copy", copy_texts,
                 "Copies in the subfolder FOLDER, SIZE being h160 (high),\n"
                 "w300 (wide) or 1600x1200 (inside); repeatable; replaces\n"
                 "the default thumbs=h160 and medium=1600x1200")
      ->type_name("FOLDER=SIZE")
      ->allow_extra_args(false)  // one value each time: what follows may be a folder
      ->check(CLI::Validator(copy_size_error, "", "copy size"));
  app.add_option("--quality", options.settings.quality,
                 "JPEG quality of the copies, 1 to 100 (default 85)")
      ->type_name("Q")
      ->check(quiet_range(1, 100));
  app.add_flag("--keep-metadata", options.settings.keep_metadata,
               "Keep EXIF (the GPS location too), XMP and IPTC in the copies");
  app.add_flag("--force", options.settings.force, "Make every copy again, even those up to date");
  app.add_flag("--dry-run", options.settings.dry_run,
               "Only say which copies would be made, and why");
  app.add_option("-j,--jobs", options.settings.jobs,
                 "Pictures at once (default: the number of processors, " +
                     std::to_string(options.settings.jobs) + ")")
      ->type_name("N")
      ->check(quiet_range(1, 1024));
  app.add_flag("-q,--quiet", options.quiet, "No progress line, notes or summary: failures only");

  ParsedOptions parsed;
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    std::ostringstream out, err;
    const int status = app.exit(error, out, err);
    parsed.out = out.str();
    parsed.err = err.str();
    parsed.exit_status = status == 0 ? 0 : kUsageError;
    return parsed;
  }
  if (copy_texts.empty()) {
    options.settings.sizes = copymaker::default_sizes();
  } else {
    for (const std::string& text : copy_texts) {
      options.settings.sizes.push_back(*copymaker::parse_copy_size(text).size);
    }
  }
  if (const std::string folder = repeated_folder(options.settings.sizes); !folder.empty()) {
    parsed.err = "--copy: the copy folder " + folder +
                 " is named twice\nRun with --help for more information.\n";
    parsed.exit_status = kUsageError;
    return parsed;
  }
  parsed.options = std::move(options);
  return parsed;
}

}  // namespace ombrelta::copies
