// The work on one picture: its facts looked up, its decision taken, its
// copies made.
#include "copymaker/picture_work.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "budget/header_budget.h"
#include "copymaker/entry_info.h"
#include "copymaker/made_from_files.h"
#include "imaging/decode_cost.h"
#include "rules/picture_report.h"

namespace ombrelta::copymaker {

namespace {

const PicturePlan& picture_of(const PictureTask& task) {
  return task.folder->plan().pictures[task.picture];
}

PictureCase case_of(const PictureTask& task) {
  const ActiveFolder& folder = *task.folder;
  return PictureCase{picture_of(task), folder.plan().copy_folders, folder.settings(),
                     folder.problem()};
}

// A picture's report, given its place.
PictureReport placed(const PictureTask& task, PictureReport report) {
  report.folder = task.folder->index();
  report.picture = task.picture;
  return report;
}

// The facts of a picture: those the fact store remembers, else read from
// its files, and then remembered. The picture is opened once, and given to
// the image library only once its claim is known.
class PictureFiles final : public FactSource {
 public:
  PictureFiles(ActiveFolder& folder, const PicturePlan& picture, ImagingSource& imaging)
      : folder_(folder), picture_(picture), imaging_source_(imaging) {}

  bool fetch(const FactsNeeded& needed, KnownFacts& known) override {
    RememberedFacts remembered(picture_, folder_.facts());
    if (remembered.fetch(needed, known)) return true;
    bool learned = false;
    if (needed.picture_header && !known.picture) {
      Imaging* imaging = this->imaging(known);
      if (imaging == nullptr) return true;
      if (!known.access) {
        open(known);
        return true;
      }
      known.picture = imaging->read_header(fd_.get());
      if (known.picture->facts) {
        folder_.facts().note_source(picture_.name, stamp_of(fd_.get()), *known.picture->facts);
      }
      learned = true;
    }
    if (needed.picture_access && !known.access) {
      open(known);
      learned = true;
    }
    for (const std::size_t i : needed.copy_headers) {
      if (!known.copies[i]) learned = read_copy_header(i, known) || learned;
    }
    return learned;
  }

  // The image library, loaded when first needed; null when it cannot be,
  // the reason then known.
  Imaging* imaging(KnownFacts& known) {
    if (!known.library_problem.empty()) return nullptr;
    std::string error;
    Imaging* imaging = imaging_source_.get(error);
    if (imaging == nullptr) known.library_problem = error.empty() ? "no image library" : error;
    return imaging;
  }

  int fd() const { return fd_.get(); }
  const PictureClaim& claim() const { return claim_; }

 private:
  // Opens the picture and reads what its header claims.
  void open(KnownFacts& known) {
    PictureAccess access;
    fd_ = companion::open_to_read(folder_.dir(), picture_.name, access.not_opened);
    if (fd_) access.claim = claim_ = claim_of(fd_.get());
    known.access = std::move(access);
  }

  bool read_copy_header(std::size_t i, KnownFacts& known) {
    const std::string& name = picture_.copies[i].found.name;
    std::string reason;
    const companion::UniqueFd fd = companion::open_to_read(folder_.copy_dir(i), name, reason);
    if (!fd) {
      known.copies[i] = CopyHeader{std::nullopt, reason};
      return true;
    }
    Imaging* imaging = this->imaging(known);
    if (imaging == nullptr) return true;
    const HeaderResult header = imaging->read_header(fd.get());
    if (header.facts) folder_.facts().note_made(i, name, stamp_of(fd.get()), *header.facts);
    known.copies[i] = CopyHeader{header.facts, ""};
    return true;
  }

  ActiveFolder& folder_;
  const PicturePlan& picture_;
  ImagingSource& imaging_source_;
  companion::UniqueFd fd_;
  PictureClaim claim_;
};

// A copy's file while the picture is decoded: open under a temporary
// name, or why not.
struct Unfinished {
  int dir = -1;
  std::string name;
  companion::UniqueFd fd;
  std::optional<Problem> failure;
};

// Carries out a verdict's orders: one decode, its memory admitted first,
// into the copies' unfinished files, each then put in place.
class CopyMaking {
 public:
  CopyMaking(ActiveFolder& folder, const PicturePlan& picture, UnfinishedFiles& unfinished,
             DecodeMemory& memory, videos::VideoTools& tools)
      : folder_(folder),
        settings_(folder.settings()),
        picture_(picture),
        unfinished_(unfinished),
        memory_(memory),
        tools_(tools) {}

  Effects make(const std::vector<CopyOrder>& orders, const HeaderFacts& facts, PictureFiles& files,
               KnownFacts& known) {
    Effects effects;
    Imaging* imaging = files.imaging(known);
    if (imaging == nullptr) {
      effects.failure = known.library_problem;
      return effects;
    }
    std::vector<Dimensions> sizes;
    for (const CopyOrder& order : orders) sizes.push_back(order.size);
    // The decode waits until its memory fits beside the running ones.
    const DecodeShape shape = decode_shape(files.claim(), facts);
    const std::uint64_t need = imaging->decode_cost(shape, sizes);
    const companion::Result<> admission = memory_.admit(need);
    if (admission.stopped()) return effects;
    if (admission.failed()) {
      effects.failure = std::to_string(shape.width) + " x " + std::to_string(shape.height) +
                        " pixels " + admission.reason();
      return effects;
    }
    const AdmittedDecode admitted(memory_, need);
    if (animation() && facts.format == PictureFormat::kPng) {
      return make_png_animation(orders, facts, files, *imaging);
    }
    std::vector<std::size_t> all(orders.size());
    for (std::size_t k = 0; k < orders.size(); ++k) all[k] = k;
    const PictureFormat format = !rendered(facts.format) ? facts.format
                                 : animation()           ? PictureFormat::kGif
                                                         : PictureFormat::kJpeg;
    write_copies(orders, all, files.fd(), facts,
                 Encoding{settings_.quality, settings_.keep_metadata, animation()}, format,
                 *imaging, effects);
    return effects;
  }

 private:
  // Makes the copies of `orders` at the places `chosen` in one decode of
  // the picture open as `fd`, each into its unfinished file, then each put
  // in place; what became of them is added to `effects`. False when the
  // run was stopped.
  bool write_copies(const std::vector<CopyOrder>& orders, const std::vector<std::size_t>& chosen,
                    int fd, const HeaderFacts& facts, const Encoding& encoding,
                    PictureFormat format, Imaging& imaging, Effects& effects) {
    std::vector<Dimensions> sizes;
    for (const std::size_t k : chosen) sizes.push_back(orders[k].size);
    std::vector<Unfinished> files_of(chosen.size());
    std::vector<CopyTarget> targets;
    std::vector<std::size_t> targeted;  // the place in `chosen` of each target
    for (std::size_t c = 0; c < chosen.size(); ++c) {
      if (!open_unfinished(orders[chosen[c]], files_of[c])) return false;  // stopped
      if (!files_of[c].fd) continue;
      targets.push_back(CopyTarget{orders[chosen[c]].size, files_of[c].fd.get()});
      targeted.push_back(c);
    }
    MadeCopies made;
    if (!targets.empty()) {
      made = imaging.make_copies(fd, facts, targets, encoding, unfinished_.stop_token());
    }
    std::vector<CopyResult> results(chosen.size());
    for (std::size_t t = 0; t < targeted.size() && t < made.copies.size(); ++t) {
      results[targeted[t]] = std::move(made.copies[t]);
    }
    // What became of each copy, in the order they were made.
    for (const std::size_t c : most_pixels_first(sizes)) {
      const std::size_t k = chosen[c];
      if (files_of[c].failure) {
        effects.copies.push_back(
            CopyEffect{k, CopyEffect::State::kFailed, std::move(*files_of[c].failure)});
        continue;
      }
      auto effect = finish(k, orders[k], format, files_of[c], results[c]);
      if (!effect) return false;  // stopped
      effects.copies.push_back(std::move(*effect));
    }
    effects.failure = made.error;
    return true;
  }

  // An animated PNG: its GIF made by ffmpeg from the source's descriptor
  // and put in place as a rendition is; then the copies made of that GIF,
  // as a GIF picture's are, in the same run. When only copies are wanted,
  // they are made of the GIF standing as it was written.
  Effects make_png_animation(const std::vector<CopyOrder>& orders, const HeaderFacts& facts,
                             PictureFiles& files, Imaging& imaging) {
    Effects effects;
    std::vector<std::size_t> copies;
    std::optional<std::size_t> rendition;
    for (std::size_t k = 0; k < orders.size(); ++k) {
      if (orders[k].size_index == kRenditionOrder) {
        rendition = k;
      } else {
        copies.push_back(k);
      }
    }
    companion::UniqueFd gif;
    if (rendition) {
      gif = write_png_animation(*rendition, orders[*rendition], files, effects);
    } else {
      gif = written_animation(effects);
    }
    if (!gif || copies.empty()) return effects;
    const HeaderFacts gif_facts{PictureFormat::kGif, facts.size,
                                std::max<std::uint64_t>(1, files.claim().frames)};
    write_copies(orders, copies, gif.get(), gif_facts,
                 Encoding{settings_.quality, settings_.keep_metadata, false}, PictureFormat::kGif,
                 imaging, effects);
    return effects;
  }

  // Writes the GIF of the animated PNG by ffmpeg and puts it in place;
  // the GIF open to read, or nothing when it was not made (the reason in
  // `effects`, nothing there when the run was stopped).
  companion::UniqueFd write_png_animation(std::size_t k, const CopyOrder& order,
                                          PictureFiles& files, Effects& effects) {
    Unfinished file;
    if (!open_unfinished(order, file)) return {};  // stopped
    if (file.failure) {
      effects.copies.push_back(CopyEffect{k, CopyEffect::State::kFailed, std::move(*file.failure)});
      return {};
    }
    const PictureClaim& claim = files.claim();
    const videos::TranscodeOutcome outcome = tools_.animate(
        files.fd(), file.fd.get(), videos::AnimationPlan{claim.width, claim.height, claim.frames},
        unfinished_.stop_token());
    if (outcome.ending != videos::Ending::kDone) {
      unfinished_.abandon(file.dir, file.name);
      if (outcome.ending == videos::Ending::kFailed) effects.failure = outcome.reason;
      return {};
    }
    // The very file written, whatever its name holds by then.
    const std::string own = "/proc/self/fd/" + std::to_string(file.fd.get());
    companion::UniqueFd gif(::open(own.c_str(), O_RDONLY | O_CLOEXEC));
    auto effect =
        finish(k, order, PictureFormat::kGif, file, CopyResult{CopyResult::State::kWritten, ""});
    if (!effect) return {};  // stopped
    const bool made = effect->state == CopyEffect::State::kMade;
    effects.copies.push_back(std::move(*effect));
    if (!made) return {};
    if (!gif) effects.failure = "its GIF cannot be read again: " + companion::error_text(errno);
    return gif;
  }

  // The GIF of an animated PNG as this program wrote it, open to read; or
  // nothing, the reason in `effects`.
  companion::UniqueFd written_animation(Effects& effects) {
    const RenditionTarget& target = *picture_.rendition;
    std::string why;
    companion::UniqueFd gif = companion::open_to_read(folder_.dir(), target.name, why);
    if (!gif) {
      effects.failure = target.name + " cannot be read: " + why;
      return {};
    }
    const FileStamp now = stamp_of(gif.get());
    const FileStamp& was = target.entry.stamp;
    if (now.inode != was.inode || now.size != was.size || now.mtime_ns != was.mtime_ns) {
      effects.failure = target.name + " changed while its copies were to be made";
      return {};
    }
    return gif;
  }

  // True when the picture is the source of an animated rendition.
  bool animation() const { return picture_.rendition && picture_.rendition->animated; }

  // Makes the unfinished file of a copy in its copy folder, made when
  // missing; false when the run was stopped.
  bool open_unfinished(const CopyOrder& order, Unfinished& file) {
    std::string why;
    file.dir = order.size_index == kRenditionOrder
                   ? folder_.dir()
                   : folder_.writable_copy_dir(order.size_index, why);
    if (file.dir < 0) {
      file.failure = Problem{settings_.sizes[order.size_index].folder, why, true};
      return true;
    }
    companion::Result<UnfinishedFiles::File> created = unfinished_.create(file.dir);
    if (created.stopped()) return false;
    if (created.failed()) {
      file.failure = Problem{order.path, "cannot be written: " + created.reason()};
    } else {
      file.fd = std::move(created.value().fd);
      file.name = std::move(created.value().name);
    }
    return true;
  }

  // Puts a written copy in place under its name, with its mode and time; a
  // copy not written is abandoned. Nothing when the run was stopped.
  std::optional<CopyEffect> finish(std::size_t k, const CopyOrder& order, PictureFormat format,
                                   Unfinished& file, const CopyResult& result) {
    const auto failed = [&](std::string why) {
      return CopyEffect{k, CopyEffect::State::kFailed, Problem{order.path, std::move(why)}};
    };
    if (result.state != CopyResult::State::kWritten) {
      unfinished_.abandon(file.dir, file.name);
      if (result.state == CopyResult::State::kFailed) return failed(result.why);
      return CopyEffect{k, CopyEffect::State::kNotMade};
    }
    if (std::string unkept = keep_mode_and_time(file.fd.get(), order); !unkept.empty()) {
      unfinished_.abandon(file.dir, file.name);
      return failed(std::move(unkept));
    }
    // A rendition, a picture of the folder, reaches the disk before it
    // takes its name, as a page does; a copy is made again when lost.
    const companion::Result<> placed = unfinished_.publish(
        file.dir, file.fd.get(), file.name, order.name, order.size_index == kRenditionOrder);
    if (placed.stopped()) return std::nullopt;
    if (placed.failed()) return failed(placed.reason());
    const FileStamp stamp = stamp_of(file.fd.get());
    if (order.size_index == kRenditionOrder) {
      folder_.facts().note_rendition(order.name,
                                     RenditionFact{picture_.name,
                                                   picture_.stamp.size,
                                                   picture_.stamp.mtime_ns,
                                                   {settings_.quality, settings_.keep_metadata},
                                                   stamp.size,
                                                   stamp.mtime_ns});
      folder_.rendition_landed();
    } else {
      folder_.facts().note_made(order.size_index, order.name, stamp, {format, order.size});
      folder_.copy_landed(order.size_index);
    }
    return CopyEffect{k, CopyEffect::State::kMade, {}, stamp.size};
  }

  // A replaced copy keeps its permission bits. A copy is never older than
  // its picture, even one dated in the future, or every run would make it
  // again. Why not, when it cannot be: the copy is then not put in place.
  std::string keep_mode_and_time(int fd, const CopyOrder& order) {
    const EntryInfo* replaced = order.replaced;
    if (replaced && !replaced->link && replaced->kind == EntryInfo::Kind::kFile &&
        fchmod(fd, replaced->mode & 07777) != 0) {
      return "cannot be given the permissions of the copy it replaces: " +
             companion::error_text(errno);
    }
    if (stamp_of(fd).mtime_ns < picture_.stamp.mtime_ns) {
      const timespec times[2] = {{0, UTIME_OMIT},
                                 {static_cast<time_t>(picture_.stamp.mtime_ns / 1'000'000'000),
                                  static_cast<long>(picture_.stamp.mtime_ns % 1'000'000'000)}};
      if (futimens(fd, times) != 0) {
        return "cannot be dated like its picture: " + companion::error_text(errno);
      }
    }
    return "";
  }

  ActiveFolder& folder_;
  const CopySettings& settings_;
  const PicturePlan& picture_;
  UnfinishedFiles& unfinished_;
  DecodeMemory& memory_;
  videos::VideoTools& tools_;
};

}  // namespace

PictureTask::PictureTask(ActiveFolder& folder, std::size_t picture)
    : folder(&folder), picture(picture) {
  known.copies.resize(folder.settings().sizes.size());
}

bool RememberedFacts::fetch(const FactsNeeded& needed, KnownFacts& known) {
  bool learned = false;
  if (needed.picture_header && !known.picture) {
    if (auto facts = store_.source(picture_.name, picture_.stamp)) {
      known.picture = HeaderResult{facts, ""};
      learned = true;
    }
  }
  for (const std::size_t i : needed.copy_headers) {
    if (known.copies[i]) continue;
    const CopyPlan& copy = picture_.copies[i];
    if (auto facts = store_.made(i, copy.found.name, copy.entry.stamp)) {
      known.copies[i] = CopyHeader{facts, ""};
      learned = true;
    }
  }
  return learned;
}

// A rendition this program wrote stays remembered while it stands, made
// again or not.
void keep_rendition(PictureTask& task) {
  const PicturePlan& picture = picture_of(task);
  if (picture.rendition && picture.rendition->remembered) {
    task.folder->facts().note_rendition(picture.rendition->name, *picture.rendition->remembered);
  }
}

std::optional<PictureReport> decide_from_memory(PictureTask& task) {
  keep_rendition(task);
  RememberedFacts remembered(picture_of(task), task.folder->facts());
  const std::optional<Verdict> verdict = settle(case_of(task), task.known, remembered);
  if (!verdict || !verdict->orders.empty() || verdict->remove) return std::nullopt;
  return placed(task, compose_report(picture_of(task), *verdict, Effects{}));
}

PictureReport work_on_picture(PictureTask& task, ImagingSource& imaging,
                              UnfinishedFiles& unfinished, DecodeMemory& memory,
                              videos::VideoTools& tools) {
  const PicturePlan& picture = picture_of(task);
  PictureFiles files(*task.folder, picture, imaging);
  std::optional<Verdict> verdict = settle(case_of(task), task.known, files);
  if (!verdict) {
    // The files answer every question a decision asks; should one be left,
    // the picture fails rather than pass for up to date.
    verdict.emplace();
    verdict->report.failures.push_back(Problem{picture.name, "cannot be decided"});
  }
  Effects effects;
  // A rendition whose source has gone goes too, when still as written.
  if (verdict->remove) {
    remove_made_from(task.folder->dir(), picture.name, *verdict->remove, verdict->report);
  }
  if (!verdict->orders.empty()) {
    effects = CopyMaking(*task.folder, picture, unfinished, memory, tools)
                  .make(verdict->orders, *task.known.picture->facts, files, task.known);
  }
  return placed(task, compose_report(picture, *verdict, effects));
}

}  // namespace ombrelta::copymaker
