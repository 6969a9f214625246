#pragma once

#include <string>

namespace ombrelta::companion {

// The name of a signal as the user knows it: "SIGTERM".
std::string signal_name(int signal);

}  // namespace ombrelta::companion
