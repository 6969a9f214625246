#include "copymaker/picture_work.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "copymaker/copy_decision.h"
#include "copymaker/header_budget.h"
#include "copymaker/pixel_budget.h"

namespace ombrelta::copymaker {

namespace {

// One copy to make.
struct Order {
  std::size_t size_index;
  std::string name;  // its name in the copy folder
  Dimensions size;
  std::string reason;
  const EntryInfo* replaced;  // what stands at the name now, if anything
};

class PictureWork {
 public:
  // Without an image library (`imaging` null) the work stops where it would
  // need one.
  PictureWork(ActiveFolder& folder, std::size_t picture, ImagingSource* imaging,
              UnfinishedFiles& unfinished)
      : folder_(folder),
        settings_(folder.settings()),
        picture_(folder.plan().pictures[picture]),
        imaging_source_(imaging),
        unfinished_(unfinished) {
    report_.folder = folder.index();
    report_.picture = picture;
  }

  // The report; nothing when the work needs the image library and there is
  // none to have.
  std::optional<PictureReport> run() {
    if (!picture_.passed_over.empty()) {
      report_.outcome = PictureReport::Outcome::kPassedOver;
      report_.passed_over = picture_.passed_over;
      return report_;
    }
    if (!folder_.problem().empty()) {
      return failed(picture_.name, "cannot open the folder: " + folder_.problem());
    }
    if (const auto facts = picture_facts()) {
      for (std::size_t i = 0; i < settings_.sizes.size(); ++i) look_at_copy(i, *facts);
      if (!orders_.empty() && !settings_.dry_run && !imaging_failed_) {
        if (imaging_source_ == nullptr) {
          needs_imaging_ = true;
        } else {
          make(*facts);
        }
      }
    }
    if (needs_imaging_) return std::nullopt;
    if (!report_.failures.empty()) {
      report_.outcome = PictureReport::Outcome::kFailed;
    } else {
      report_.outcome =
          report_.made.empty() ? PictureReport::Outcome::kUpToDate : PictureReport::Outcome::kMade;
    }
    return report_;
  }

 private:
  PictureReport failed(const std::string& subject, std::string text) {
    report_.failures.push_back(Problem{subject, std::move(text)});
    report_.outcome = PictureReport::Outcome::kFailed;
    return report_;
  }

  std::string path_of(std::size_t i, const std::string& name) const {
    return settings_.sizes[i].folder + "/" + name;
  }

  // The image library, loaded when first needed; when it cannot be, the
  // picture fails once with the reason.
  Imaging* imaging() {
    if (imaging_source_ == nullptr) {
      needs_imaging_ = true;
      return nullptr;
    }
    std::string error;
    Imaging* imaging = imaging_source_->get(error);
    if (imaging == nullptr && !imaging_failed_) {
      imaging_failed_ = true;
      report_.failures.push_back(Problem{picture_.name, error});
    }
    return imaging;
  }

  // The picture's format and upright size: remembered, else from its header.
  std::optional<HeaderFacts> picture_facts() {
    if (auto facts = folder_.plan().facts->picture(picture_.name, picture_.stamp)) return facts;
    Imaging* imaging = this->imaging();
    if (imaging == nullptr || !open_picture()) return std::nullopt;
    const HeaderResult header = imaging->read_header(picture_fd_.get());
    if (!header.facts) {
      report_.failures.push_back(Problem{picture_.name, header.error});
      return std::nullopt;
    }
    if (auto refusal = over_budget(*header.facts, settings_.max_pixels)) {
      report_.failures.push_back(Problem{picture_.name, *refusal});
      return std::nullopt;
    }
    folder_.plan().facts->note_picture(picture_.name, stamp_of(picture_fd_.get()), *header.facts);
    return header.facts;
  }

  bool open_picture() {
    if (picture_fd_) return true;
    std::string reason;
    picture_fd_ = companion::open_to_read(folder_.dir(), picture_.name, reason);
    if (!picture_fd_) {
      report_.failures.push_back(Problem{picture_.name, "cannot be read: " + reason});
      return false;
    }
    // Nothing is decoded, nor its header given to the image library, beyond
    // the pixel budget.
    if (auto refusal = refused_by_header(picture_fd_.get(), settings_.max_pixels)) {
      report_.failures.push_back(Problem{picture_.name, *refusal});
      picture_fd_ = companion::UniqueFd();
      return false;
    }
    return true;
  }

  // The format and size of a copy: remembered, else from its header; nothing
  // when it cannot be read.
  std::optional<HeaderFacts> copy_facts(std::size_t i, const CopyPlan& copy) {
    FactCache& facts = *folder_.plan().facts;
    if (auto known = facts.copy(i, copy.found.name, copy.entry.stamp)) return known;
    std::string reason;
    const companion::UniqueFd fd =
        companion::open_to_read(folder_.copy_dir(i), copy.found.name, reason);
    Imaging* imaging = fd ? this->imaging() : nullptr;
    if (imaging == nullptr) return std::nullopt;
    const HeaderResult header = imaging->read_header(fd.get());
    if (header.facts) facts.note_copy(i, copy.found.name, stamp_of(fd.get()), *header.facts);
    return header.facts;
  }

  void look_at_copy(std::size_t i, const HeaderFacts& facts) {
    const CopySize& size = settings_.sizes[i];
    const CopyPlan& copy = picture_.copies[i];
    if (copy.found.state == CopyFound::State::kPending) {
      if (copy.found.plain_too) {
        report_.notes.push_back(
            Problem{path_of(i, copy.found.name), "the index program cannot give it its name: " +
                                                     path_of(i, picture_.name) + " is there too"});
      }
      return;
    }
    if (fits(size, facts.size)) {
      if (copy.found.state == CopyFound::State::kPresent) {
        report_.notes.push_back(Problem{path_of(i, copy.found.name),
                                        "left as it is: the picture fits " + size_text(size)});
      }
      return;
    }
    const std::string& problem = folder_.plan().copy_folders[i].problem;
    if (!problem.empty()) {
      report_.failures.push_back(Problem{size.folder, problem});
      return;
    }
    const HeaderFacts wanted{facts.format, copy_dimensions(size, facts.size)};
    auto reason = remake_without_header(copy, picture_.stamp, settings_.force);
    if (!reason) {
      reason = remake_for_header(copy_facts(i, copy), wanted);
      if (imaging_failed_) return;
    }
    if (!reason) return;
    const bool present = copy.found.state == CopyFound::State::kPresent;
    const std::string name = present ? copy.found.name : picture_.name;
    if (present) {
      if (auto why_not = cannot_replace(copy.entry)) {
        report_.failures.push_back(Problem{path_of(i, name), *why_not});
        return;
      }
    }
    orders_.push_back(Order{i, name, wanted.size, *reason, present ? &copy.entry : nullptr});
    if (settings_.dry_run) report_.made.push_back(CopyMade{path_of(i, name), wanted.size, *reason});
  }

  void make(const HeaderFacts& facts) {
    if (!open_picture()) return;
    Imaging* imaging = this->imaging();
    if (imaging == nullptr) return;
    std::vector<Dimensions> sizes;
    for (const Order& order : orders_) sizes.push_back(order.size);
    const Encoding encoding{settings_.quality, settings_.keep_metadata};
    const std::string error = imaging->make_copies(
        picture_fd_.get(), facts, sizes, encoding, [&](std::size_t k, std::string_view bytes) {
          return deliver(orders_[k], facts.format, bytes);
        });
    if (!error.empty()) report_.failures.push_back(Problem{picture_.name, error});
  }

  // Writes one encoded copy under a temporary name and renames it over the
  // copy's name; false when the run was stopped.
  bool deliver(const Order& order, PictureFormat format, std::string_view bytes) {
    const std::string path = path_of(order.size_index, order.name);
    std::string why;
    const int dir = folder_.writable_copy_dir(order.size_index, why);
    if (dir < 0) {
      report_.failures.push_back(Problem{settings_.sizes[order.size_index].folder, why});
      return true;
    }
    std::string temporary;
    const companion::UniqueFd fd = unfinished_.create(dir, temporary);
    if (!fd) {
      if (errno == ECANCELED) return false;
      report_.failures.push_back(
          Problem{path, "cannot be written: " + companion::error_text(errno)});
      return true;
    }
    if (!companion::write_all(fd.get(), bytes)) {
      const int error = errno;
      unfinished_.abandon(dir, temporary);
      report_.failures.push_back(
          Problem{path, "cannot be written: " + companion::error_text(error)});
      return true;
    }
    keep_mode_and_time(fd.get(), order);
    if (!unfinished_.finish(dir, temporary, order.name)) {
      if (errno == ECANCELED) return false;
      report_.failures.push_back(
          Problem{path, "cannot be renamed into place: " + companion::error_text(errno)});
      return true;
    }
    folder_.plan().facts->note_copy(order.size_index, order.name, stamp_of(fd.get()),
                                    {format, order.size});
    report_.made.push_back(CopyMade{path, order.size, order.reason});
    if (bytes.size() >= picture_.stamp.size) {
      // The index program orders a picture and its copies by their size in bytes.
      report_.notes.push_back(Problem{path,
                                      "no smaller in bytes than its picture: the index program "
                                      "takes the picture for the smaller"});
    }
    return true;
  }

  // A replaced copy keeps its permission bits. A copy is never older than
  // its picture, even one dated in the future, or every run would make it
  // again.
  void keep_mode_and_time(int fd, const Order& order) {
    if (order.replaced && !order.replaced->link && order.replaced->kind == EntryInfo::Kind::kFile) {
      fchmod(fd, order.replaced->mode & 07777);
    }
    if (stamp_of(fd).mtime_ns < picture_.stamp.mtime_ns) {
      const timespec times[2] = {{0, UTIME_OMIT},
                                 {static_cast<time_t>(picture_.stamp.mtime_ns / 1'000'000'000),
                                  static_cast<long>(picture_.stamp.mtime_ns % 1'000'000'000)}};
      futimens(fd, times);
    }
  }

  ActiveFolder& folder_;
  const CopySettings& settings_;
  const PicturePlan& picture_;
  ImagingSource* imaging_source_;
  UnfinishedFiles& unfinished_;
  PictureReport report_;
  companion::UniqueFd picture_fd_;
  std::vector<Order> orders_;
  bool imaging_failed_ = false;
  bool needs_imaging_ = false;
};

}  // namespace

PictureReport work_on_picture(ActiveFolder& folder, std::size_t picture, ImagingSource& imaging,
                              UnfinishedFiles& unfinished) {
  return *PictureWork(folder, picture, &imaging, unfinished).run();
}

std::optional<PictureReport> report_at_once(ActiveFolder& folder, std::size_t picture,
                                            UnfinishedFiles& unfinished) {
  return PictureWork(folder, picture, nullptr, unfinished).run();
}

}  // namespace ombrelta::copymaker
