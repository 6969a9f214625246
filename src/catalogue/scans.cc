#include "catalogue/scans.h"

#include "catalogue/case_warning.h"
#include "catalogue/left_out.h"
#include "catalogue/sorted_insert.h"

namespace ombrelta {

bool is_picture_name(std::string_view name) {
  return lower_contains(name, ".jp") || lower_contains(name, ".gif");
}

namespace {

// A full table takes a picture only when it orders before the last one.
bool takes_picture(const Catalogue& cat, std::string_view name) {
  return cat.JPGNUM <= kTableCapacity || name < cat.JPGS[kTableCapacity].NAVN.view();
}

}  // namespace

void subdirectory_scan(Platform& os, Catalogue& cat) {
  int left_out = 0;
  for (const ListedName listed : os.list("")) {
    const std::string_view name = listed.name;
    // Dot names, and entries the listing tells are no plain folder, first:
    // they cost no look at the entry's attributes.
    if (name.empty() || name[0] == '.' || !listed.may_be_plain_folder) continue;
    const auto entry = os.describe("", name);
    if (!entry || entry->attr != attr::kDirectory) continue;
    case_warning(os, name, name, cat.UPDIRS);
    if (!sorted_insert(cat.DIRS, cat.DIRNUM, NameText(name), by_name)) ++left_out;
  }
  left_out_line(os, "Too many directories", left_out);
}

void picture_scan(Platform& os, Catalogue& cat) {
  int left_out = 0;
  for (const ListedName listed : os.list("")) {
    const std::string_view name = listed.name;
    if (!is_picture_name(name)) continue;
    // A picture that the full table leaves out needs no look at the entry:
    // only its size would have come from there.
    if (!takes_picture(cat, name)) {
      case_warning(os, name, name, cat.UPFILE);
      ++left_out;
      continue;
    }
    const auto entry = os.describe("", name);
    if (!entry) continue;
    case_warning(os, name, name, cat.UPFILE);
    if (!sorted_insert(cat.JPGS, cat.JPGNUM, BILLEDE{entry->size, PathText(name)}, by_navn))
      ++left_out;
  }
  left_out_line(os, "Too many pictures", left_out);
}

}  // namespace ombrelta
