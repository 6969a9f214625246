/*
 * Writes the index page's last line: the table end, the generator string, then the run's date as
 * eight digits and its time as hour:minute, each part zero-padded by TAL.
 */
#include "pages/footer.h"

#include "pages/generator.h"
#include "pages/padded_number.h"

namespace ombrelta {

void write_footer(PageStream& F2, const LocalTime& clock) {
  F2.write("</table><p>");
  F2.write(NAME);
  F2.write(" - <i>");
  F2.write(TAL(clock.year, 4) + TAL(clock.month, 2) + TAL(clock.day, 2));
  F2.write(" ");
  F2.write(TAL(clock.hour, 2) + ":" + TAL(clock.minute, 2));
  F2.write("</i></body></html>");
  F2.crlf();
}

}  // namespace ombrelta
