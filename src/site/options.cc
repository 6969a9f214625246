// The command line of ombrelta-site.
#include "site/options.h"

#include <CLI/CLI.hpp>

#include "companion/command_line.h"
#include "copymaker/copy_options.h"

namespace ombrelta::site {

namespace {

// Given to the CLI::App below as its description, ahead of the options in the help.
const char* const kDescription =
    "Indexes every gallery under ROOT (default: the current folder), ROOT included: each\n"
    "folder holding a file named index.txt gets its copies, as ombrelta-copies makes them,\n"
    "then its pages, written by the ombrelta index program run in that folder. The table of\n"
    "every gallery lists the pages of its parent folder and of its gallery subfolders with\n"
    "their titles, also on a tree that had no pages yet.\n";

// Handed to companion::describe_program together with the version string. The exit status 1 it
// names for a failed gallery is what Reporter::finish returns once any failure was counted.
const char* const kFooter =
    "Symbolic links are never followed; folders whose names start with a dot and the copy\n"
    "folders are never entered. A gallery is run again only where a neighbour's page\n"
    "appeared, or changed its title, after its first run.\n"
    "Videos of a gallery get a web copy NAME.mp4 beside them, made by ffmpeg (see --videos).\n"
    "\n"
    "Output: a progress line on standard error when it is a terminal; notes and failures on\n"
    "standard error, and for each gallery whose index run said more than its banner (case\n"
    "warnings, Too many ..., File index.txt not found, a runtime error) that output as one\n"
    "block headed by the gallery's path; with --dry-run the galleries and the copies to make\n"
    "on standard output; last, on standard output:\n"
    "  G galleries indexed, R renditions made, V videos made, C copies made,\n"
    "  W case warnings, F failed (T s)\n"
    "--quiet keeps only the failures and the --dry-run lines.\n"
    "\n"
    "With --watch, after the whole pass it keeps running: \"Watching G galleries in F\n"
    "folders under ROOT\", then each gallery changed by others (a picture, document or\n"
    "index.txt added, replaced or removed, a copy deleted, a folder with index.txt made) is\n"
    "updated once it has had no change for --settle seconds: its renditions, copies and\n"
    "index run, then its neighbours' runs where its page appeared, went or changed its\n"
    "title, with one line on standard output for each:\n"
    "  HH:MM:SS PATH: indexed, R renditions made, V videos made, C copies made (T s)\n"
    "Its own writes cause no update. SIGINT or SIGTERM ends it, exit status 0, after the\n"
    "work under way is stopped; SIGHUP walks the tree again. One watcher per tree: a second\n"
    "one on the same ROOT says which process watches it and exits with status 1.\n"
    "\n"
    "Exit status: 0; 1 when a gallery or folder failed; 2 for a usage error.\n"
    "Example: ombrelta-site --copy thumbs=h120 --copy big=w1200 ~/pictures";

// Seconds, fractions allowed, from `lowest` to `highest`.
CLI::Validator seconds_range(double lowest, double highest) {
  // CLI::Range checks that the value lies between the two bounds, both included.
  CLI::Validator range = CLI::Range(lowest, highest);
  // Emptying the validator's description keeps the range text out of the option's help line, so
  // only the help written below shows; the range is still checked.
  range.description("");
  return range;
}

}  // namespace

// Builds the command line, parses it, then checks how the options go together. Each check runs
// only while `error` is still empty, so only the first problem found is reported.
ParsedOptions parse_options(int argc, const char* const* argv) {
  Options options;
  copymaker::CopyOptions copy_options;
  // Kept apart and turned into `options.copies` only after every check. Options::copies therefore
  // stays true unless --no-copies was given.
  bool no_copies = false;

  CLI::App app(kDescription, "ombrelta-site");
  companion::describe_program(app, kFooter, "ombrelta-site " OMBRELTA_VERSION);
  // Positional and optional; an empty type name keeps a type hint out of the help. When no ROOT is
  // given, `root` stays empty, which the Options struct takes as the current folder.
  app.add_option("ROOT", options.root, "The folder of the tree (default: the current folder)")
      ->type_name("");
  // Binds the copy options into `options.settings`; copy_options.finish below completes them and
  // must come after the parse.
  copy_options.add_to(app, options.settings);
  app.add_flag("--no-copies", no_copies, "Make no copies: only the pages");
  app.add_option("--ombrelta", options.ombrelta,
                 "The index program to run (default: the ombrelta installed\n"
                 "beside this program)")
      ->type_name("PATH");
  app.add_flag("--watch", options.watch,
               "After the whole pass, keep the tree's galleries up to date\n"
               "as they change, until stopped");
  // 0 is accepted here, as the lowest bound.
  app.add_option("--settle", options.settle,
                 "With --watch: update a gallery once it has had no change\n"
                 "for this long (default: 2)")
      ->type_name("SECONDS")
      ->check(seconds_range(0, 3600));
  // Unlike --settle, the lowest bound is 1 second.
  app.add_option("--interval", options.interval,
                 "With --watch: look this often at the folders no watch sees\n"
                 "(default: 60)")
      ->type_name("SECONDS")
      ->check(seconds_range(1, 86400));
  companion::add_run_options(app, options.settings.dry_run, options.settings.jobs, options.quiet,
                             "Only list the galleries and the copies that would be made",
                             "Galleries and pictures at once (default: the number of\n"
                             "processors, ");

  // An early result from companion::parse_command_line is returned as is; none of the checks below
  // run then.
  if (auto early = companion::parse_command_line(app, argc, argv)) return *early;
  // An empty string means the copy options are in order.
  std::string error = copy_options.finish(options.settings);
  // `--ombrelta ""` and no --ombrelta both leave the path empty; only the count tells them apart.
  // Without the option, main uses the program beside this one, so only a given empty path is an
  // error.
  if (error.empty() && options.ombrelta.empty() && app.count("--ombrelta") > 0) {
    error = "--ombrelta: the path is empty";
  }
  // Any use of these two counts, even with a valid value: `--settle 5` without --watch is refused.
  if (error.empty() && !options.watch && (app.count("--settle") + app.count("--interval")) > 0) {
    error = "--settle and --interval go with --watch";
  }
  // Refused here, so main never reaches watch_site in a dry run.
  if (error.empty() && options.watch && options.settings.dry_run) {
    error = "--watch cannot go with --dry-run";
  }
  if (!error.empty()) return companion::usage_error(error);
  options.copies = !no_copies;
  return options;
}

}  // namespace ombrelta::site
