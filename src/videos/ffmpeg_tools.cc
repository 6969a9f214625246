// The video tools of Debian's ffmpeg package, run as limited children.
#include "videos/ffmpeg_tools.h"

#include <signal.h>

#include "companion/signal_name.h"
#include "videos/child_process.h"
#include "videos/ffmpeg_command.h"
#include "videos/probe_reading.h"
#include "videos/tool_output.h"

namespace ombrelta::videos {

namespace {

// More than any probe prints of a real video.
constexpr std::size_t kMostProbeOutput = 4 << 20;

// Why a child that did not succeed failed; empty when it did.
std::string child_failure(const ChildEnd& end, const ChildLimits& limits, const std::string& name) {
  // Only an exit with status 0 counts as success, and it returns empty text. A child that never
  // started or was stopped gets its own words. A nonzero exit and a signal both fall through to
  // the processor-time test below.
  switch (end.kind) {
    case ChildEnd::Kind::kNotStarted: return name + " cannot be started: " + end.start_error;
    case ChildEnd::Kind::kStopped: return "stopped";
    case ChildEnd::Kind::kExited:
      if (end.status == 0) return "";
      break;
    case ChildEnd::Kind::kSignalled: break;
  }
  // The kernel counts processor time in ticks: a child it stopped at the
  // limit may show a little less. (ffmpeg ends of itself on SIGXCPU.)
  if (limits.processor_seconds != 0 &&
      (end.signal == SIGXCPU || end.processor_seconds + 0.5 >= double(limits.processor_seconds)))
    return name + " took more than its " + std::to_string(limits.processor_seconds) +
           " s of processor time";
  // A signal other than SIGXCPU (once the limit test above did not match) is named by
  // companion::signal_name, and failure_reason is given it with the end of the child's standard
  // error.
  if (end.kind == ChildEnd::Kind::kSignalled)
    return failure_reason(end.errors, name + " ended by " + companion::signal_name(end.signal));
  return failure_reason(end.errors,
                        name + " failed with exit status " + std::to_string(end.status));
}

// Only a stop through the token maps to kStopped. A child that could not start, crashed or failed
// maps to kFailed, so a cancelled video stays apart from a bad one.
Ending ending_of(const ChildEnd& end) {
  return end.kind == ChildEnd::Kind::kStopped ? Ending::kStopped : Ending::kFailed;
}

}  // namespace

ToolPaths ToolPaths::from_path() { return {find_program("ffmpeg"), find_program("ffprobe")}; }

ProbeOutcome FfmpegTools::probe(int source, std::stop_token stop) {
  const ToolUrls urls;
  // The source descriptor becomes the child's 3, which is what urls.input ("/dev/fd/3") names in
  // the arguments.
  ChildCommand command{paths_.ffprobe, probe_arguments(urls.input), {source}, probe_limits()};
  std::string json;
  bool too_much = false;
  const ChildEnd end = run_child(
      command,
      [&](std::string_view piece) {
        // The output is kept whole because read_probe needs the complete JSON. Once it passes 4
        // MiB the reader returns false, run_child kills ffprobe, and too_much keeps the reason.
        json += piece;
        too_much = json.size() > kMostProbeOutput;
        return !too_much;
      },
      stop);
  ProbeOutcome outcome;
  // This is tested before child_failure: a child killed for printing too much ends by a signal,
  // and the size is the truer reason. kMostProbeOutput >> 20 gives "4 MiB". The ending is not set
  // here.
  if (too_much) {
    outcome.reason =
        "its probe printed more than " + std::to_string(kMostProbeOutput >> 20) + " MiB";
    return outcome;
  }
  if (std::string failure = child_failure(end, command.limits, "ffprobe"); !failure.empty()) {
    outcome.ending = ending_of(end);
    outcome.reason = std::move(failure);
    return outcome;
  }
  // Only a child that exited with status 0 reaches the reader. JSON that the reader rejects
  // becomes the failure, with the reader's own error text.
  ProbeReading reading = read_probe(json);
  if (!reading.facts) {
    outcome.reason = reading.error;
    return outcome;
  }
  outcome.ending = Ending::kDone;
  outcome.facts = std::move(*reading.facts);
  return outcome;
}

TranscodeOutcome FfmpegTools::transcode(int source, int output, const WebCopyPlan& plan,
                                        const ProgressReport& progress, std::stop_token stop) {
  const ToolUrls urls;
  ChildCommand command{
      paths_.ffmpeg, transcode_arguments(plan, urls), {source, output}, transcode_limits(plan)};
  ProgressLines lines;
  const ChildEnd end = run_child(
      command,
      [&](std::string_view piece) {
        // Pieces arrive split at any byte, and ProgressLines joins them into lines for progress.
        // Returning true sets no output limit on the transcode.
        lines.feed(piece, progress);
        return true;
      },
      stop);
  TranscodeOutcome outcome;
  if (std::string failure = child_failure(end, command.limits, "ffmpeg"); !failure.empty()) {
    outcome.ending = ending_of(end);
    outcome.reason = std::move(failure);
    return outcome;
  }
  // A zero exit is not enough: if the progress never reported its end, the transcode still counts
  // as failed.
  if (!lines.ended()) {
    outcome.reason = failure_reason(end.errors, "ffmpeg ended before its work was done");
    return outcome;
  }
  // shortfall is given the planned length and the time that progress reached. Any text it returns
  // is the failure.
  if (std::string missing = shortfall(plan.seconds, lines.reached()); !missing.empty()) {
    outcome.reason = std::move(missing);
    return outcome;
  }
  outcome.ending = Ending::kDone;
  return outcome;
}

TranscodeOutcome FfmpegTools::animate(int source, int output, const AnimationPlan& plan,
                                      std::stop_token stop) {
  const ToolUrls urls;
  ChildCommand command{
      paths_.ffmpeg, animation_arguments(urls), {source, output}, animation_limits(plan)};
  const ChildEnd end = run_child(
      command, [](std::string_view) { return true; }, stop);
  TranscodeOutcome outcome;
  if (std::string failure = child_failure(end, command.limits, "ffmpeg"); !failure.empty()) {
    outcome.ending = ending_of(end);
    outcome.reason = std::move(failure);
    return outcome;
  }
  outcome.ending = Ending::kDone;
  return outcome;
}

}  // namespace ombrelta::videos
