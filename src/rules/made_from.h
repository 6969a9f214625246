#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "rules/entries.h"
#include "rules/report.h"

namespace ombrelta::copymaker {

// Files this program makes from a source beside it in a picture folder,
// named after it: the renditions of phone pictures and the web copies of
// videos. Unlike the copies ("made files", see made_files.h), which are
// judged by their headers, such a file is judged by what the run that wrote
// it remembers: the source it was made from, how, and the file as written.
// Each kind has its own settings (`How`), compared whole, and a name for its
// source in the notes (`How::kSourceWord`): the rest is shared.

// What a run remembers of a file it made from a source.
template <class How>
struct MadeFrom {
  std::string source;  // the source's name
  std::uint64_t source_size = 0;
  std::int64_t source_mtime_ns = 0;
  How how;                 // the settings it was made with
  std::uint64_t size = 0;  // the file as written
  std::int64_t mtime_ns = 0;
  friend bool operator==(const MadeFrom&, const MadeFrom&) = default;
};

// True when the file at a made file's name is still the one written.
template <class How>
bool still_as_written(const MadeFrom<How>& made, const FileStamp& now) {
  return now.size == made.size && now.mtime_ns == made.mtime_ns;
}

// Why a file is made (again) from its source: missing, forced, its source
// changed (size or time), or made with other settings than `how`; nothing
// when up to date. `remembered` is what is remembered of the file at the
// name, when it is still as written.
template <class How>
std::optional<std::string> remake_made_from(const std::optional<MadeFrom<How>>& remembered,
                                            const FileStamp& source, const How& how, bool force) {
  if (!remembered) return "missing";
  if (force) return "forced";
  if (remembered->source_size != source.size || remembered->source_mtime_ns != source.mtime_ns) {
    return "the source changed";
  }
  if (!(remembered->how == how)) return "other settings";
  return std::nullopt;
}

// What becomes of a made file remembered whose source has gone: removed
// when still as written, else kept; either way it is forgotten, and a note
// says which. Nothing when the made file has gone too (`now` empty).
struct GoneSource {
  bool remove = false;
  Problem note;
};
template <class How>
std::optional<GoneSource> gone_source(const std::string& name, const MadeFrom<How>& made,
                                      const std::optional<FileStamp>& now) {
  if (!now) return std::nullopt;
  if (still_as_written(made, *now)) {
    return GoneSource{true, Problem{name, "removed: its " + std::string(How::kSourceWord) + ' ' +
                                              made.source + " is gone"}};
  }
  return GoneSource{
      false, Problem{name, "kept: changed since it was made from " + made.source + ", now gone"}};
}

}  // namespace ombrelta::copymaker
