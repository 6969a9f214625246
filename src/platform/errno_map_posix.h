#pragma once

#include "platform/doing.h"

namespace ombrelta {

// The Windows error number for a Linux errno.
int windows_error(int err, Doing doing);

// True for the failures that say the run itself is short of file handles or
// memory (EMFILE, ENFILE, ENOMEM), never that a file is missing or refused.
bool short_of_resources(int err);

}  // namespace ombrelta
