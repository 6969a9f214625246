// The work on the videos of an open folder: probes, decisions, web copies.
#include "copymaker/video_work.h"

#include <algorithm>

#include "copymaker/entry_info.h"
#include "copymaker/made_from_files.h"
#include "videos/video_decision.h"

namespace ombrelta::copymaker {

namespace {

WebCopySettings web_copy_settings(const CopySettings& settings) {
  // These merged settings feed both the up-to-date check and the `how` recorded with a new copy,
  // so the two stay in step.
  WebCopySettings how = settings.web_copies;
  how.keep_metadata = settings.keep_metadata;
  how.force = settings.force;
  return how;
}

videos::VideoSettings video_settings(const CopySettings& settings) {
  videos::VideoSettings video;
  video.max_pixels = settings.max_pixels;
  video.max_seconds = settings.max_video_seconds;
  video.box_width = settings.web_copies.box_width;
  video.box_height = settings.web_copies.box_height;
  video.quality = settings.web_copies.quality;
  video.keep_metadata = settings.keep_metadata;
  video.live_photos = settings.live_photos;
  // At least one thread, even when jobs is 0 or negative.
  video.threads = std::max(1, settings.jobs);
  return video;
}

// What passing over the video of `target` with the stamp `stamp` depends on.
PassedOverWhen pass_over_when(const VideoTarget& target, const FileStamp& stamp,
                              const CopySettings& settings) {
  // A remembered pass-over is checked against these values, so a change to the stamp, the picture
  // beside it, live photos or either limit forces a new probe.
  return PassedOverWhen{stamp, target.plan.beside_its_picture, settings.live_photos,
                        settings.max_pixels, settings.max_video_seconds};
}

class VideoWork {
 public:
  VideoWork(ActiveFolder& folder, videos::VideoTools& tools, UnfinishedFiles& unfinished)
      : folder_(folder), settings_(folder.settings()), tools_(tools), unfinished_(unfinished) {}

  // The report of one video; nothing after a stop.
  std::optional<PictureReport> work(const VideoTarget& target,
                                    const std::function<void(double, double)>& progress) {
    PictureReport report;
    const VideoPlan& plan = target.plan;
    // Returns a copy of the report after recording the failure against the video.
    const auto fail = [&](std::string why) {
      report.outcome = PictureReport::Outcome::kFailed;
      report.failures.push_back(Problem{plan.source, std::move(why)});
      return report;
    };
    // A problem with the folder fails each of its videos without reading them.
    if (!folder_.problem().empty()) return fail(folder_.problem());
    if (!target.passed_over.empty()) {
      report.outcome = PictureReport::Outcome::kPassedOver;
      report.passed_over = target.passed_over;
      return report;
    }
    // The remembered fact is passed only when a copy stands at the name. No reason means the copy
    // is up to date and the report stays empty.
    const std::optional<std::string> reason =
        remake_web_copy(plan.present ? target.remembered : std::nullopt, target.stamp,
                        web_copy_settings(settings_));
    if (!reason) return report;  // up to date
    // Passed over after its probe by an earlier run, and nothing that
    // decided it changed since: not read again.
    if (!settings_.force) {
      // With force set, an earlier pass-over is ignored and the video is probed again.
      if (std::optional<std::string> why = folder_.facts().passed_over(
              plan.source, pass_over_when(target, target.stamp, settings_))) {
        report.outcome = PictureReport::Outcome::kPassedOver;
        report.passed_over = std::move(*why);
        return report;
      }
    }
    std::string why;
    const companion::UniqueFd source = companion::open_to_read(folder_.dir(), plan.source, why);
    if (!source) return fail(why);
    // Stamped from the open descriptor, so what is remembered describes the bytes that were
    // probed, even if the name changes afterwards.
    const FileStamp opened = stamp_of(source.get());
    const videos::ProbeOutcome probe = tools_.probe(source.get(), unfinished_.stop_token());
    // A stop that lands just after the probe finished also ends the work, with no report.
    if (probe.ending == videos::Ending::kStopped || unfinished_.stopped()) return std::nullopt;
    if (probe.ending == videos::Ending::kFailed) return fail(probe.reason);
    const videos::VideoDecision decision =
        videos::decide_video(probe.facts, video_settings(settings_), plan.beside_its_picture);
    switch (decision.kind) {
      case videos::VideoDecision::Kind::kRefuse: return fail(decision.text);
      case videos::VideoDecision::Kind::kPassOver:
        // Remembered so that later runs skip this probe while nothing it depends on changes.
        folder_.facts().note_passed_over(plan.source, pass_over_when(target, opened, settings_),
                                         decision.text);
        report.outcome = PictureReport::Outcome::kPassedOver;
        report.passed_over = decision.text;
        return report;
      case videos::VideoDecision::Kind::kMake: break;
    }
    const CopyMade made{
        plan.name, {decision.plan.width, decision.plan.height}, *reason, false, true};
    // A dry run still probes and decides, and reports the copy as made without writing anything.
    if (settings_.dry_run) {
      report.outcome = PictureReport::Outcome::kMade;
      report.made.push_back(made);
      return report;
    }
    companion::Result<UnfinishedFiles::File> file = unfinished_.create(folder_.dir());
    // Creation refused after a stop leaves nothing to clean up.
    if (file.stopped()) return std::nullopt;
    if (file.failed()) {
      report.outcome = PictureReport::Outcome::kFailed;
      report.failures.push_back(Problem{plan.name, "cannot be written: " + file.reason()});
      return report;
    }
    const int out = file.value().fd.get();
    const videos::ProgressReport made_so_far = [&](double seconds) {
      // The length is 0 when the probe gave no duration.
      progress(seconds, decision.plan.seconds.value_or(0));
    };
    const std::string& name = file.value().name;
    const videos::TranscodeOutcome done =
        tools_.transcode(source.get(), out, decision.plan, made_so_far, unfinished_.stop_token());
    // After a stop, abandon does nothing because the stop has already removed the file; the call
    // still covers a transcoder that stopped on its own.
    if (done.ending == videos::Ending::kStopped || unfinished_.stopped()) {
      unfinished_.abandon(folder_.dir(), name);
      return std::nullopt;
    }
    if (done.ending == videos::Ending::kFailed) {
      unfinished_.abandon(folder_.dir(), name);
      return fail(done.reason);
    }
    // The web copy reaches the disk before its name does.
    const companion::Result<> placed =
        unfinished_.publish(folder_.dir(), out, name, plan.name, true);
    // A stop during the sync or rename has already removed the file.
    if (placed.stopped()) return std::nullopt;
    if (placed.failed()) {
      report.outcome = PictureReport::Outcome::kFailed;
      report.failures.push_back(Problem{plan.name, placed.reason()});
      return report;
    }
    // The copy's own stamp is kept beside the source's stamp taken at open. Later runs compare
    // both to see whether the copy is still current.
    const FileStamp stamp = stamp_of(out);
    folder_.facts().note_web_copy(
        plan.name, WebCopyFact{plan.source, opened.size, opened.mtime_ns,
                               how_of(web_copy_settings(settings_)), stamp.size, stamp.mtime_ns});
    folder_.rendition_landed();
    report.outcome = PictureReport::Outcome::kMade;
    report.made.push_back(made);
    return report;
  }

  // What becomes of the web copies whose videos have gone, and what keeps
  // the MP4 files of others from playing in every browser; nothing after a
  // stop.
  std::optional<PictureReport> gone() {
    const FolderVideos& videos = folder_.plan().videos;
    PictureReport report;
    // Notes from planning are passed on even in a dry run or when the folder has a problem.
    report.notes = videos.notes;
    if (settings_.dry_run || !folder_.problem().empty()) return report;
    for (const auto& [name, stamp] : videos.others_mp4) {
      // A stop while probing another program's MP4 drops the whole report, so no gone copy is
      // removed.
      if (!look_into(name, stamp, report)) return std::nullopt;
    }
    for (const auto& [name, fact] : videos.gone) {
      // One copy that cannot be removed marks the report failed, but the remaining copies are
      // still tried.
      if (!remove_made_from(folder_.dir(), name, fact, report)) {
        report.outcome = PictureReport::Outcome::kFailed;
      }
    }
    return report;
  }

 private:
  // Probes an MP4 file of another not looked into with its stamp, and says
  // what keeps it from playing in every browser; false after a stop.
  bool look_into(const std::string& name, const FileStamp& stamp, PictureReport& report) {
    // Already looked into with the same stamp: not probed again.
    if (folder_.facts().looked_into(name, stamp)) return true;
    std::string why;
    const companion::UniqueFd fd = companion::open_to_read(folder_.dir(), name, why);
    // A file that cannot be opened is skipped without notice and is not remembered, so the next
    // run tries it again.
    if (!fd) return true;
    const FileStamp opened = stamp_of(fd.get());
    const videos::ProbeOutcome probe = tools_.probe(fd.get(), unfinished_.stop_token());
    if (probe.ending == videos::Ending::kStopped || unfinished_.stopped()) return false;
    // One that is no video is not one to say anything of either.
    if (probe.ending == videos::Ending::kDone) {
      if (std::string problems = videos::browser_problems(probe.facts); !problems.empty()) {
        report.notes.push_back(Problem{name, "left as it is: " + problems});
      }
    }
    // Remembered where a fact file is kept: no copy folder is made for it.
    folder_.facts().note_looked_into(name, opened);
    return true;
  }

  ActiveFolder& folder_;
  const CopySettings& settings_;
  videos::VideoTools& tools_;
  UnfinishedFiles& unfinished_;
};

}  // namespace

bool has_video_work(const FolderPlan& plan) {
  return !plan.videos.videos.empty() || !plan.videos.gone.empty() || !plan.videos.notes.empty() ||
         !plan.videos.others_mp4.empty();
}

void work_on_videos(ActiveFolder& folder, videos::VideoTools& tools, UnfinishedFiles& unfinished,
                    const std::function<void(const PictureReport&)>& report,
                    const VideoProgress& progress) {
  VideoWork work(folder, tools, unfinished);
  const std::vector<VideoTarget>& videos = folder.plan().videos.videos;
  for (std::size_t v = 0; v < videos.size(); ++v) {
    // Checked before each video, so a stop never starts another probe.
    if (unfinished.stopped()) return;
    std::optional<PictureReport> done = work.work(videos[v], [&](double seconds, double length) {
      // The video's index in the plan tells the listener which video is progressing.
      if (progress) progress(v, seconds, length);
    });
    // Empty only after a stop: nothing more is reported.
    if (!done) return;
    done->folder = folder.index();
    done->picture = v;
    report(*done);
  }
  if (unfinished.stopped()) return;
  std::optional<PictureReport> gone = work.gone();
  if (!gone) return;
  gone->folder = folder.index();
  // The report for gone copies takes the index one past the last video.
  gone->picture = videos.size();
  report(*gone);
}

}  // namespace ombrelta::copymaker
