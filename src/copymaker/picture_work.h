#pragma once

#include <cstddef>

#include "copymaker/active_folder.h"
#include "copymaker/imaging.h"
#include "copymaker/report.h"
#include "copymaker/unfinished_files.h"

namespace ombrelta::copymaker {

// Everything done for one picture: its copies looked at, those missing or
// outdated made (in a dry run only named), and what became of it.
PictureReport work_on_picture(ActiveFolder& folder, std::size_t picture, ImagingSource& imaging,
                              UnfinishedFiles& unfinished);

}  // namespace ombrelta::copymaker
