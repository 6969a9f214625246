#pragma once

#include <string_view>

#include "rules/entries.h"

namespace ombrelta::copymaker {

// What the name `name` of the folder `dir` stands for, links followed.
EntryInfo inspect(int dir, std::string_view name);

// The stamp of an open file.
FileStamp stamp_of(int fd);

}  // namespace ombrelta::copymaker
