#pragma once

#include <cstddef>
#include <optional>

#include "budget/decode_memory.h"
#include "copymaker/active_folder.h"
#include "copymaker/unfinished_files.h"
#include "imaging/imaging.h"
#include "rules/picture_decision.h"
#include "rules/report.h"

namespace ombrelta::copymaker {

// One picture of an open folder on its way: what is known of it so far and
// the last decision taken on it.
struct PictureTask {
  PictureTask() = default;
  PictureTask(ActiveFolder& folder, std::size_t picture);

  ActiveFolder* folder = nullptr;
  std::size_t picture = 0;
  KnownFacts known;
  PictureDecision decision;
};

// Decides on the picture with what the fact files remember, reading no
// file: its report when that is all it needs; nothing when a header must
// be read or a copy made, and then the task holds what was found for
// work_on_picture().
std::optional<PictureReport> decide_from_memory(PictureTask& task);

// Goes on from decide_from_memory(): reads the headers the decision still
// needs, makes the copies it orders (each written under an unfinished name,
// given its mode and time, then renamed into place) and reports. The decode
// waits its turn in `memory`, and fails when it alone needs more.
PictureReport work_on_picture(PictureTask& task, ImagingSource& imaging,
                              UnfinishedFiles& unfinished, DecodeMemory& memory);

}  // namespace ombrelta::copymaker
