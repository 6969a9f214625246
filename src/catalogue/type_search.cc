#include "catalogue/type_search.h"

#include <string>

#include "catalogue/case_warning.h"
#include "catalogue/sorted_insert.h"

namespace ombrelta {

namespace {

// The tests on the lower-cased name alone; they need no look at the entry.
// `type` is "." followed by EXT.
bool carries_type(std::string_view name, std::string_view type) {
  if (lower_starts_with(name, "zdia")) return false;
  if (!lower_contains(name, type)) return false;
  return !lower_contains(name, "index.txt");
}

// Only a plain folder is passed over for its attributes; an entry that the
// listing tells is none needs no look.
bool plain_folder(Platform& os, std::string_view START, const ListedName& listed) {
  if (!listed.may_be_plain_folder) return false;
  const auto entry = os.describe(START, listed.name);
  return !entry || entry->attr == attr::kDirectory;
}

// The part of the listed name that the console line keeps: the line is the
// path as a name text, cut at 255 bytes, and only that part of the name can
// draw the warning.
std::string_view kept_name(const NameText& shown, std::string_view START) {
  return START.size() < shown.size() ? shown.view().substr(START.size()) : std::string_view();
}

}  // namespace

int FINDHTM(Platform& os, Catalogue& cat, std::string_view START, std::string_view EXT) {
  int left_out = 0;
  const std::string type = "." + std::string(EXT);
  for (const ListedName listed : os.list(START)) {
    if (!carries_type(listed.name, type) || plain_folder(os, START, listed)) continue;
    const NameText shown = join(START, listed.name);
    case_warning(os, kept_name(shown, START), shown.view(), cat.UPFILE);
    // The stored path is whole, so that its link leads to the file.
    BILLEDE link{0, PathText(std::string(START).append(listed.name))};
    if (!sorted_insert(cat.SORT, cat.FSORT, link, by_navn)) ++left_out;
  }
  return left_out;
}

}  // namespace ombrelta
