#pragma once

#include <cstddef>
#include <optional>

#include "copymaker/active_folder.h"
#include "copymaker/imaging.h"
#include "copymaker/report.h"
#include "copymaker/unfinished_files.h"

namespace ombrelta::copymaker {

// Everything done for one picture: its copies looked at, those missing or
// outdated made (in a dry run only named), and what became of it.
PictureReport work_on_picture(ActiveFolder& folder, std::size_t picture, ImagingSource& imaging,
                              UnfinishedFiles& unfinished);

// The same for a picture that needs no header read and no decode (passed
// over, or its copies up to date by the plan and the remembered facts);
// nothing for one that needs the image library.
std::optional<PictureReport> report_at_once(ActiveFolder& folder, std::size_t picture,
                                            UnfinishedFiles& unfinished);

}  // namespace ombrelta::copymaker
