#pragma once

#include <cstdint>

#include "pages/page_stream.h"

namespace ombrelta {

// The program-wide state of the page writers for one run. Each text is read
// by the writer that needs it, on a text input of its own.
struct Pages {
  PageStream F2;          // the index page, open from its creation to the footer
  std::uint8_t DOCS = 0;  // rows of the link and document table
};

}  // namespace ombrelta
