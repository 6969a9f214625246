#pragma once

#include <string_view>

#include "catalogue/catalogue.h"
#include "platform/platform.h"

namespace ombrelta {

// True for the names taken as pictures: ".jp" or ".gif" anywhere in the
// name, ignoring ASCII letter case.
bool is_picture_name(std::string_view name);

// Fills DIRS with the plain direct subdirectories of the working folder.
void subdirectory_scan(Platform& os, Catalogue& cat);

// Fills JPGS with the pictures of the working folder and their sizes.
void picture_scan(Platform& os, Catalogue& cat);

}  // namespace ombrelta
