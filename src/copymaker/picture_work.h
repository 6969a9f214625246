#pragma once

#include <cstddef>
#include <optional>

#include "budget/decode_memory.h"
#include "copymaker/active_folder.h"
#include "copymaker/unfinished_files.h"
#include "imaging/imaging.h"
#include "rules/picture_decision.h"
#include "rules/report.h"
#include "videos/video_tools.h"

namespace ombrelta::copymaker {

// One picture of an open folder on its way, and what is known of it so far.
struct PictureTask {
  PictureTask() = default;
  PictureTask(ActiveFolder& folder, std::size_t picture);

  ActiveFolder* folder = nullptr;
  std::size_t picture = 0;
  KnownFacts known;
};

// The facts the folder's fact store remembers: a picture decided with them
// alone reads no file.
class RememberedFacts final : public FactSource {
 public:
  RememberedFacts(const PicturePlan& picture, FactStore& store)
      : picture_(picture), store_(store) {}
  bool fetch(const FactsNeeded& needed, KnownFacts& known) override;

 private:
  const PicturePlan& picture_;
  FactStore& store_;
};

// The report of a picture decided from the fact store alone, with nothing
// to make; nothing when a file must be read or a copy made: the task then
// holds what was found, for work_on_picture().
std::optional<PictureReport> decide_from_memory(PictureTask& task);

// Goes on from decide_from_memory(): looks up the facts still missing,
// remembered or in the files (reading the headers the fact store does not
// remember, and remembering them), makes the copies ordered (each written
// under an unfinished name, given its mode and time, then renamed into
// place) and reports. The decode waits its turn in `memory`, and fails
// when it alone needs more. The GIF of an animated PNG is made by
// `tools`' ffmpeg, its copies then of that GIF.
PictureReport work_on_picture(PictureTask& task, ImagingSource& imaging,
                              UnfinishedFiles& unfinished, DecodeMemory& memory,
                              videos::VideoTools& tools);

}  // namespace ombrelta::copymaker
