#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/entries.h"
#include "rules/header_facts.h"
#include "rules/renditions.h"
#include "rules/web_copies.h"

namespace ombrelta::copymaker {

// The file in each copy folder that remembers the headers read or written
// by earlier runs: the facts of the folder's pictures and of the copies in
// that copy folder, each with the stamp its file had. A run that finds a
// file's stamp unchanged takes its facts from here instead of reading its
// header, so a run with nothing to do reads no picture at all.
inline constexpr std::string_view kFactFileName = ".ombrelta-copies";

// What passing over a video after its probe depended on: the stamp of the
// file probed, whether a picture of its stem stood beside it, and the
// run's settings the decision reads. The same again, the video is passed
// over again for the same reason.
struct PassedOverWhen {
  FileStamp stamp;
  bool beside_its_picture = false;
  bool live_photos = false;
  std::uint64_t max_pixels = 0;
  double max_seconds = 0;
  friend bool operator==(const PassedOverWhen&, const PassedOverWhen&) = default;
};

// The remembered facts of one picture folder: of its pictures, the files
// copies are made from, and of the files made from them in each copy folder
// (the made files). Safe to use from several threads.
class FactStore {
 public:
  explicit FactStore(std::size_t copy_folders = 0);

  // Adds what a copy folder's fact file says. A file that cannot be read or
  // is not such a file adds nothing.
  void read(std::size_t folder, std::string_view text);

  // The facts of a picture, or of a made file of copy folder `folder`,
  // whose file still has `stamp`. A fact asked for, or noted, is kept for
  // the next run; the others are dropped.
  std::optional<HeaderFacts> source(const std::string& name, const FileStamp& stamp);
  std::optional<HeaderFacts> made(std::size_t folder, const std::string& name,
                                  const FileStamp& stamp);
  void note_source(const std::string& name, const FileStamp& stamp, const HeaderFacts& facts);
  void note_made(std::size_t folder, const std::string& name, const FileStamp& stamp,
                 const HeaderFacts& facts);

  // The renditions earlier runs wrote into the picture folder, as every
  // copy folder's fact file remembers them; one noted is kept for the next
  // run (a rendition is remembered in every copy folder).
  std::map<std::string, RenditionFact, std::less<>> renditions() const;
  void note_rendition(const std::string& name, const RenditionFact& fact);

  // The web copies of videos earlier runs wrote into the picture folder,
  // remembered as renditions are.
  std::map<std::string, WebCopyFact, std::less<>> web_copies() const;
  void note_web_copy(const std::string& name, const WebCopyFact& fact);

  // The MP4 files of others that earlier runs looked into, so that what
  // keeps one from playing in every browser is said once: true when `name`
  // was looked into with `stamp`, and it is then kept for the next run.
  bool looked_into(const std::string& name, const FileStamp& stamp);
  void note_looked_into(const std::string& name, const FileStamp& stamp);

  // The videos earlier runs probed and passed over, so that a run with
  // nothing to do reads none of them: why `name` was passed over, when it
  // was `when`; it is then kept for the next run.
  std::optional<std::string> passed_over(const std::string& name, const PassedOverWhen& when);
  void note_passed_over(const std::string& name, const PassedOverWhen& when,
                        const std::string& why);

  // The fact file of copy folder `folder` for the next run: every picture
  // rendition and web copy kept, and the copies of that folder kept.
  std::string text(std::size_t folder) const;

 private:
  struct Fact {
    FileStamp stamp;
    HeaderFacts facts;
  };
  using Facts = std::map<std::string, Fact, std::less<>>;
  struct PassOver {
    PassedOverWhen when;
    std::string why;
  };
  static std::optional<HeaderFacts> take(const Facts& known, Facts& kept, const std::string& name,
                                         const FileStamp& stamp);

  mutable std::mutex mutex_;
  Facts known_pictures_, kept_pictures_;
  std::vector<Facts> known_copies_, kept_copies_;
  std::map<std::string, RenditionFact, std::less<>> known_renditions_, kept_renditions_;
  std::map<std::string, WebCopyFact, std::less<>> known_web_copies_, kept_web_copies_;
  std::map<std::string, FileStamp, std::less<>> known_mp4s_, kept_mp4s_;
  std::map<std::string, PassOver, std::less<>> known_passed_over_, kept_passed_over_;
};

// The fact file of the copy folder `dir`, never read through a link; empty
// when there is none or it cannot be read.
std::string read_fact_file(int dir);

}  // namespace ombrelta::copymaker
