#pragma once

namespace ombrelta {

// True for the errors of flock() on file systems that keep no locks: a run
// there goes on without one. Its files are still replaced whole, only no
// second run waits for it.
bool no_locks_here(int error);

}  // namespace ombrelta
