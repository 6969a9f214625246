#include "pages/gallery.h"

#include <string>

#include "catalogue/variants.h"
#include "pages/slide.h"

namespace ombrelta {

namespace {

// The image of `shown`, its alternative text naming `named` and its size;
// `attributes` end the tag.
void image(PageStream& F2, const BILLEDE& shown, const BILLEDE& named,
           std::string_view attributes) {
  F2.write("<img src=\"");
  F2.link(shown.NAVN.view());
  F2.write("\" alt=\"");
  F2.name(named.NAVN.view());
  F2.write(" ");
  F2.write(std::to_string(named.STOR));
  F2.write(" bytes\"");
  F2.write(attributes);
  F2.write(">");
}

// A picture without copies: the picture itself, no link, no border.
void single_entry(PageStream& F2, const BILLEDE& picture) {
  image(F2, picture, picture, "");
  F2.crlf();
}

// The smallest file shown, linking to the second smallest; no line end.
void linked_entry(PageStream& F2, const BILLEDE& shown, const BILLEDE& linked) {
  F2.write("<a href=\"");
  F2.link(linked.NAVN.view());
  F2.write("\" target=\"_top\">");
  image(F2, shown, linked, " border=\"1\" vspace=\"1\"");
  F2.write("</a>");
}

// A "." link to each larger file, from slot 3 to the first empty slot.
void dot_links(PageStream& F2, const Table<BILLEDE>& SORT) {
  for (int k = 3; k <= ARRAYMAX && !SORT[k].NAVN.empty(); ++k) {
    F2.write("<a href=\"");
    F2.link(SORT[k].NAVN.view());
    F2.write("\">.</a>");
  }
}

}  // namespace

void gallery_phase(Platform& os, Catalogue& cat, PageStream& F2) {
  const int pictures = cat.JPGNUM - 1;
  for (int a = 1; a <= pictures; ++a) {
    const auto A = static_cast<std::uint8_t>(a);
    variant_search(os, cat, A);
    if (!cat.FLERE) {
      single_entry(F2, cat.JPGS[A]);
      SLIDE(os, A, cat.JPGS[A].NAVN, pictures);
      continue;
    }
    linked_entry(F2, cat.SORT[1], cat.SORT[2]);
    // The slideshow page goes to its own file, so the index page still gets
    // the entry and its dot links as one line.
    SLIDE(os, A, cat.SORT[2].NAVN, pictures);
    dot_links(F2, cat.SORT);
    F2.crlf();
  }
}

}  // namespace ombrelta
