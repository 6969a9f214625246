#include "pages/index_head.h"

#include <optional>
#include <string>

#include "pages/filter.h"
#include "pages/generator.h"
#include "pages/index_text.h"
#include "text/console_text.h"
#include "text/name_text.h"
#include "text/text_input.h"

namespace ombrelta {

namespace {

constexpr std::string_view kIndexText = "index.txt";
constexpr std::string_view kIndexTextNotFound = "File index.txt not found";

// "index.txt" on a text input, or nothing when it cannot be opened, which
// the console is told.
std::optional<TextInput> open_index_text(Platform& os) {
  if (auto source = os.open_text(kIndexText)) return TextInput(std::move(source));
  os.console_line(std::string(kIndexTextNotFound) + kBell);
  return std::nullopt;
}

// A line of the page: `text`, then CR LF.
void line(PageStream& F2, std::string_view text) {
  F2.write(text);
  F2.crlf();
}

// `open`, the title through WTITLE, `close`, CR LF; nothing for an empty title.
void title_line(PageStream& F2, const NameText& TITLE, std::string_view open,
                std::string_view close) {
  if (TITLE.empty()) return;
  F2.write(open);
  WTITLE(F2, TITLE);
  line(F2, close);
}

// The html and head elements, the opening body tag and the heading.
void write_page_head(PageStream& F2, const NameText& TITLE) {
  line(F2, "<html>");
  line(F2, "<head>");
  F2.write("<meta name=\"GENERATOR\" content=\"");
  F2.write(NAME);
  line(F2, "\">");
  title_line(F2, TITLE, "<title>", "</title>");
  line(F2, "</head>");
  F2.crlf();
  line(F2, "<body bgcolor=\"#ffffff\">");
  title_line(F2, TITLE, "<h2>", "</h2>");
}

}  // namespace

void head_and_introduction(Platform& os, Pages& pages) {
  {
    // No text input (NINDEX): no title and no introduction.
    std::optional<TextInput> input = open_index_text(os);
    NameText TITLE;  // the first line of "index.txt"
    if (input) read_title(*input, TITLE);
    write_page_head(pages.F2, TITLE);
    if (input) write_introduction(pages.F2, *input);
  }
  // Closing the text reports nothing; the console input coming back can fail.
  os.open_console_input();
}

}  // namespace ombrelta
