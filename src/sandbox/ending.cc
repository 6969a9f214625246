// The reasons a worker gives, or its parent gives for it, when an order fails.
#include "sandbox/ending.h"

#include "budget/decode_memory.h"
#include "companion/signal_name.h"

namespace ombrelta::sandbox {

std::string ending_reason(const Ending& ending) {
  using Cause = Ending::Cause;
  std::string reason;
  // Only the signal and exit cases fall through to add the last words; every other case returns
  // its own text.
  switch (ending.cause) {
    case Cause::kMemory:
      // An allowance of 0 means no limit is known, so no amount can be named.
      if (ending.allowance == 0) return "the decoder ran out of memory";
      // A known allowance is named as bytes, the amount this picture was given.
      return "over the " + copymaker::bytes_text(ending.allowance) + " this picture may use";
    case Cause::kProcessorTime:
      return "over " + std::to_string(ending.allowance) + " s of processor time";
    case Cause::kStalled:
      return "the decoder stalled: no progress in " + std::to_string(ending.allowance) + " s";
    case Cause::kNonsense: return "the decoder answered out of turn and was ended";
    case Cause::kSignal:
      reason = "the decoder ended on signal " + std::to_string(ending.number) + " (" +
               companion::signal_name(ending.number) + ")";
      break;
    case Cause::kExited:
      reason = "the decoder ended with status " + std::to_string(ending.number);
      break;
  }
  if (!ending.last_words.empty()) reason += ": " + ending.last_words;
  return reason;
}

bool says_out_of_memory(std::string_view last_words) {
  // A match anywhere in the text counts, of either phrase.
  return last_words.find("failed to allocate") != std::string_view::npos ||
         last_words.find("std::bad_alloc") != std::string_view::npos;
}

std::string last_line(std::string_view text, std::size_t most) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  // Trailing blanks go first, so a final newline does not make the last line empty.
  std::size_t end = text.size();
  while (end > 0 && blank(text[end - 1])) --end;
  // When the text is all blank, end is 0, start becomes 0, and the line is empty.
  std::size_t start = text.rfind('\n', end == 0 ? 0 : end - 1);
  start = start == std::string_view::npos || end == 0 ? 0 : start + 1;
  while (start < end && blank(text[start])) ++start;
  // Only the last `most` bytes are kept: "abc\nfatal: x\n" with most 5 gives end 12 and start 4;
  // the length 8 is over 5, so start becomes 7 and the line is "al: x".
  if (end - start > most) start = end - most;
  std::string line(text.substr(start, end - start));
  for (char& c : line) {
    const auto byte = static_cast<unsigned char>(c);
    // Control bytes and DEL become '?'; bytes from 0x80 up are kept.
    if (byte < 0x20 || byte == 0x7f) c = '?';
  }
  return line;
}

}  // namespace ombrelta::sandbox
