// What an index run said on its console: its lines for the gallery's block
// and the case warnings of its summary.
#include "site/run_output.h"

#include <charconv>
#include <optional>

#include "text/console_text.h"

namespace ombrelta::site {

namespace {

constexpr std::string_view kBannerStart = "Ombrelta ver ";

// Reads a decimal number at the start of `text` and removes it.
std::optional<std::size_t> take_number(std::string_view& text) {
  std::size_t n = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (error != std::errc() || end == text.data()) return std::nullopt;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  return n;
}

bool take(std::string_view& text, std::string_view part) {
  if (!text.starts_with(part)) return false;
  text.remove_prefix(part.size());
  return true;
}

// "U files and D directories upcase": U + D.
std::optional<std::size_t> warning_count(std::string_view line) {
  const auto files = take_number(line);
  if (!files || !take(line, " files and ")) return std::nullopt;
  const auto folders = take_number(line);
  if (!folders || line != " directories upcase") return std::nullopt;
  return *files + *folders;
}

// "J files and D directories plus N other documents found".
bool is_count_line(std::string_view line) {
  return take_number(line) && take(line, " files and ") && take_number(line) &&
         take(line, " directories plus ") && take_number(line) && line == " other documents found";
}

}  // namespace

RunOutput read_run_output(std::string_view console) {
  RunOutput output;
  bool first = true;
  while (!console.empty()) {
    const std::size_t end = console.find('\n');
    std::string line(console.substr(0, end));
    console.remove_prefix(end == std::string_view::npos ? console.size() : end + 1);
    if (first && line.starts_with(kBannerStart)) {
      first = false;
      continue;
    }
    first = false;
    std::erase(line, kBell);
    if (line.ends_with('\r')) line.pop_back();
    if (line.empty()) continue;
    output.lines.push_back(console_safe(line));
  }
  // The summary is the last two lines a complete run prints.
  const std::vector<std::string>& lines = output.lines;
  if (lines.size() >= 2 && is_count_line(lines.back())) {
    output.case_warnings = warning_count(lines[lines.size() - 2]).value_or(0);
  }
  return output;
}

}  // namespace ombrelta::site
