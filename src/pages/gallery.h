#pragma once

#include "catalogue/catalogue.h"
#include "pages/page_stream.h"
#include "platform/platform.h"

namespace ombrelta {

// For each picture: its variant search, its gallery entry on the index page
// F2 and its slideshow page.
void gallery_phase(Platform& os, Catalogue& cat, PageStream& F2);

}  // namespace ombrelta
