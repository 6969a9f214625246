#pragma once

#include <functional>
#include <stop_token>

#include "companion/result.h"

namespace ombrelta::copymaker {

// Takes the lock of the open folder `dir` that the index program and other
// runs take (flock): done with true once taken, done with false on a file
// system that keeps no locks, failed with the system's reason. When another
// run holds it, calls `on_wait` once and waits until it is free, or
// stopped at once when `stop` is requested.
companion::Result<bool> take_folder_lock(int dir, std::stop_token stop,
                                         const std::function<void()>& on_wait);

}  // namespace ombrelta::copymaker
