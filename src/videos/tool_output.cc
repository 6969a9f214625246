// Reads what ffmpeg and ffprobe print: the progress, and why they failed.
#include "videos/tool_output.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <vector>

namespace ombrelta::videos {

namespace {

// Messages kept in a reason.
constexpr std::size_t kMessages = 3;
// Each message is cut to its first 200 bytes before repeats are looked for, so two messages that
// differ only beyond that point count as one.
constexpr std::size_t kMessageBytes = 200;

// Strips only spaces and tabs: callers must split on '\r' and '\n' themselves, as failure_reason
// does and line() does for a trailing '\r'.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// "[mov,mp4,m4a,3gp,3g2,mj2 @ 0x55fa4109c1c0] moov atom not found" and
// "/dev/fd/3: Invalid data found when processing input" say only their
// message: the addresses change from run to run, the name is ours.
std::string_view message(std::string_view line) {
  line = trimmed(line);
  // A bracketed head is dropped only when it holds " @ 0x"; a line like "[warning] x" is kept
  // whole.
  if (line.starts_with('[')) {
    const std::size_t close = line.find("] ");
    if (close != std::string_view::npos &&
        line.substr(0, close).find(" @ 0x") != std::string_view::npos)
      line = trimmed(line.substr(close + 2));
  }
  // Only the text up to the first ": " goes; a pipe name with no ": " after it leaves the line as
  // it was.
  if (line.starts_with("/dev/fd/") || line.starts_with("pipe:")) {
    const std::size_t colon = line.find(": ");
    if (colon != std::string_view::npos) line = trimmed(line.substr(colon + 2));
  }
  return line;
}

}  // namespace

void ProgressLines::feed(std::string_view piece, const std::function<void(double)>& seconds) {
  partial_ += piece;
  std::size_t start = 0;
  // Each complete line goes to line(); afterwards `start` is one past the last newline, or 0 when
  // there was none.
  for (std::size_t end; (end = partial_.find('\n', start)) != std::string::npos; start = end + 1)
    line(std::string_view(partial_).substr(start, end - start), seconds);
  // Only the unfinished tail stays, to be joined with the next piece.
  partial_.erase(0, start);
  // A line is short; a longer one is no progress line.
  if (partial_.size() > 4096) partial_.clear();
}

void ProgressLines::line(std::string_view text, const std::function<void(double)>& seconds) {
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  if (text == "progress=end") {
    ended_ = true;
    return;
  }
  constexpr std::string_view key = "out_time_us=";
  if (!text.starts_with(key)) return;
  text.remove_prefix(key.size());
  std::int64_t microseconds = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), microseconds);
  // A value with anything after the digits, such as "N/A", or a negative one is ignored, and
  // reached_ keeps its last value.
  if (error != std::errc() || end != text.data() + text.size() || microseconds < 0) return;
  // For example, "out_time_us=2500000" gives 2.5 seconds.
  reached_ = double(microseconds) / 1e6;
  if (seconds) seconds(reached_);
}

std::string failure_reason(std::string_view errors, const std::string& otherwise) {
  std::vector<std::string> messages;
  while (!errors.empty()) {
    // "\r\n" splits into a line and an empty one, and the empty one is skipped below.
    const std::size_t end = errors.find_first_of("\r\n");
    std::string_view line = errors.substr(0, end);
    errors = end == std::string_view::npos ? "" : errors.substr(end + 1);
    line = message(line);
    if (line.empty()) continue;
    std::string text(line.substr(0, kMessageBytes));
    for (char& c : text) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 0x20 || byte == 0x7f) c = '?';
    }
    // A repeat is moved to the end, so the order follows each message's last appearance: A, B, A
    // keeps B, A.
    std::erase(messages, text);
    messages.push_back(std::move(text));
  }
  if (messages.empty()) return otherwise;
  std::string reason;
  // With five messages, first is 2 and only the last three are joined.
  const std::size_t first = messages.size() > kMessages ? messages.size() - kMessages : 0;
  for (std::size_t i = first; i < messages.size(); ++i)
    reason += (reason.empty() ? "" : "; ") + messages[i];
  return reason;
}

}  // namespace ombrelta::videos
