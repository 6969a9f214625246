#include "copymaker/picture_work.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "budget/header_budget.h"
#include "budget/pixel_budget.h"
#include "copymaker/inspect.h"
#include "imaging/decode_cost.h"

namespace ombrelta::copymaker {

namespace {

PictureCase case_of(const PictureTask& task) {
  ActiveFolder& folder = *task.folder;
  return PictureCase{folder.plan().pictures[task.picture], folder.plan().copy_folders,
                     folder.settings(), folder.problem(), task.known};
}

// Takes what the decision wants from the fact files; false when something
// is not remembered.
bool take_remembered(PictureTask& task) {
  const PicturePlan& picture = task.folder->plan().pictures[task.picture];
  FactCache& facts = *task.folder->plan().facts;
  bool all = true;
  if (task.decision.read_picture_header && !task.known.picture) {
    if (auto known = facts.picture(picture.name, picture.stamp)) {
      task.known.picture = HeaderResult{known, ""};
    } else {
      all = false;
    }
  }
  for (const std::size_t i : task.decision.read_copy_headers) {
    if (task.known.copies[i]) continue;
    const CopyPlan& copy = picture.copies[i];
    if (auto known = facts.copy(i, copy.found.name, copy.entry.stamp)) {
      task.known.copies[i] = CopyHeader{known, ""};
    } else {
      all = false;
    }
  }
  return all;
}

// The report of a decided picture. What is said of a copy folder (it
// cannot hold copies, or cannot be made) is said with the first picture
// that meets it; the others still fail.
PictureReport finished(PictureTask& task, PictureReport report) {
  ActiveFolder& folder = *task.folder;
  report.folder = folder.index();
  report.picture = task.picture;
  const std::vector<CopySize>& sizes = folder.settings().sizes;
  std::erase_if(report.failures, [&](const Problem& failure) {
    for (std::size_t i = 0; i < sizes.size(); ++i) {
      if (failure.subject == sizes[i].folder) return !folder.first_to_tell(i);
    }
    return false;
  });
  return report;
}

// Reads headers and makes copies for one picture, as its decisions order.
class PictureWork {
 public:
  PictureWork(PictureTask& task, ImagingSource& imaging, UnfinishedFiles& unfinished,
              DecodeMemory& memory)
      : task_(task),
        folder_(*task.folder),
        settings_(folder_.settings()),
        picture_(folder_.plan().pictures[task.picture]),
        imaging_source_(imaging),
        unfinished_(unfinished),
        memory_(memory) {}

  PictureReport run() {
    // The fact files were asked for what the first decision wants.
    bool remembered_asked = true;
    while (task_.decision.wants_headers()) {
      if (!remembered_asked) take_remembered(task_);
      remembered_asked = false;
      read_headers();
      task_.decision = decide_picture(case_of(task_));
    }
    PictureReport& report = task_.decision.report;
    if (!task_.decision.orders.empty()) {
      make();
      report.outcome = outcome_of(report);
    }
    return finished(task_, std::move(report));
  }

 private:
  std::string path_of(std::size_t i, const std::string& name) const {
    return settings_.sizes[i].folder + "/" + name;
  }
  void fail(const std::string& subject, std::string text) {
    task_.decision.report.failures.push_back(Problem{subject, std::move(text)});
  }

  // The image library, loaded when first needed; null when it cannot be,
  // the reason then known to the decision.
  Imaging* imaging() {
    KnownFacts& known = task_.known;
    if (!known.library_problem.empty()) return nullptr;
    std::string error;
    Imaging* imaging = imaging_source_.get(error);
    if (imaging == nullptr) known.library_problem = error.empty() ? "no image library" : error;
    return imaging;
  }

  // Opens the picture once; why not when it cannot be.
  std::string open_picture() {
    if (picture_fd_) return "";
    std::string reason;
    picture_fd_ = companion::open_to_read(folder_.dir(), picture_.name, reason);
    if (!picture_fd_) return "cannot be read: " + reason;
    // Nothing is decoded, nor its header given to the image library, beyond
    // the pixel budget.
    claim_ = claim_of(picture_fd_.get());
    if (auto refusal = copymaker::refusal(claim_, settings_.max_pixels)) {
      picture_fd_ = companion::UniqueFd();
      return *refusal;
    }
    return "";
  }

  // Reads the headers the decision wants and the fact files do not
  // remember, and remembers them.
  void read_headers() {
    const PictureDecision& decision = task_.decision;
    KnownFacts& known = task_.known;
    FactCache& facts = *folder_.plan().facts;
    if (decision.read_picture_header && !known.picture) {
      Imaging* imaging = this->imaging();
      if (imaging == nullptr) return;
      if (std::string why = open_picture(); !why.empty()) {
        known.picture = HeaderResult{std::nullopt, std::move(why)};
        return;
      }
      known.picture = imaging->read_header(picture_fd_.get());
      if (known.picture->facts) {
        facts.note_picture(picture_.name, stamp_of(picture_fd_.get()), *known.picture->facts);
      }
    }
    for (const std::size_t i : decision.read_copy_headers) {
      if (known.copies[i]) continue;
      const std::string& name = picture_.copies[i].found.name;
      std::string reason;
      const companion::UniqueFd fd = companion::open_to_read(folder_.copy_dir(i), name, reason);
      if (!fd) {
        known.copies[i] = CopyHeader{std::nullopt, reason};
        continue;
      }
      Imaging* imaging = this->imaging();
      if (imaging == nullptr) continue;
      const HeaderResult header = imaging->read_header(fd.get());
      if (header.facts) facts.note_copy(i, name, stamp_of(fd.get()), *header.facts);
      known.copies[i] = CopyHeader{header.facts, ""};
    }
  }

  void make() {
    if (std::string why = open_picture(); !why.empty()) return fail(picture_.name, std::move(why));
    Imaging* imaging = this->imaging();
    if (imaging == nullptr) return fail(picture_.name, task_.known.library_problem);
    const HeaderFacts& facts = *task_.known.picture->facts;
    const std::vector<CopyOrder>& orders = task_.decision.orders;
    std::vector<Dimensions> sizes;
    for (const CopyOrder& order : orders) sizes.push_back(order.size);
    // The decode waits until its memory fits beside the running ones.
    const DecodeShape shape = decode_shape(claim_, facts);
    const std::uint64_t need = imaging->decode_cost(shape, sizes);
    switch (memory_.admit(need)) {
      case DecodeMemory::Admission::kAdmitted: break;
      case DecodeMemory::Admission::kTooLarge:
        return fail(picture_.name, too_large_to_decode(shape, need, memory_.budget()));
      case DecodeMemory::Admission::kStopped: return;
    }
    const AdmittedDecode admitted(memory_, need);
    std::vector<Unfinished> files(orders.size());
    std::vector<CopyTarget> targets;
    std::vector<std::size_t> targeted;  // the order of each target
    for (std::size_t k = 0; k < orders.size(); ++k) {
      if (!open_unfinished(orders[k], files[k])) return;  // stopped
      if (!files[k].fd) continue;
      targets.push_back(CopyTarget{orders[k].size, files[k].fd.get()});
      targeted.push_back(k);
    }
    MadeCopies made;
    if (!targets.empty()) {
      made = imaging->make_copies(picture_fd_.get(), facts, targets,
                                  Encoding{settings_.quality, settings_.keep_metadata},
                                  unfinished_.stop_token());
    }
    std::vector<CopyResult> results(orders.size());
    for (std::size_t t = 0; t < targeted.size() && t < made.copies.size(); ++t) {
      results[targeted[t]] = std::move(made.copies[t]);
    }
    // What became of each copy is told in the order they were made.
    for (const std::size_t k : most_pixels_first(sizes)) {
      if (!files[k].failure.subject.empty()) {
        task_.decision.report.failures.push_back(std::move(files[k].failure));
        continue;
      }
      if (!finish(orders[k], facts.format, files[k], results[k])) return;  // stopped
    }
    if (!made.error.empty()) fail(picture_.name, made.error);
  }

  // A copy's file while the picture is decoded: open under a temporary
  // name, or why not.
  struct Unfinished {
    int dir = -1;
    std::string name;
    companion::UniqueFd fd;
    Problem failure;
  };

  // Makes the unfinished file of a copy in its copy folder, made when
  // missing; false when the run was stopped.
  bool open_unfinished(const CopyOrder& order, Unfinished& file) {
    std::string why;
    file.dir = folder_.writable_copy_dir(order.size_index, why);
    if (file.dir < 0) {
      file.failure = Problem{settings_.sizes[order.size_index].folder, why};
      return true;
    }
    file.fd = unfinished_.create(file.dir, file.name);
    if (!file.fd) {
      if (errno == ECANCELED) return false;
      file.failure = Problem{path_of(order.size_index, order.name),
                             "cannot be written: " + companion::error_text(errno)};
    }
    return true;
  }

  // Puts a written copy in place under its name, with its mode and time;
  // a copy not written is abandoned. False when the run was stopped.
  bool finish(const CopyOrder& order, PictureFormat format, Unfinished& file,
              const CopyResult& result) {
    const std::string path = path_of(order.size_index, order.name);
    if (result.state != CopyResult::State::kWritten) {
      unfinished_.abandon(file.dir, file.name);
      if (result.state == CopyResult::State::kFailed) fail(path, result.why);
      return true;
    }
    if (std::string unkept = keep_mode_and_time(file.fd.get(), order); !unkept.empty()) {
      unfinished_.abandon(file.dir, file.name);
      fail(path, std::move(unkept));
      return true;
    }
    if (!unfinished_.finish(file.dir, file.name, order.name)) {
      if (errno == ECANCELED) return false;
      fail(path, "cannot be renamed into place: " + companion::error_text(errno));
      return true;
    }
    const FileStamp stamp = stamp_of(file.fd.get());
    folder_.plan().facts->note_copy(order.size_index, order.name, stamp, {format, order.size});
    folder_.copy_landed(order.size_index);
    PictureReport& report = task_.decision.report;
    report.made.push_back(CopyMade{path, order.size, order.reason});
    if (stamp.size >= picture_.stamp.size) {
      // The index program orders a picture and its copies by their size in bytes.
      report.notes.push_back(Problem{path,
                                     "no smaller in bytes than its picture: the index program "
                                     "takes the picture for the smaller"});
    }
    return true;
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

  PictureTask& task_;
  ActiveFolder& folder_;
  const CopySettings& settings_;
  const PicturePlan& picture_;
  ImagingSource& imaging_source_;
  UnfinishedFiles& unfinished_;
  DecodeMemory& memory_;
  companion::UniqueFd picture_fd_;
  PictureClaim claim_;
};

}  // namespace

PictureTask::PictureTask(ActiveFolder& folder, std::size_t picture)
    : folder(&folder), picture(picture) {
  known.copies.resize(folder.settings().sizes.size());
}

std::optional<PictureReport> decide_from_memory(PictureTask& task) {
  for (;;) {
    task.decision = decide_picture(case_of(task));
    if (!task.decision.wants_headers()) break;
    if (!take_remembered(task)) return std::nullopt;
  }
  if (!task.decision.orders.empty()) return std::nullopt;
  return finished(task, std::move(task.decision.report));
}

PictureReport work_on_picture(PictureTask& task, ImagingSource& imaging,
                              UnfinishedFiles& unfinished, DecodeMemory& memory) {
  return PictureWork(task, imaging, unfinished, memory).run();
}

}  // namespace ombrelta::copymaker
