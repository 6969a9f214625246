// The command line of ombrelta-copies.
#include "copies/options.h"

#include <CLI/CLI.hpp>

#include "companion/command_line.h"
#include "copymaker/copy_options.h"

namespace ombrelta::copies {

namespace {

// Shown first in --help; the sizes and rules it states are plain prose, so a change of the
// defaults elsewhere needs a change here too.
const char* const kDescription =
    "Makes the smaller copies of the pictures in each FOLDER (default: the current folder)\n"
    "that the ombrelta index program shows: by default thumbs/NAME 160 pixels high and\n"
    "medium/NAME inside 1600x1200, upright, in sRGB, without EXIF, XMP or IPTC metadata.\n"
    "A copy is made only when it is missing, older than its picture or of other dimensions;\n"
    "a picture that already fits a size gets no copy there.\n";

// Shown after the options in --help; it describes the summary line's fields and the exit statuses,
// of which 0 and 1 are those Reporter::finish returns.
const char* const kFooter =
    "Pictures are the names holding .jp or .gif in any letter case; JPEG and GIF pictures\n"
    "are copied, an animated GIF stays animated. A copy has the picture's name and format.\n"
    "The copy of a.jpg is the name equal to it ignoring letter case (thumbs/A.JPG is updated\n"
    "under that name); a copy named m_a.jpg waits for the index program to rename it and is\n"
    "left alone.\n"
    "HEIC, HEIF, AVIF, WebP, PNG and TIFF pictures (not shown by the index program) get a JPEG\n"
    "rendition of full size, NAME.jpg beside NAME.HEIC, and its copies; never where a picture\n"
    "of that name stands (see --renditions).\n"
    "Videos (MOV, M4V, 3GP, MTS, M2TS, AVI, MKV, WebM) get a web copy NAME.mp4 beside them,\n"
    "made by ffmpeg; never where a file of that name stands that it did not make (see\n"
    "--videos).\n"
    "\n"
    "Output: a progress line on standard error when it is a terminal; notes (such as pictures\n"
    "passed over) and failures on standard error; with --dry-run the copies to make on\n"
    "standard output; last, on standard output:\n"
    "  N pictures: R renditions made, V videos made, M copies made, K up to date,\n"
    "  P passed over, F failed (T s)\n"
    "--quiet keeps only the failures and the --dry-run lines.\n"
    "\n"
    "Exit status: 0; 1 when a picture or folder failed; 2 for a usage error.\n"
    "Example: ombrelta-copies --copy thumbs=h120 --copy big=w1200 ~/pictures/holiday";

}  // namespace

ParsedOptions parse_options(int argc, const char* const* argv) {
  Options options;
  copymaker::CopyOptions copy_options;

  CLI::App app(kDescription, "ombrelta-copies");
  companion::describe_program(app, kFooter, "ombrelta-copies " OMBRELTA_VERSION);
  // Positional, so any number of folders may follow; the empty type name keeps a type out of the
  // help's usage text.
  app.add_option("FOLDER", options.folders, "Picture folders (default: the current folder)")
      ->type_name("");
  // copy_options binds its options to options.settings here, and is asked again by finish() once
  // the whole command line is parsed.
  copy_options.add_to(app, options.settings);
  companion::add_run_options(app, options.settings.dry_run, options.settings.jobs, options.quiet,
                             "Only say which copies would be made, and why",
                             "Pictures at once (default: the number of processors, ");

  // Help, the version or a parse error returns here, before the copy options are checked.
  if (auto early = companion::parse_command_line(app, argc, argv)) return *early;
  // Checks that need every option at once run only after parsing; any error text becomes a usage
  // error, so no folder is planned.
  if (const std::string error = copy_options.finish(options.settings); !error.empty()) {
    return companion::usage_error(error);
  }
  // Becomes a ParsedOptions holding the options, which early_exit takes as the sign that the work
  // goes on.
  return options;
}

}  // namespace ombrelta::copies
