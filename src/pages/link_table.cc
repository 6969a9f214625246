#include "pages/link_table.h"

#include <string>

#include "pages/describe.h"
#include "pages/filter.h"
#include "pages/footer.h"
#include "pages/padded_number.h"
#include "text/text_input.h"

namespace ombrelta {

namespace {

constexpr std::string_view kTableHead =
    "<table width=\"100%\"><tr><td>&nbsp;</td><th width=\"100%\">&nbsp;</th>"
    "<td colspan=\"4\">&nbsp;</td></tr>";
// The first cell opens as th and closes as td, as it always has.
constexpr std::string_view kSlideshowRow =
    "<tr><th align=\"left\" bgcolor=\"#666666\"><a href=\"zdia0001.html\" target=\"_top\">"
    "Slideshow</a></td><td colspan=\"5\">&nbsp;</td></tr>";

constexpr std::uint64_t k2GiB = std::uint64_t{1} << 31;

void link_cell(PageStream& F2, const PathText& P) {
  F2.write("<td><a href=\"");
  F2.link(P.view());
  F2.write("\">");
  F2.name(P.view());
  F2.write("</a></td>");
}

// The description of document P: its type's, or the title or name that
// its type asks to be read from it; a document that cannot be opened says
// so instead. The document is closed before the row goes on.
NameText document_description(FileSystem& fs, const PathText& P) {
  auto source = fs.open_text(P.view());
  if (!source) return "could not be accessed";
  NameText TITLE2 = type_description(P.view());
  TextInput input(std::move(source));
  NameText S;  // the document's line last read
  if (P.contains(".htm")) title_extraction(input, S, TITLE2);
  if (P.contains(".pp") || P.contains(".pas")) name_extraction(input, S, TITLE2);
  return TITLE2;
}

// The size a listing gives; a document of 2 GiB or more shows its true size
// instead of the low 32 bits.
std::string size_text(const Entry& entry) {
  if (entry.true_size >= k2GiB) return std::to_string(entry.true_size);
  return std::to_string(entry.size);
}

// Date, time, "size" and size of the entry P names now; an entry that is not
// found shows the values of an empty one.
void date_and_size_cells(FileSystem& fs, PageStream& F2, const PathText& P) {
  const Entry entry = fs.lookup(P.view()).value_or(Entry{});
  const FileTime& FTID = entry.time;
  F2.write("<td>" + TAL(FTID.year, 4) + TAL(FTID.month, 2) + TAL(FTID.day, 2) + "</td><td>");
  F2.write(TAL(FTID.hour, 2) + ":" + TAL(FTID.minute, 2) + "</td><td>size</td><td>");
  F2.write(size_text(entry) + "</td>");
}

void document_row(Platform& os, Pages& pages, const PathText& P) {
  pages.F2.write("<tr>");
  link_cell(pages.F2, P);
  const NameText TITLE2 = document_description(os, P);
  count_up(pages.DOCS);
  RTITLE(pages.F2, TITLE2);
  date_and_size_cells(os, pages.F2, P);
  pages.F2.write("</tr>");
  pages.F2.crlf();
}

}  // namespace

void table_phase(Platform& os, const Catalogue& cat, Pages& pages) {
  pages.F2.write(kTableHead);
  pages.F2.crlf();
  if (cat.JPGNUM > 2) {
    pages.F2.write(kSlideshowRow);
    pages.F2.crlf();
  }
  // Every slot up to the counter's own; the empty ones make no row.
  for (int A = 1; A <= cat.FSORT; ++A) {
    if (!cat.SORT[A].NAVN.empty()) document_row(os, pages, cat.SORT[A].NAVN);
  }
  write_footer(pages.F2, os.now());
  // The footer was the index page's last line: it takes its place now.
  pages.F2.close();
}

}  // namespace ombrelta
