#pragma once

#include <string>

namespace ombrelta::testing {

// The first line of every run's console: the index program's name, version
// and address.
inline const std::string kBanner =
    "Ombrelta ver 3.2 with slideshow - www.ombrelta.example/software\n";

}  // namespace ombrelta::testing
