/*
 * Derives a short description of a document. type_description picks it from the type table by the
 * text of the path, and the two extractions replace it with a title or a Pascal name read from the
 * document's lines. The extractions share S, the line last read, so name_extraction goes on where
 * title_extraction stopped.
 */
#include "pages/describe.h"

#include <array>
#include <string_view>

namespace ombrelta {

namespace {

struct TypeDescription {
  std::string_view type;
  std::string_view description;
};

// Tested in this order; a later match replaces an earlier one.
constexpr std::array<TypeDescription, 7> kDescriptions = {{
    {".doc", "Word document"},
    {".txt", "Text file"},
    {".xls", "Excel regneark"},
    {".mp", "mp* file"},
    {".pas", "Turbo Pascal source file"},
    {".pp", "Free Pascal source file"},
    {".exe", "Binary executable"},
}};

}  // namespace

NameText type_description(std::string_view P) {
  NameText TITLE2;
  for (const TypeDescription& row : kDescriptions) {
    if (P.find(row.type) != std::string_view::npos) TITLE2 = row.description;
  }
  return TITLE2;
}

void title_extraction(TextInput& input, NameText& S, NameText& TITLE2) {
  constexpr std::string_view kOpen = "<title>", kClose = "</title>";
  input.read_lines_until(S, kOpen);
  const std::size_t open = S.view().find(kOpen);
  if (open == std::string_view::npos) return;
  // Drops "<title>" and all before it, so "x<title>Hi</title>" leaves "Hi</title>", which the cut
  // at the close leaves as "Hi".
  S.erase(0, open + kOpen.size());
  const std::size_t close = S.view().find(kClose);
  if (close != std::string_view::npos) S.erase(close, S.size());
  TITLE2 = S;
}

void name_extraction(TextInput& input, NameText& S, NameText& TITLE2) {
  input.read_lines_until(S, "name");
  if (!S.contains("name") || !S.contains("=")) return;
  const std::size_t quote = S.view().find('\'');
  if (quote != std::string_view::npos) S.erase(0, quote + 1);
  // Counts the leading bytes below 33 (blanks and control bytes) so that one erase removes them
  // all.
  std::size_t blanks = 0;
  while (blanks < S.size() && S[blanks] < 33) ++blanks;
  S.erase(0, blanks);
  S.erase_all('\'');
  S.erase_all(';');
  TITLE2 = S;
}

}  // namespace ombrelta
