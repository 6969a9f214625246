// The command line of ombrelta-site.
#include "site/options.h"

#include <CLI/CLI.hpp>

#include "companion/command_line.h"
#include "copymaker/copy_options.h"

namespace ombrelta::site {

namespace {

const char* const kDescription =
    "Indexes every gallery under ROOT (default: the current folder), ROOT included: each\n"
    "folder holding a file named index.txt gets its copies, as ombrelta-copies makes them,\n"
    "then its pages, written by the ombrelta index program run in that folder. The table of\n"
    "every gallery lists the pages of its parent folder and of its gallery subfolders with\n"
    "their titles, also on a tree that had no pages yet.\n";

const char* const kFooter =
    "Symbolic links are never followed; folders whose names start with a dot and the copy\n"
    "folders are never entered. A gallery is run again only where a neighbour's page\n"
    "appeared, or changed its title, after its first run.\n"
    "\n"
    "Output: a progress line on standard error when it is a terminal; notes and failures on\n"
    "standard error, and for each gallery whose index run said more than its banner (case\n"
    "warnings, Too many ..., File index.txt not found, a runtime error) that output as one\n"
    "block headed by the gallery's path; with --dry-run the galleries and the copies to make\n"
    "on standard output; last, on standard output:\n"
    "  G galleries indexed, R renditions made, C copies made, W case warnings, F failed\n"
    "  (T s)\n"
    "--quiet keeps only the failures and the --dry-run lines.\n"
    "\n"
    "Exit status: 0; 1 when a gallery or folder failed; 2 for a usage error.\n"
    "Example: ombrelta-site --copy thumbs=h120 --copy big=w1200 ~/pictures";

}  // namespace

ParsedOptions parse_options(int argc, const char* const* argv) {
  Options options;
  copymaker::CopyOptions copy_options;
  bool no_copies = false;

  CLI::App app(kDescription, "ombrelta-site");
  companion::describe_program(app, kFooter, "ombrelta-site " OMBRELTA_VERSION);
  app.add_option("ROOT", options.root, "The folder of the tree (default: the current folder)")
      ->type_name("");
  copy_options.add_to(app, options.settings);
  app.add_flag("--no-copies", no_copies, "Make no copies: only the pages");
  app.add_option("--ombrelta", options.ombrelta,
                 "The index program to run (default: the ombrelta installed\n"
                 "beside this program)")
      ->type_name("PATH");
  companion::add_run_options(app, options.settings.dry_run, options.settings.jobs, options.quiet,
                             "Only list the galleries and the copies that would be made",
                             "Galleries and pictures at once (default: the number of\n"
                             "processors, ");

  if (auto early = companion::parse_command_line(app, argc, argv)) return *early;
  std::string error = copy_options.finish(options.settings);
  if (error.empty() && options.ombrelta.empty() && app.count("--ombrelta") > 0) {
    error = "--ombrelta: the path is empty";
  }
  if (!error.empty()) return companion::usage_error(error);
  options.copies = !no_copies;
  return options;
}

}  // namespace ombrelta::site
