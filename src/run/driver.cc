#include "run/driver.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <new>
#include <string>

#include "catalogue/gathering.h"
#include "catalogue/scans.h"
#include "pages/gallery.h"
#include "pages/generator.h"
#include "pages/index_head.h"
#include "pages/link_table.h"
#include "platform/file_error.h"
#include "run/console_texts.h"
#include "run/help_text.h"
#include "text/console_text.h"

namespace ombrelta {

namespace {

// A path argument: everything before its last backslash becomes the working
// folder (nothing changes when that is empty), and the console says so, in a
// line cut at 255 bytes. The argument itself is never cut: a folder part too
// long for a name text is refused before anything changes, as cut it would
// name another folder.
void change_folder(Platform& os, std::string_view argument) {
  const std::string_view S = argument.substr(0, argument.rfind('\\'));
  if (S.size() > NameText::kMax) fail(error::kNameTooLong, S);
  if (!S.empty()) os.change_dir(S);
  os.console_line(console_safe(join(kDirectoryChanged, S).view()));
}

// Phase 2: the index page, or the message when it cannot be created. The
// run takes the folder for itself first, so that two runs never write its
// pages at once.
bool create_index_page(Platform& os, Pages& pages) {
  try {
    os.lock_folder();
    pages.F2 = PageStream(os.create_page(FN2));
    return true;
  } catch (const FileError&) {
    os.console_line(std::string(kUnableToCreate) + std::string(FN2) + kBell);
    return false;
  }
}

// Phase 9: the console input back, and the case-warning summary with the
// wait for Enter when any name was not all lower case.
void finish(Console& console, const Catalogue& cat, std::uint8_t DOCS) {
  console.open_console_input();
  if (cat.UPDIRS == 0 && cat.UPFILE == 0) return;
  console.console_line(std::to_string(cat.UPFILE) + " files and " + std::to_string(cat.UPDIRS) +
                       " directories upcase" + kBell);
  console.console_line(std::to_string(cat.JPGNUM - 1) + " files and " +
                       std::to_string(cat.DIRNUM - 1) + " directories plus " +
                       std::to_string(DOCS) + " other documents found\n");
  console.wait_for_enter();
}

// The report of a fatal error goes to the console, or to the error stream
// when the console itself has failed: a run never ends without saying why.
void report(Console& console, std::string_view line) {
  try {
    console.console_line(line);
    return;
  } catch (const FileError&) {
  } catch (const std::bad_alloc&) {
  }
  try {
    console.error_line(line);
  } catch (const FileError&) {
    // Neither stream takes it: the exit status still tells.
  } catch (const std::bad_alloc&) {
  }
}

void report_fatal_error(Console& console, const FileError& e) {
  try {
    report(console, std::string(kRuntimeError) + std::to_string(e.number) + " (" +
                        std::string(error_meaning(e.number)) + ": " + console_safe(e.subject) +
                        ")");
  } catch (const std::bad_alloc&) {
    // No memory for the details: the number alone, made without any.
    char bare[32];
    std::copy(kRuntimeError.begin(), kRuntimeError.end(), bare);
    const char* end = std::to_chars(bare + kRuntimeError.size(), std::end(bare), e.number).ptr;
    report(console, std::string_view(bare, static_cast<std::size_t>(end - bare)));
  }
}

}  // namespace

int run_phases(Platform& os, std::string_view argument, Catalogue& cat, Pages& pages) {
  os.console_line(NAME);
  if (argument.find('?') != std::string_view::npos) {
    for (std::string_view line : kHelpText) os.console_line(line);
    return kExitHelp;
  }
  if (argument.find('\\') != std::string_view::npos) change_folder(os, argument);
  if (!create_index_page(os, pages)) return kExitUnableToCreate;

  subdirectory_scan(os, cat);
  head_and_introduction(os, pages);
  picture_scan(os, cat);
  gallery_phase(os, cat, pages.F2);
  gather_links(os, cat);
  table_phase(os, cat, pages);
  finish(os, cat, pages.DOCS);
  return kExitComplete;
}

int run(Platform& os, std::string_view argument) {
  // The state lives inside the try block: on a fatal error it is gone
  // before the report, and with it every unfinished page.
  try {
    auto cat = std::make_unique<Catalogue>();
    auto pages = std::make_unique<Pages>();
    return run_phases(os, argument, *cat, *pages);
  } catch (const FileError& e) {
    report_fatal_error(os, e);
    return e.number;
  } catch (const std::bad_alloc&) {
    report(os, kOutOfMemory);
    return error::kNotEnoughMemory;
  }
}

}  // namespace ombrelta
