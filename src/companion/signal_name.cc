/*
 * Prefixes SIG to the signal's abbreviation, or to its number when none exists.
 */
#include "companion/signal_name.h"

#include <string.h>

namespace ombrelta::companion {

std::string signal_name(int signal) {
  const char* name = sigabbrev_np(signal);
  return std::string("SIG") + (name ? name : std::to_string(signal));
}

}  // namespace ombrelta::companion
