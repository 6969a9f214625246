#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "rules/made_from.h"
#include "rules/report.h"

namespace ombrelta::copymaker {

// The files earlier runs made from sources in a picture folder, of one
// kind (renditions, or web copies), as its fact files remember them,
// sorted by what becomes of them in this run.
template <class How>
struct MadeFromFiles {
  // Those still as written, by name: files of this program's at their names.
  std::set<std::string, std::less<>> as_written;
  // Still as written, their sources here: remembered whatever the run's
  // types.
  std::map<std::string, MadeFrom<How>, std::less<>> kept;
  // Still as written, their sources gone: to be removed.
  std::map<std::string, MadeFrom<How>, std::less<>> gone;
  // Changed since they were made, their sources gone: kept, forgotten,
  // and said so, in name order.
  std::vector<Problem> notes;
};

// Sorts the files `remembered` of the folder `dir`, whose listing holds
// `names`.
template <class How>
MadeFromFiles<How> sort_made_from(
    int dir, const std::set<std::string>& names,
    const std::map<std::string, MadeFrom<How>, std::less<>>& remembered);

// Removes the file `name` of the folder `dir`, made from a source that has
// gone, when it is still as written (see gone_source). A note says what
// became of it, in `report`, or its failure does: false then.
template <class How>
bool remove_made_from(int dir, const std::string& name, const MadeFrom<How>& fact,
                      PictureReport& report);

}  // namespace ombrelta::copymaker
