// The title and name extraction of listed documents, compared with a
// reference that reads the text line by line from a plain string.
#include <cstdint>
#include <string>

#include "fake/chunked_source.h"
#include "fake/text_reading.h"
#include "fuzz_check.h"
#include "pages/describe.h"

namespace {

using namespace ombrelta;

using testing::LineModel;

bool has(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

// Reads lines until S holds "<title>", starting from the S passed in, then keeps what follows the
// tag up to "</title>" on that line, or the line's rest; with no such line, TITLE2 stays as it was
// and S is the last line read.
void reference_title(LineModel& lines, std::string& S, std::string& TITLE2) {
  while (lines.more_text() && !has(S, "<title>")) S = lines.read_line();
  const std::size_t open = S.find("<title>");
  if (open == std::string::npos) return;
  // Seven is the length of "<title>": "a<title>Hi</title>" has open 1, leaves "Hi</title>", then
  // "Hi".
  S.erase(0, open + 7);
  const std::size_t close = S.find("</title>");
  if (close != std::string::npos) S.erase(close);
  TITLE2 = S;
}

// Goes on from the S the title step left, so a line holding both the title and "name" is not read
// again.
void reference_name(LineModel& lines, std::string& S, std::string& TITLE2) {
  while (lines.more_text() && !has(S, "name")) S = lines.read_line();
  if (!has(S, "name") || !has(S, "=")) return;
  const std::size_t quote = S.find('\'');
  if (quote != std::string::npos) S.erase(0, quote + 1);
  while (!S.empty() && static_cast<unsigned char>(S[0]) < 33) S.erase(0, 1);
  std::string kept;
  for (char c : S) {
    if (c != '\'' && c != ';') kept += c;
  }
  S = kept;
  TITLE2 = S;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzBytes in(data, size);
  const unsigned char how = in.byte();
  // Bits 2 to 7 give a chunk of 1 to 64 bytes; bits 0 and 1 choose which steps run.
  const std::size_t chunk = 1 + (how >> 2) % 64;
  const bool title = (how & 1) != 0, name = (how & 2) != 0;
  const std::string text = in.rest();

  LineModel lines(text);
  std::string S, TITLE2 = "Text file";
  if (title) reference_title(lines, S, TITLE2);
  if (name) reference_name(lines, S, TITLE2);

  TextInput input = testing::chunked_input(text, chunk);
  NameText got_S, got_TITLE2 = "Text file";
  if (title) title_extraction(input, got_S, got_TITLE2);
  if (name) name_extraction(input, got_S, got_TITLE2);
  FUZZ_CHECK(got_TITLE2.view() == TITLE2, "TITLE2");
  FUZZ_CHECK(got_S.view() == S, "S");
  return 0;
}
