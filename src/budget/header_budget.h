#pragma once

#include "budget/picture_header.h"

namespace ombrelta::copymaker {

// What the header of the picture open as `fd` claims (see picture_header.h).
PictureClaim claim_of(int fd);

}  // namespace ombrelta::copymaker
